// The interpreter's sound service: the two music players, the effect manager, their fades,
// the sound tags and the sound state that saves keep.
#pragma once

#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/ScriptServices.h"
#include "SOUND/CSoundFades.h"
#include "SOUND/CSoundLoaders.h"
#include "SOUND/CSoundManager.h"
#include "SOUND/ISoundPlayer.h"
#include "SOUND/SoundCaptions.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora {

class CFileFactory;
class CMainScript;
class CTagTable;
class CTweenRegistry;

// Music plays on two streaming players, A and B, of which one is active; a cross-fade brings
// the other one in. Effects and voices play in the manager under script-chosen ids. Fade ids
// are CSoundFades::kNone when no fade drives a player.
class CScriptSound final : public IScriptSound {
public:
    static constexpr const char* kMessageFileNotFound =
        "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
    static constexpr const char* kMessageLoopRefused = "sound: %s; the intro loops on its own";
    static constexpr const char* kMessageFormatOff = "sound: %s";
    static constexpr const char* kMessageRateUnplayable =
        "%s(%d): [%s file=\"%s\"] %u Hz is more than the sound output plays (%u Hz at most); the music is not played";
    static constexpr const char* kMessageCaptionLine =
        "%s(%d): a line needs the sound's name, a tab and its caption; it is skipped";

    // The attribute of splay, sfadein, sxfade, seplay, sefadein and voice that gives the sound's
    // caption; an empty one shows none, whatever the captions file says.
    static constexpr const char* kCaptionAttribute = "cc";
    // How long a caption of music or of a looping effect stays: a few seconds from its start.
    static constexpr uint32_t kOpenEndedCaptionMs = 4000;
    // Where captions go. `show` gets a channel ("music", or "se." and an effect's id), the
    // caption (game encoding) and how long it stays in milliseconds; a new caption on a channel
    // replaces the one before. `stop` gets a channel whose sound stopped, or "" when every
    // sound did.
    struct CaptionSink {
        std::function<void(const std::string& channel, const std::string& text, uint32_t ms)> show;
        std::function<void(const std::string& channel)> stop;
    };

    // Sets s.bgmvol, s.sevol, s.voicevol and the player's master volume s.pref.mastervol to
    // 1000 and s.pref.mute to 0 (the system file may replace them). The fades run in `tweens`,
    // which outlives the service.
    CScriptSound(CMainScript& script, const CFileFactory& files, CTweenRegistry& tweens,
                 std::unique_ptr<ISoundPlayerFactory> players);
    ~CScriptSound() override;

    // splay sfadein sfadeout sstop sxfade seplay sefadein sefadeout sestop voice /voice sgain,
    // and the `var` function get_sound_info.
    void Register();

    // IScriptSound
    void Update(uint32_t now) override;
    void ApplyVolumes() override;
    void Reset() override;
    bool IsChannelPlaying(const std::string& id) override;

    // `var system=get_sound_info name=N`: N.playing (the music's state), N.size, and per
    // effect channel i in id order N.i.id, N.i.playing, N.i.gain.
    void WriteSoundInfo(const std::string& name);

    // What a save keeps: whether music plays and the tag that started it, and the tags of the
    // looping effects by id. Cleared at every interpreter initialisation.
    bool IsBgmPlaying() const { return m_bgmPlaying; }
    const CScriptBlock& GetBgmTag() const { return m_bgmTag; }
    const std::map<std::string, CScriptBlock>& GetLoopTags() const { return m_loopTags; }
    // A loaded game's records, before its tags are replayed (which record nothing).
    void RestoreRecords(bool bgmPlaying, const CScriptBlock& bgmTag, const std::map<std::string, CScriptBlock>& loops)
    {
        m_bgmPlaying = bgmPlaying;
        m_bgmTag = bgmPlaying ? bgmTag : CScriptBlock();
        m_loopTags = loops;
    }

    // Until set, captions go nowhere (and the captions file is never read).
    void SetCaptionSink(CaptionSink sink) { m_captionSink = std::move(sink); }

    ISoundPlayer& GetBgmPlayer(int index) { return *m_bgm[index].player; }
    int GetActiveBgm() const { return m_active; }
    CSoundManager& GetManager() { return *m_manager; }
    const std::map<std::string, int32_t>& GetChannels() const { return m_channels; }
    CSoundFades& GetFades() { return m_fades; }
    // What the music and effects keep of their volume now, 0 … 1000: less while self-voicing
    // speaks (the player's s.pref.speech.duck), moving there and back in a short fade.
    int32_t GetDuck() const { return m_duck; }
    // The players' maker (the output chosen at start-up), for other streams such as movies.
    ISoundPlayerFactory& GetPlayers() { return *m_players; }

private:
    struct Bgm {
        std::unique_ptr<ISoundPlayer> player;
        std::shared_ptr<ISound> sound;
        int32_t fade = CSoundFades::kNone;
    };

    bool PlayBgm(const CScriptBlock& block, bool replay);      // splay, sfadein
    bool FadeOutBgm(const CScriptBlock& block, bool replay);   // sfadeout, sstop
    bool CrossFadeBgm(const CScriptBlock& block, bool replay); // sxfade
    bool PlaySe(const CScriptBlock& block, bool replay);       // seplay, sefadein
    bool StopSe(const CScriptBlock& block, bool replay);       // sefadeout, sestop
    bool Voice(const CScriptBlock& block, bool replay);
    bool VoiceEnd(const CScriptBlock& block, bool replay);     // /voice
    bool SetBgmGain(const CScriptBlock& block, bool replay);   // sgain

    void ReportNotFound(const CScriptBlock& block);
    // The play of `block` on `channel` shows its caption (the attribute, else the captions
    // file's line) for `ms`.
    void ShowCaption(const CScriptBlock& block, const std::string& channel, uint32_t ms);
    void StopCaption(const std::string& channel);
    // True, with the message, when no output can play the sound's rate.
    bool RefusesRate(const CScriptBlock& block, const ISound& sound);
    void FinishBgmFade(int index);
    void FinishSeFade(const std::string& id);
    void StopChannel(const std::string& id);
    int32_t BgmVolume() const;
    // Follows whether self-voicing speaks at `now`.
    void UpdateDuck(uint32_t now);
    // `volume` (0 … 1000) as the player's master volume and mute leave it.
    int32_t PlayerVolume(int32_t volume) const;

    CMainScript& m_script;
    const CFileFactory& m_files;
    std::unique_ptr<ISoundPlayerFactory> m_players;
    CSoundLoaders m_loaders;
    std::array<Bgm, 2> m_bgm;
    int m_active = 0;  // 0 = A, 1 = B
    int32_t m_bgmGain = 1000;  // sgain: per mille of s.bgmvol; 1000 after every reset and load
    std::unique_ptr<CSoundManager> m_manager;
    std::map<std::string, int32_t> m_channels;  // effect id to manager handle
    std::map<std::string, int32_t> m_seFades;   // effect id to its fade
    CSoundFades m_fades;
    // Never written to a variable, so no saved setting can keep the music lowered.
    int32_t m_duck = 1000;
    int32_t m_duckTarget = 1000;
    int32_t m_duckFade = CSoundFades::kNone;

    bool m_bgmPlaying = false;
    CScriptBlock m_bgmTag;
    std::map<std::string, CScriptBlock> m_loopTags;
    CaptionSink m_captionSink;
    CSoundCaptions m_captions;
};

}  // namespace velmora
