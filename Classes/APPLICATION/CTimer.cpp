// The process-wide clock: milliseconds, local time, sleeping, and the fixed-step mode.
#include "APPLICATION/CTimer.h"

#include <chrono>
#include <ctime>
#include <thread>

namespace velmora {

// Keeps one lazily made clock that reads either the system's steady clock or a count of frames,
// the fixed-step flag choosing which for reading, sleeping and advancing.
std::unique_ptr<CTimer>& CTimer::Slot()
{
    static std::unique_ptr<CTimer> instance;
    return instance;
}

CTimer& CTimer::Instance()
{
    std::unique_ptr<CTimer>& slot = Slot();
    if (!slot)
        slot.reset(new CTimer());  // private constructor: make_unique cannot reach it
    return *slot;
}

void CTimer::Release() { Slot().reset(); }

bool CTimer::Exists() { return Slot() != nullptr; }

uint32_t CTimer::now() const
{
    // The whole product is divided at once, so truncation does not add up over frames: counts 1, 2
    // and 3 read 1016, 1033 and 1049.
    if (m_fixedStep)
        return kFixedOrigin + static_cast<uint32_t>(m_fixedFrames * kFixedPeriod / 1024);
    auto elapsed = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits; unsigned differences stay right across a wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void CTimer::sleep(uint32_t milliseconds)
{
    if (m_fixedStep || milliseconds == 0)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LocalTime CTimer::localTime() const
{
    std::time_t t = std::time(nullptr);
    std::tm parts{};
    localtime_r(&t, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour, parts.tm_min, parts.tm_sec};
}

void CTimer::SetFixedStep(bool on)
{
    m_fixedStep = on;
    // Cleared on every call, so time restarts at kFixedOrigin even if the mode was already on.
    m_fixedFrames = 0;
}

void CTimer::AdvanceFrame()
{
    if (m_fixedStep)
        ++m_fixedFrames;
}

}  // namespace velmora
