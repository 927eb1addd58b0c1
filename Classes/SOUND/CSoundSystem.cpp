// The engine's sound: the output chosen at start-up, and the interpreter's sound service on it.
#include "SOUND/CSoundSystem.h"

#include "SCRIPT/CMainScript.h"
#include "SOUND/CSilentSoundPlayer.h"
#include "SOUND/OpenAL/CAlDevice.h"
#include "SOUND/OpenAL/CAlSound.h"

namespace velmora {

CSoundSystem::CSoundSystem(CMainScript& script, const CFileFactory& files, const std::string& captureFile)
{
    std::string failure;
    if (!captureFile.empty()) {
        if (CAlDevice::OpenLoopback(failure)) {
            script.Log(1, "audio capture: %s", failure.c_str());
        } else if (m_capture.Open(captureFile, CAlDevice::kLoopbackRate, 2)) {
            script.Log(1, "audio capture: cannot write %s", captureFile.c_str());
            CAlDevice::Close();
        } else {
            m_capturing = true;
        }
    }
    std::unique_ptr<ISoundPlayerFactory> players;
    if (m_capturing || !CAlDevice::Open(failure)) {
        players = std::make_unique<CAlSoundFactory>();
    } else {
        script.Log(2, "sound: %s; sounds play silently", failure.c_str());
        m_silent = true;
        players = std::make_unique<CSilentSoundPlayerFactory>([&script] { return script.Now(); });
    }
    m_service = std::make_unique<CScriptSound>(script, files, std::move(players));
    m_service->Register();
}

CSoundSystem::~CSoundSystem()
{
    m_service.reset();  // every source goes before the device
    m_capture.Close();
    CAlDevice::Close();
}

void CSoundSystem::MixFrame()
{
    if (!m_capturing)
        return;
    // Samples per frame: 44100 × 17066 / 1024000, the fraction carried to the next frame.
    m_carry += CAlDevice::kLoopbackRate * kFramePeriodUnits;
    const uint32_t frames = static_cast<uint32_t>(m_carry / 1024000);
    m_carry %= 1024000;
    m_mix.resize(size_t(frames) * 2);
    CAlDevice::Render(m_mix.data(), frames);
    m_capture.WriteFloat(m_mix.data(), frames);
}

}  // namespace velmora
