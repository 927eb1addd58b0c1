// The engine's sound: the output chosen at start-up, and the interpreter's sound service on it.
#include "SOUND/CSoundSystem.h"

#include "SCRIPT/CMainScript.h"
#include "SOUND/CSilentSoundPlayer.h"
#include "SOUND/OpenAL/CAlDevice.h"
#include "SOUND/OpenAL/CAlSound.h"

namespace velmora {

namespace {

// Opening the audio device costs a tenth of a second or more, which the first frame does not
// need: players exist from the start, but the device is opened when the first one is given a
// sound. Until then a player only keeps its volume.
class CDeferredOutput final {
public:
    explicit CDeferredOutput(CMainScript& script) : m_script(script) {}

    // Chooses the output on the first call and keeps it, so the device is tried once and a failure
    // is logged once.
    ISoundPlayerFactory& Factory()
    {
        if (!m_factory) {
            std::string failure;
            if (!CAlDevice::Open(failure)) {
                m_factory = std::make_unique<CAlSoundFactory>();
            } else {
                m_script.Log(2, "sound: %s; sounds play silently", failure.c_str());
                m_silent = true;
                // The clock refers to the script itself, not to this object, so the script must
                // outlive the silent players.
                CMainScript& script = m_script;
                m_factory = std::make_unique<CSilentSoundPlayerFactory>([&script] { return script.Now(); });
            }
        }
        return *m_factory;
    }
    bool IsSilent()
    {
        // The answer is known only after the device was tried, so asking may open it.
        Factory();
        return m_silent;
    }

private:
    CMainScript& m_script;
    std::unique_ptr<ISoundPlayerFactory> m_factory;
    bool m_silent = false;
};

// Stands in for a real player, which is created at the first Open and gets all later calls. Before
// that nothing can play, and the state reads stopped.
class CDeferredPlayer final : public ISoundPlayer {
public:
    explicit CDeferredPlayer(std::shared_ptr<CDeferredOutput> output) : m_output(std::move(output)) {}

    bool Open(std::shared_ptr<ISound> sound, bool isStatic) override
    {
        // Later sounds reuse the same real player.
        if (!m_player) {
            m_player = m_output->Factory().Create();
            m_player->SetVolume(m_volume);
        }
        return m_player->Open(std::move(sound), isStatic);
    }
    // Keeps the real player for the next Open; m_volume counts only while there is none.
    void Release() override
    {
        if (m_player)
            m_player->Release();
        m_volume = 1000;
    }
    void Update() override
    {
        if (m_player)
            m_player->Update();
    }
    bool Play(bool loop) override { return !m_player || m_player->Play(loop); }  // nothing opened
    void Stop() override
    {
        if (m_player)
            m_player->Stop();
    }
    State GetState() override { return m_player ? m_player->GetState() : kStopped; }
    uint32_t GetPosition() override { return m_player ? m_player->GetPosition() : 0; }
    int32_t GetVolume() const override { return m_player ? m_player->GetVolume() : m_volume; }
    void SetVolume(int32_t volume) override
    {
        // Clamped here because GetVolume returns this value as long as no real player exists.
        if (m_player)
            m_player->SetVolume(volume);
        else
            m_volume = volume < 0 ? 0 : volume > 1000 ? 1000 : volume;
    }

private:
    std::shared_ptr<CDeferredOutput> m_output;
    std::unique_ptr<ISoundPlayer> m_player;
    int32_t m_volume = 1000;
};

class CDeferredPlayerFactory final : public ISoundPlayerFactory {
public:
    explicit CDeferredPlayerFactory(std::shared_ptr<CDeferredOutput> output) : m_output(std::move(output)) {}
    std::unique_ptr<ISoundPlayer> Create() override { return std::make_unique<CDeferredPlayer>(m_output); }

private:
    std::shared_ptr<CDeferredOutput> m_output;
};

}  // namespace

// Tries the capture first when a file is named. If the loopback device or the file fails, the
// error is logged and the normal output is used, so sound still works without the capture.
CSoundSystem::CSoundSystem(CMainScript& script, const CFileFactory& files, CTweenRegistry& tweens,
                           const std::string& captureFile)
{
    std::string failure;
    if (!captureFile.empty()) {
        if (CAlDevice::OpenLoopback(failure)) {
            script.Log(1, "audio capture: %s", failure.c_str());
        } else if (m_capture.Open(captureFile, CAlDevice::kLoopbackRate, 2)) {
            script.Log(1, "audio capture: cannot write %s", captureFile.c_str());
            // The loopback device is closed again, so that the deferred output can open the
            // default one later.
            CAlDevice::Close();
        } else {
            m_capturing = true;
        }
    }
    std::unique_ptr<ISoundPlayerFactory> players;
    if (m_capturing) {
        players = std::make_unique<CAlSoundFactory>();
    } else {
        auto output = std::make_shared<CDeferredOutput>(script);
        // The lambda takes its own share of the output, so this must come before the move in the
        // next statement.
        m_isSilent = [output] { return output->IsSilent(); };
        players = std::make_unique<CDeferredPlayerFactory>(std::move(output));
    }
    m_service = std::make_unique<CScriptSound>(script, files, tweens, std::move(players));
    m_service->Register();
}

CSoundSystem::~CSoundSystem()
{
    m_service.reset();  // every source goes before the device
    m_capture.Close();
    CAlDevice::Close();
}

ISoundPlayerFactory* CSoundSystem::AudiblePlayers()
{
    // While capturing, m_isSilent is empty and tests false, so the loopback players count as
    // audible.
    if (m_isSilent && m_isSilent())
        return nullptr;
    return &m_service->GetPlayers();
}

void CSoundSystem::MixFrame()
{
    if (!m_capturing)
        return;
    // Samples per frame: 44100 × 17066 / 1024000, the fraction carried to the next frame.
    m_carry += CAlDevice::kLoopbackRate * kFramePeriodUnits;
    // The first frame has 752610600 units, which give 734 samples and leave 994600; with that
    // carried over, the second frame gives 735.
    const uint32_t frames = static_cast<uint32_t>(m_carry / 1024000);
    m_carry %= 1024000;
    // Two floats per sample frame, matching the two channels the capture file was opened with.
    m_mix.resize(size_t(frames) * 2);
    CAlDevice::Render(m_mix.data(), frames);
    m_capture.WriteFloat(m_mix.data(), frames);
}

}  // namespace velmora
