// Tweens: the interface the registry advances, and the integer property tween.
#pragma once

#include "GRAPHICS/Easing.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace velmora {

class ITween {
public:
    virtual ~ITween() = default;
    // Moves the tween to the frame time `now` (milliseconds); true once it has finished.
    virtual bool advance(uint32_t now) = 0;
    // Marks it finished without applying anything or calling anything.
    virtual void stop() = 0;
    // Unless already finished: applies the final value, marks it finished and calls the
    // completion callback.
    virtual void finish() = 0;
};

// Moves one property from `from` to `to` through a setter, shaped by an easing curve, after a
// delay; then optionally runs again (`repeat`) or back and forth (`yoyo`), -1 meaning forever.
// The first advance fixes the timing: the run covers [now + delay, now + delay + duration].
// Each further leg starts where the last one ended in time, without delay.
template <typename T>
class TTween final : public ITween {
public:
    using Setter = std::function<void(T)>;
    using Callback = std::function<void()>;

    TTween(Setter setter, double from, double to, int32_t duration, int32_t delay)
        : m_from(from), m_to(to), m_duration(duration), m_delay(delay), m_setter(std::move(setter))
    {
    }

    bool advance(uint32_t now) override;
    void stop() override { m_finished = true; }
    void finish() override;

    void setEase(int32_t ease) { m_ease = ease; }
    // A curve of its own instead of the table's (the ease index and shape settings then go unused).
    void setCurve(EaseCurve curve) { m_curve = curve; }
    void setOvershoot(double overshoot) { m_overshoot = overshoot; }
    void setPeriod(double period) { m_period = period; }
    void setRepeat(int32_t repeat) { m_repeat = repeat; }
    void setYoyo(int32_t yoyo) { m_yoyo = yoyo; }
    void setCompletion(Callback callback) { m_completion = std::move(callback); }

    int32_t getEase() const { return m_ease; }
    double getFrom() const { return m_from; }
    double getTo() const { return m_to; }
    uint32_t getStartTime() const { return m_start; }
    uint32_t getEndTime() const { return m_end; }
    int32_t getRepeat() const { return m_repeat; }
    int32_t getYoyo() const { return m_yoyo; }
    bool isReversed() const { return m_reversed; }
    bool isFinished() const { return m_finished; }

private:
    void complete();

    int32_t m_ease = EASE_LINEAR;
    EaseCurve m_curve = nullptr;
    double m_overshoot = 0.0;
    double m_period = 0.0;
    double m_from;
    double m_to;
    int32_t m_duration;
    int32_t m_delay;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
    int32_t m_repeat = 0;
    int32_t m_yoyo = 0;
    bool m_reversed = false;  // toggled at every yoyo turn
    Setter m_setter;
    Callback m_completion;
    bool m_started = false;  // the first advance has fixed the timing
    bool m_finished = false;
};

template <typename T>
bool TTween<T>::advance(uint32_t now)
{
    if (m_finished)
        return true;
    if (!m_started) {
        m_started = true;
        m_start = now + static_cast<uint32_t>(m_delay);
        m_end = m_start + static_cast<uint32_t>(m_duration);
    }
    // Times are compared as signed distances, so a run may straddle the clock's wrap.
    double value;
    if (static_cast<int32_t>(now - m_start) <= 0) {
        value = m_from;
    } else if (static_cast<int32_t>(now - m_end) < 0) {
        const double t = static_cast<double>(now - m_start), d = static_cast<double>(m_end - m_start);
        value = m_curve ? m_curve(t, m_from, m_to - m_from, d)
                        : Ease(m_ease, t, m_from, m_to - m_from, d, m_overshoot, m_period);
    } else {
        value = m_to;
    }
    if (m_setter)
        m_setter(static_cast<T>(value));  // toward zero
    if (value != m_to)
        return false;

    // The leg is complete: another one, or the end.
    const uint32_t length = m_end - m_start;
    if (m_repeat != 0) {
        m_start = m_end;
        m_end += length;
        if (m_repeat != -1)
            --m_repeat;
        return false;
    }
    if (m_yoyo != 0) {
        std::swap(m_from, m_to);
        m_start = m_end;
        m_end += length;
        m_reversed = !m_reversed;
        if (m_yoyo != -1)
            --m_yoyo;
        return false;
    }
    complete();
    return true;
}

template <typename T>
void TTween<T>::finish()
{
    if (m_finished)
        return;
    // After an odd number of turns `from` holds the value given as `to`.
    if (m_setter)
        m_setter(static_cast<T>(m_reversed ? m_from : m_to));
    complete();
}

template <typename T>
void TTween<T>::complete()
{
    m_finished = true;
    if (m_completion) {
        // The callback may destroy what owns it (it can delete the tween's layer); it runs
        // from a copy.
        Callback callback = m_completion;
        callback();
    }
}

}  // namespace velmora
