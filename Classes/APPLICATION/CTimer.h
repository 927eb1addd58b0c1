// The process-wide clock: milliseconds, local time, sleeping, and the fixed-step mode.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

// What the frame pacer needs from a clock; tests give it a fake one.
class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds, unsigned and wrapping (about every 49.7 days).
    virtual uint32_t now() const = 0;
    virtual void sleep(uint32_t milliseconds) = 0;
};

struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// One per process, created on first use and released at the end of the entry. In fixed-step
// mode the clock stands still between frames and advances exactly one 60 fps period per
// AdvanceFrame, from a fixed origin, and sleeping returns at once: runs become repeatable.
class CTimer final : public IClock {
public:
    static constexpr uint32_t kFixedOrigin = 1000;      // ms; non-zero, as 0 means "unset" to many users
    static constexpr uint32_t kFixedPeriod = 17066;     // 1/1024 ms, one 60 fps frame

    static CTimer& Instance();
    static void Release();
    static bool Exists();

    uint32_t now() const override;
    void sleep(uint32_t milliseconds) override;
    LocalTime localTime() const;

    void SetFixedStep(bool on);
    bool IsFixedStep() const { return m_fixedStep; }
    void AdvanceFrame();  // fixed-step mode only

private:
    CTimer() = default;
    bool m_fixedStep = false;
    uint64_t m_fixedFrames = 0;
    static std::unique_ptr<CTimer>& Slot();
};

}  // namespace velmora
