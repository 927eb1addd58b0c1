// The frame pacer: fixed frame rate in 1/1024 ms fixed point, late frames skip rendering.
#include "APPLICATION/CFps.h"

namespace velmora {

namespace {
// A gap this long (one second) is a pause (a dragged window, a debugger), not lateness:
// the pacer restarts instead of running a burst of catch-up frames.
constexpr uint32_t kPauseUnits = 1024000;
}  // namespace

CFps::CFps(IClock& clock, uint32_t fps) : m_clock(clock), m_fps(fps == 0 ? 60 : fps)
{
    m_period = static_cast<int32_t>(1024000 / m_fps);
}

uint32_t CFps::ReadClock()
{
    m_now = m_clock.now();
    return m_now * static_cast<uint32_t>(kUnitsPerMs);  // wraps like the clock does
}

void CFps::Reset()
{
    m_period = static_cast<int32_t>(1024000 / m_fps);
    m_last = 0;
    m_carry = 0;
    m_late = false;
    m_unpaced = false;
}

void CFps::Tick()
{
    if (m_unpaced) {
        ReadClock();
        m_last = 0;
        m_late = false;
        return;
    }
    if (m_last == 0) {
        m_last = ReadClock();
        m_late = false;
        return;
    }
    uint32_t t = ReadClock();
    if (t - m_last >= kPauseUnits) {
        Reset();
        m_last = t;
        return;
    }
    // Differences of wrapping times are taken as signed 32-bit numbers.
    int32_t r = m_period + static_cast<int32_t>(m_last - t) + m_carry;
    if (r < 0) {
        m_last = t;
        m_carry = r;  // the debt shortens the next waits until the loop has caught up
        m_late = true;
        return;
    }
    if (r >= kUnitsPerMs) {
        m_clock.sleep(static_cast<uint32_t>(r / kUnitsPerMs));
        uint32_t t2 = ReadClock();
        r += static_cast<int32_t>(t - t2);  // oversleeping is paid back by the next frame
        m_last = t2;
    } else {
        m_last = t;
    }
    m_carry = r;  // sub-millisecond remainders carry over
    m_late = false;
}

}  // namespace velmora
