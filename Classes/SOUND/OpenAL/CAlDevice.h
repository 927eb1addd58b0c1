// The process-wide OpenAL device and context: the default output, or a loopback for captures.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// Opened once, on first use, and closed at the end of the engine's run. No lock: only the
// main thread calls OpenAL.
class CAlDevice final {
public:
    // Opens the default output device and makes its context current. Returns true on failure,
    // with the reason in `failure`. Does nothing once a device is open.
    static bool Open(std::string& failure);
    // Instead of the default output: a loopback device that mixes only when asked, 44100 Hz
    // stereo in floats, so that a run's mix is the same every time. Returns true on failure.
    static bool OpenLoopback(std::string& failure);
    // Mixes `frames` stereo sample frames into `out` (loopback only).
    static void Render(float* out, uint32_t frames);
    static bool IsOpen();
    // Whether sources may bypass the channel virtualisation (stereo plays straight to L/R).
    static bool HasDirectChannels();
    static void Close();

    static constexpr uint32_t kLoopbackRate = 44100;
};

}  // namespace velmora
