// The frame pacer: fixed frame rate in 1/1024 ms fixed point, late frames skip rendering.
#pragma once

#include "APPLICATION/CTimer.h"

#include <cstdint>

namespace velmora {

class CFps {
public:
    static constexpr int32_t kUnitsPerMs = 1024;

    // `fps` 0 means 60.
    explicit CFps(IClock& clock, uint32_t fps = 60);
    virtual ~CFps() = default;

    // Paces one frame: waits until the frame is due, or marks it late when it is overdue.
    void Tick();
    bool IsLate() const { return m_late; }
    void SetUnpaced(bool unpaced) { m_unpaced = unpaced; }
    bool IsUnpaced() const { return m_unpaced; }
    // The millisecond clock as read at the last tick: the frame time everything else uses.
    uint32_t Now() const { return m_now; }

    int32_t GetPeriod() const { return m_period; }
    int32_t GetCarry() const { return m_carry; }

private:
    uint32_t ReadClock();  // in 1/1024 ms, wrapping; also stores Now()
    void Reset();

    IClock& m_clock;
    uint32_t m_fps;
    int32_t m_period;      // frame length in 1/1024 ms
    uint32_t m_now = 0;
    uint32_t m_last = 0;   // last frame start in 1/1024 ms; 0 = not started
    int32_t m_carry = 0;   // time left over (positive) or overdue (negative) from the last frame
    bool m_late = false;
    bool m_unpaced = false;
};

}  // namespace velmora
