// A display object that shows one of its frames (image layers) by the time since it started.
#pragma once

#include "GRAPHICS/CDisplayObject.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace velmora {

// Frames are keyed by their start time in milliseconds from the animation's start. An empty
// frame marks the end of a loop: at its time the animation starts over from the frame at 0.
// A frame shows from its own time until the next entry's time, so without a loop end the
// last frame is never shown and nothing is drawn once its time has passed. The clock is the
// real-time one (wrapping milliseconds), not the frame clock tweens use. Frames get no update
// pass and so no input events. clone shares the frame objects.
class CAnimationLayer final : public CDisplayObject {
public:
    using Clock = std::function<uint32_t()>;
    using Frames = std::map<int32_t, std::shared_ptr<IDisplayObject>>;

    explicit CAnimationLayer(Clock clock) : m_clock(std::move(clock)) {}

    // Starts now with `first` as the only frame, at time 0.
    void restart(std::shared_ptr<IDisplayObject> first);
    // Sets (or replaces) the frame at `time`; an empty frame is the loop end.
    void addFrame(std::shared_ptr<IDisplayObject> frame, int32_t time);

    const Frames& getFrames() const { return m_frames; }
    uint32_t getStart() const { return m_start; }
    // The frame to show at clock value `now`, or null; moves the loop start on past every
    // whole loop that has elapsed.
    std::shared_ptr<IDisplayObject> frameAt(uint32_t now);

    // The frame at time 0 gives the size; left and top without one.
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getRight() const override;
    int32_t getBottom() const override;
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

protected:
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    Clock m_clock;
    Frames m_frames;
    uint32_t m_start = 0;
};

}  // namespace velmora
