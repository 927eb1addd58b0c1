// The interpreter's sound service: players, manager, fades, the per-frame step and reset.
#include "SOUND/CScriptSound.h"

#include "SCRIPT/CMainScript.h"

#include <algorithm>
#include <vector>

namespace velmora {

CScriptSound::CScriptSound(CMainScript& script, const CFileFactory& files, CTweenRegistry& tweens,
                           std::unique_ptr<ISoundPlayerFactory> players)
    : m_script(script), m_files(files), m_players(std::move(players)), m_loaders(files), m_fades(tweens)
{
    RegisterSoundDecoders(m_loaders,
                          [this](const std::string& reason) { m_script.Log(1, kMessageFormatOff, reason.c_str()); });
    for (Bgm& bgm : m_bgm)
        bgm.player = m_players->Create();
    m_manager = std::make_unique<CSoundManager>(*m_players, m_loaders);
    CKelVariables& variables = m_script.GetVariables();
    variables.SetInt("s.bgmvol", 1000);
    variables.SetInt("s.sevol", 1000);
    variables.SetInt("s.voicevol", 1000);
    variables.SetInt("s.pref.mastervol", 1000);
    variables.SetInt("s.pref.mute", 0);
}

CScriptSound::~CScriptSound()
{
    m_manager.reset();
    for (Bgm& bgm : m_bgm) {
        // The player goes before the sound it may still be playing.
        bgm.player.reset();
        bgm.sound.reset();
    }
}

// The game's own share (sgain) scales the player's music volume without touching s.bgmvol, so a
// scene that turns the music down for a while never leaves that in the player's setting; while
// self-voicing speaks, the duck lowers it further.
int32_t CScriptSound::BgmVolume() const
{
    const int64_t setting = m_script.GetVariables().GetInt("s.bgmvol");
    const int32_t volume = PlayerVolume(static_cast<int32_t>(setting * m_bgmGain / 1000));
    return m_duck >= 1000 ? volume : static_cast<int32_t>(int64_t(volume) * m_duck / 1000);
}

namespace {

// How fast the music and effects go down when self-voicing starts to speak, and back up after.
constexpr int32_t kDuckDownMs = 150;
constexpr int32_t kDuckUpMs = 300;

}  // namespace

void CScriptSound::UpdateDuck(uint32_t now)
{
    CSpeech& speech = m_script.GetSpeech();
    const int32_t target = speech.IsSpeaking(now) ? speech.DuckLevel() : 1000;
    // A fade that went without reaching its end (the tweens were cleared) lands there now.
    if (m_duck != m_duckTarget && !m_fades.IsRunning(m_duckFade))
        m_duck = m_duckTarget;
    if (target == m_duckTarget)
        return;
    m_duckTarget = target;
    m_fades.Stop(m_duckFade);
    m_duckFade = m_fades.Start([this](int32_t level) { m_duck = level; }, m_duck, target,
                               target < m_duck ? kDuckDownMs : kDuckUpMs, CSoundFades::kEaseOutSine);
}

// The player's settings sit on top of the game's volumes: a game's own sliders for s.bgmvol and
// s.sevol keep working, and muting never changes what the game set.
int32_t CScriptSound::PlayerVolume(int32_t volume) const
{
    const CKelVariables& variables = m_script.GetVariables();
    if (variables.GetInt("s.pref.mute") != 0)
        return 0;
    const int32_t master = variables.GetInt("s.pref.mastervol");
    if (master >= 1000)
        return volume;  // the game's volume as it set it
    return static_cast<int32_t>(int64_t(volume) * std::max(master, 0) / 1000);
}

// The fades moved in the frame's tween sweep, before this.
void CScriptSound::Update(uint32_t now)
{
    UpdateDuck(now);
    for (Bgm& bgm : m_bgm) {
        bgm.player->Update();
        // The refill just read to the end of an intro whose loop part did not fit.
        if (bgm.sound) {
            const std::string refusal = bgm.sound->TakeLoopRefusal();
            if (!refusal.empty())
                m_script.Log(2, kMessageLoopRefused, refusal.c_str());
        }
    }
    m_manager->Update();
}

void CScriptSound::ApplyVolumes()
{
    // Music follows s.bgmvol except while a fade drives it.
    const int32_t music = BgmVolume();
    for (Bgm& bgm : m_bgm) {
        if (!m_fades.IsRunning(bgm.fade) && bgm.player->GetVolume() != music)
            bgm.player->SetVolume(music);
    }
    const CKelVariables& variables = m_script.GetVariables();
    const int32_t master = PlayerVolume(variables.GetInt("s.sevol"));
    if (master != m_manager->GetMasterVolume())
        m_manager->SetMasterVolume(master);
    if (m_duck != m_manager->GetDuck())
        m_manager->SetDuck(m_duck);

    // Effects follow their s.segain. variable; finished ones leave the table, unless a fade
    // still runs for them.
    std::vector<std::string> finished;
    for (const auto& [id, handle] : m_channels) {
        auto fade = m_seFades.find(id);
        if (fade != m_seFades.end() && m_fades.IsRunning(fade->second))
            continue;
        if (m_manager->IsPlaying(handle) == ISoundPlayer::kStopped) {
            finished.push_back(id);
            continue;
        }
        if (const CVariant* gain = variables.Find("s.segain." + id)) {
            const int32_t value = gain->ToInt();
            if (m_manager->GetVolume(handle) != value)
                m_manager->SetVolume(handle, value);
        }
    }
    for (const std::string& id : finished) {
        m_channels.erase(id);
        m_seFades.erase(id);
    }
}

void CScriptSound::Reset()
{
    m_bgmGain = 1000;
    // The fades end first, so their completions act on what they were made for.
    FinishBgmFade(0);
    FinishBgmFade(1);
    while (!m_seFades.empty())
        FinishSeFade(m_seFades.begin()->first);
    for (Bgm& bgm : m_bgm) {
        bgm.player->Stop();
        bgm.sound.reset();
        bgm.fade = CSoundFades::kNone;
    }
    m_active = 0;
    m_channels.clear();
    m_seFades.clear();
    m_manager = std::make_unique<CSoundManager>(*m_players, m_loaders);
    m_bgmPlaying = false;
    m_bgmTag = CScriptBlock();
    m_loopTags.clear();
    StopCaption("");
}

bool CScriptSound::IsChannelPlaying(const std::string& id)
{
    auto it = m_channels.find(id);
    return it != m_channels.end() && m_manager->IsPlaying(it->second) != ISoundPlayer::kStopped;
}

// `.playing` holds the player's state number, not a 0 or 1 flag. Effects are numbered in table
// order, and a finished one is listed until ApplyVolumes drops it.
void CScriptSound::WriteSoundInfo(const std::string& name)
{
    CKelVariables& variables = m_script.GetVariables();
    variables.SetInt(name + ".playing", m_bgm[m_active].player->GetState());
    variables.SetInt(name + ".size", static_cast<int32_t>(m_channels.size()));
    int32_t index = 0;
    for (const auto& [id, handle] : m_channels) {
        const std::string prefix = name + "." + std::to_string(index++);
        variables.SetString(prefix + ".id", id);
        variables.SetInt(prefix + ".playing", m_manager->IsPlaying(handle));
        variables.SetInt(prefix + ".gain", m_manager->GetVolume(handle));
    }
}

void CScriptSound::FinishBgmFade(int index)
{
    const int32_t fade = m_bgm[index].fade;
    // Cleared before Finish, so a fade that a completion might set here is not wiped afterwards.
    m_bgm[index].fade = CSoundFades::kNone;
    m_fades.Finish(fade);
}

void CScriptSound::FinishSeFade(const std::string& id)
{
    auto it = m_seFades.find(id);
    if (it == m_seFades.end())
        return;
    const int32_t fade = it->second;
    // Reset passes the key of this very entry as `id`, so `id` must not be used after the erase.
    m_seFades.erase(it);
    m_fades.Finish(fade);
}

void CScriptSound::StopChannel(const std::string& id)
{
    auto it = m_channels.find(id);
    if (it == m_channels.end())
        return;
    m_manager->Remove(it->second);
    m_channels.erase(it);
    StopCaption("se." + id);
}

void CScriptSound::ShowCaption(const CScriptBlock& block, const std::string& channel, uint32_t ms)
{
    if (!m_captionSink.show)
        return;
    std::string text;
    if (block.HasAttribute(kCaptionAttribute)) {
        text = block.GetAttribute(kCaptionAttribute);
    } else {
        for (int32_t line : m_captions.LoadOnce(m_files))
            m_script.Log(2, kMessageCaptionLine, CSoundCaptions::kFileName, line);
        // A cc attribute came translated with its tag; the file's line is translated here.
        if (const CaptionLine* found = m_captions.FindLine(block.GetAttribute("file"))) {
            const std::string_view* shown = m_script.FindTranslation(CSoundCaptions::TextId(*found), found->text);
            text = shown ? std::string(*shown) : found->text;
        }
    }
    if (!text.empty())
        m_captionSink.show(channel, text, ms);
}

void CScriptSound::StopCaption(const std::string& channel)
{
    if (m_captionSink.stop)
        m_captionSink.stop(channel);
}

}  // namespace velmora
