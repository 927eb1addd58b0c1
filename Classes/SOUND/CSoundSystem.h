// The engine's sound: the output chosen at start-up, and the interpreter's sound service on it.
#pragma once

#include "SOUND/CScriptSound.h"
#include "SOUND/CWaveWriter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CMainScript;
class CTweenRegistry;

// Outputs, in the order tried: OpenAL's default device, then silent players that keep time
// (one level-2 log line tells why); the device is opened when the first player gets a sound. With a capture file, OpenAL's loopback device takes the
// place of the default one and each frame mixes exactly one frame period of sound into the
// file, carrying the fraction of a sample, so a fixed-step run writes the same file each time.
class CSoundSystem final {
public:
    // One 60 fps frame in 1/1024 ms, the period the capture mixes per frame.
    static constexpr uint64_t kFramePeriodUnits = 17066;

    CSoundSystem(CMainScript& script, const CFileFactory& files, CTweenRegistry& tweens,
                 const std::string& captureFile = "");
    ~CSoundSystem();
    CSoundSystem(const CSoundSystem&) = delete;
    CSoundSystem& operator=(const CSoundSystem&) = delete;

    // After the interpreter's step: the capture's mix of this frame.
    void MixFrame();
    CScriptSound& GetService() { return *m_service; }
    // The players for a sound that must be heard to keep time (a movie's), or null when sounds
    // play silently; opens the audio device if no sound has yet.
    ISoundPlayerFactory* AudiblePlayers();

private:
    std::unique_ptr<CScriptSound> m_service;
    bool m_capturing = false;
    std::function<bool()> m_isSilent;  // unset while capturing
    CWaveWriter m_capture;
    uint64_t m_carry = 0;  // sample fraction carried, in 1/1024000 samples
    std::vector<float> m_mix;
};

}  // namespace velmora
