// The sound tags: splay, sfadein, sfadeout, sstop, sxfade, seplay, sefadein, sefadeout, sestop,
// voice, /voice, sgain.
#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"
#include "SOUND/CScriptSound.h"

#include <algorithm>

namespace velmora {

// Fades of these tags (from, to, ease; a completion where named):
//   music fade-in        1 -> s.bgmvol         in-sine
//   music fade-out       current -> 1          in-sine, then the player stops
//   cross-fade out       current -> 1          out-sine, then that player stops
//   cross-fade in        1 -> s.bgmvol         out-sine
//   effect fade-in       1 -> effect volume    in-sine
//   effect fade-out      current -> 1          in-sine, then the effect stops
// Music loops unless loop="0"; an effect loops only with loop="1".

void CScriptSound::Register()
{
    const TagAttribute music{"file", "the music (.ogg and .wav are tried after the name)", kRequired | kSoundFile};
    const TagAttribute musicLoop{"loop", "0: plays once; the music loops otherwise"};
    const TagAttribute fadeTime{"time", "milliseconds the fade takes", kRequired | kNumber};
    const TagAttribute effect{"id", "the sound effect's channel: a new sound on it replaces the old one", kRequired};
    const TagAttribute effectFile{"file", "the sound (.ogg and .wav are tried after the name)", kRequired | kSoundFile};
    const TagAttribute effectLoop{"loop", "1: loops until stopped; plays once otherwise"};
    const TagAttribute skippable{"skippable", "not 0: not played while the player skips", kNumber};
    const TagAttribute caption{kCaptionAttribute,
                               "a caption the engine shows (and says) while the sound plays, for a player with "
                               "captions on; empty: none, whatever captions.txt says"};
    // The music tags come in pairs that share a method and differ in what they demand: sfadein
    // needs time while splay may omit it. The method tests the time attribute, not the tag's name,
    // so splay with time="500" acts like sfadein with the same value.
    static const TagMethod<CScriptSound> kTags[] = {
        {"splay", &CScriptSound::PlayBgm, "Plays background music",
         {music, musicLoop, {"time", "milliseconds of fade-in (none when 0)", kNumber}, caption},
         kHistoryMusic | kSafeFromSave},
        {"sfadein", &CScriptSound::PlayBgm, "Plays background music fading in over time",
         {music, fadeTime, musicLoop, caption},
         kHistoryMusic | kSafeFromSave},
        {"sfadeout", &CScriptSound::FadeOutBgm, "Fades the background music out over time", {fadeTime}, kSafeFromSave},
        {"sstop", &CScriptSound::FadeOutBgm, "Stops the background music (fading out over time when given)",
         {{"time", "milliseconds of fade-out (at once without it)", kNumber}}, kSafeFromSave},
        {"sxfade", &CScriptSound::CrossFadeBgm, "Cross-fades to other background music",
         {music, fadeTime, musicLoop, caption},
         kHistoryMusic | kSafeFromSave},
        {"seplay", &CScriptSound::PlaySe, "Plays a sound effect under an id",
         {effect, effectFile, effectLoop, {"time", "milliseconds of fade-in (none when 0)", kNumber}, skippable,
          caption},
         kHistoryLoop | kSafeFromSave},
        {"sefadein", &CScriptSound::PlaySe, "Plays a sound effect fading in over time",
         {effect, effectFile, fadeTime, effectLoop, skippable, caption}, kHistoryLoop | kSafeFromSave},
        {"sefadeout", &CScriptSound::StopSe, "Fades a sound effect out over time",
         {{"id", "the sound effect's channel", kRequired}, fadeTime}, kSafeFromSave},
        {"sestop", &CScriptSound::StopSe, "Stops a sound effect",
         {{"id", "the sound effect's channel", kRequired},
          {"time", "milliseconds of fade-out (at once without it)", kNumber}}, kSafeFromSave},
        {"voice", &CScriptSound::Voice, "Plays a voice with the text that follows; the backlog replays it",
         {{"id", "the voice's channel"}, {"file", "the voice (.ogg and .wav are tried after the name)", kSoundFile},
          effectLoop,
          {"time", "milliseconds of fade-in (none when 0)", kNumber}, skippable, caption},
         kHistoryPage | kHistoryLoop | kSafeFromSave},
        {"/voice", &CScriptSound::VoiceEnd, "Ends the text a voice belongs to", {}, kHistoryPage | kSafeFromSave},
        {"sgain", &CScriptSound::SetBgmGain,
         "Plays the music at a share of the player's music volume, leaving that setting (s.bgmvol) as it is",
         {{"vol", "per mille of the player's music volume, 0 to 1000: 250 a quarter, 1000 as the player set it; "
                  "kept until the next sgain, a reset or a load, never in a save or the system data",
           kRequired | kNumber}},
         kSafeFromSave},
    };
    m_script.GetTags().Register(*this, kTags, "SOUND");
    m_script.SetVarFunction(
        "get_sound_info", [this](const CScriptBlock& block) { WriteSoundInfo(block.GetAttribute("name")); },
        {"Whether music plays (name.playing) and each sound effect's id, playing and gain", {}, "SOUND"});
    m_script.SetSound(*this);
}

void CScriptSound::ReportNotFound(const CScriptBlock& block)
{
    m_script.Log(1, kMessageFileNotFound, m_script.FileName(), block.line, block.text.c_str(),
                 block.GetAttribute("file").c_str());
}

// True tells the caller to give up on the sound. A rate equal to kMaxSampleRate still passes; only
// a higher one is logged and refused.
bool CScriptSound::RefusesRate(const CScriptBlock& block, const ISound& sound)
{
    if (sound.GetSampleRate() <= ISoundPlayer::kMaxSampleRate)
        return false;
    m_script.Log(2, kMessageRateUnplayable, m_script.FileName(), block.line, block.text.c_str(),
                 block.GetAttribute("file").c_str(), sound.GetSampleRate(), ISoundPlayer::kMaxSampleRate);
    return true;
}

// Both players stop before the file is loaded, so a missing file or a refused rate leaves silence
// rather than the old music. Either failure is logged and still returns false.
bool CScriptSound::PlayBgm(const CScriptBlock& block, bool replay)
{
    for (int i = 0; i < 2; ++i) {
        m_bgm[i].player->Stop();
        FinishBgmFade(i);
    }
    std::shared_ptr<ISound> sound;
    if (m_loaders.LoadFile(sound, block.GetAttribute("file"))) {
        ReportNotFound(block);
        return false;
    }
    if (RefusesRate(block, *sound))
        return false;
    // With both players stopped, slot 0 takes the new sound and slot 1 lets go of whatever a
    // cross-fade left there. `sound` is moved only after Open has used it.
    Bgm& a = m_bgm[0];
    a.player->Open(sound, false);
    a.sound = std::move(sound);
    m_bgm[1].sound.reset();
    m_active = 0;
    if (block.HasAttribute("time")) {
        ISoundPlayer* player = a.player.get();
        a.fade = m_fades.Start([player](int32_t v) { player->SetVolume(v); }, 1, BgmVolume(),
                               StrToInt(block.GetAttribute("time")), CSoundFades::kEaseInSine);
        // Set before Play, so the music starts at the fade's first volume instead of the level the
        // player last had.
        player->SetVolume(1);
    } else {
        a.player->SetVolume(BgmVolume());
    }
    a.player->Play(block.GetAttribute("loop") != "0" || !block.HasAttribute("loop"));
    // A replay leaves the record of what is playing, and the caption, as they were.
    if (!replay) {
        m_bgmPlaying = true;
        m_bgmTag = block;
        ShowCaption(block, "music", kOpenEndedCaptionMs);
    }
    return false;
}

bool CScriptSound::FadeOutBgm(const CScriptBlock& block, bool replay)
{
    if (block.HasAttribute("time")) {
        Bgm& active = m_bgm[m_active];
        // An earlier fade of this slot must end first, or two fades would set the same player's
        // volume.
        FinishBgmFade(m_active);
        ISoundPlayer* player = active.player.get();
        // The other player's fade (the outgoing half of a cross-fade) runs on and keeps its
        // id, so the volume step does not pull that player back up meanwhile.
        active.fade = m_fades.Start([player](int32_t v) { player->SetVolume(v); }, player->GetVolume(), 1,
                                    StrToInt(block.GetAttribute("time")), CSoundFades::kEaseInSine,
                                    [player] { player->Stop(); });
    } else {
        m_bgm[m_active].player->Stop();
        for (int i = 0; i < 2; ++i) {
            m_bgm[i].sound.reset();
            FinishBgmFade(i);
        }
        m_active = 0;
        StopCaption("music");
    }
    // Cleared when a fade starts, not when it ends, so this is already false while the last of the
    // music is still heard.
    if (!replay)
        m_bgmPlaying = false;
    return false;
}

// Uses the two slots in turn: the active one fades out while the other opens the new sound and
// fades in. The file is loaded and its rate checked before the slots swap, so a failure returns
// with m_active unchanged.
bool CScriptSound::CrossFadeBgm(const CScriptBlock& block, bool replay)
{
    FinishBgmFade(0);
    FinishBgmFade(1);
    std::shared_ptr<ISound> sound;
    if (m_loaders.LoadFile(sound, block.GetAttribute("file"))) {
        ReportNotFound(block);
        return false;
    }
    if (RefusesRate(block, *sound))
        return false;
    const int32_t time = StrToInt(block.GetAttribute("time"));
    Bgm& out = m_bgm[m_active];
    Bgm& in = m_bgm[1 - m_active];
    ISoundPlayer* outgoing = out.player.get();
    ISoundPlayer* incoming = in.player.get();
    // Starts from the player's present volume, so music at 600 goes from 600 to 1 without a jump.
    // out.sound stays in place because the outgoing player is still playing it.
    out.fade = m_fades.Start([outgoing](int32_t v) { outgoing->SetVolume(v); }, outgoing->GetVolume(), 1, time,
                             CSoundFades::kEaseOutSine, [outgoing] { outgoing->Stop(); });
    in.fade = m_fades.Start([incoming](int32_t v) { incoming->SetVolume(v); }, 1, BgmVolume(), time,
                            CSoundFades::kEaseOutSine);
    // This player may still hold music from an earlier cross-fade, so it is stopped before Open
    // gives it the new sound. The slot's old sound is released only afterwards, when in.sound is
    // replaced.
    incoming->Stop();
    incoming->Open(sound, false);
    incoming->SetVolume(1);
    in.sound = std::move(sound);
    // The swap happens as the fades begin, so an sstop or sfadeout during the cross-fade acts on
    // the incoming music.
    m_active = 1 - m_active;
    incoming->Play(block.GetAttribute("loop") != "0" || !block.HasAttribute("loop"));
    if (!replay) {
        m_bgmPlaying = true;
        m_bgmTag = block;
        ShowCaption(block, "music", kOpenEndedCaptionMs);
    }
    return false;
}

// Plays effects and, through Voice, voices. The id's pending fade and its sound end first, before
// the skip test and the load, so the old sound is gone even when nothing new is played.
bool CScriptSound::PlaySe(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    FinishSeFade(id);
    StopChannel(id);
    if (StrToInt(block.GetAttribute("skippable")) != 0 && m_script.IsSkipping())
        return false;

    const bool loop = block.GetAttribute("loop") == "1";
    const int32_t time = StrToInt(block.GetAttribute("time"));
    // Each id has its own volume in a variable, 1000 when unset: for id "rain", s.segain.rain =
    // 400 plays the sound at 400.
    int32_t volume = 1000;
    if (const CVariant* gain = m_script.GetVariables().Find("s.segain." + id))
        volume = gain->ToInt();
    CSoundManager::PlayFailure failure = CSoundManager::kNone;
    uint32_t length = 0;
    const int32_t handle = m_manager->Play(block.GetAttribute("file"), true, loop, time != 0 ? 1 : volume, &failure,
                                           block.text == "voice", &length);
    // A handle of 0 means that nothing plays. Only kNotLoaded is reported as a missing file; other
    // failures return without a message from this method.
    if (handle == 0) {
        if (failure == CSoundManager::kNotLoaded)
            ReportNotFound(block);
        return false;
    }
    m_channels[id] = handle;
    if (time != 0) {
        // The step holds the handle, not the id, so it keeps to this one sound even if the id's
        // entry in m_channels changes.
        m_seFades[id] = m_fades.Start([this, handle](int32_t v) { m_manager->SetVolume(handle, v); }, 1, volume,
                                      time, CSoundFades::kEaseInSine);
    }
    if (!replay) {
        // A one-shot play replaces a loop of the same id for good: a load must not bring it back.
        if (loop)
            m_loopTags[id] = block;
        else
            m_loopTags.erase(id);
        // A loop has no end to time its caption by, so it gets kOpenEndedCaptionMs; a one-shot
        // gets the length Play reported. The "se." prefix keeps an effect whose id is "music"
        // apart from the music's own caption.
        ShowCaption(block, "se." + id, loop ? kOpenEndedCaptionMs : length);
    }
    return false;
}

bool CScriptSound::StopSe(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    if (block.HasAttribute("time")) {
        auto channel = m_channels.find(id);
        if (channel == m_channels.end())
            return false;
        FinishSeFade(id);
        const int32_t handle = channel->second;
        // The volume steps go by handle but the completion stops by id, so PlaySe has to end a
        // pending fade before it puts a new sound on that id. `id` is captured as a copy, since
        // the block it refers to may be gone when the fade ends.
        m_seFades[id] = m_fades.Start([this, handle](int32_t v) { m_manager->SetVolume(handle, v); },
                                      m_manager->GetVolume(handle), 1, StrToInt(block.GetAttribute("time")),
                                      CSoundFades::kEaseInSine, [this, id] { StopChannel(id); });
    } else {
        FinishSeFade(id);
        StopChannel(id);
    }
    // The loop is forgotten as soon as a fade-out begins, so a load does not bring back a sound
    // that was fading away.
    if (!replay)
        m_loopTags.erase(id);
    return false;
}

// The tag is recorded before the sound is tried, so the page keeps it even if the file is missing
// or the player is skipping. A click in the backlog comes back here with replay true and must not
// record the tag again.
bool CScriptSound::Voice(const CScriptBlock& block, bool replay)
{
    if (!replay)
        m_script.GetTextOutput().RecordPage(block);
    return PlaySe(block, replay);
}

// Stops no sound: the voice plays on. The recorded tag marks where the backlog ends the voice's
// link and returns to the font before it.
bool CScriptSound::VoiceEnd(const CScriptBlock& block, bool replay)
{
    if (!replay)
        m_script.GetTextOutput().RecordPage(block);
    return false;
}

bool CScriptSound::SetBgmGain(const CScriptBlock& block, bool)
{
    // Out-of-range values are clamped: 1500 becomes 1000 and -20 becomes 0.
    m_bgmGain = std::clamp<int32_t>(StrToInt(block.GetAttribute("vol")), 0, 1000);
    return false;
}

}  // namespace velmora
