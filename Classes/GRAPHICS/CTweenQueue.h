// A tween made of tweens that run one after another (the script's `tweenset`).
#pragma once

#include "GRAPHICS/ITween.h"

#include <deque>
#include <memory>

namespace velmora {

// The front tween runs; when it finishes it is destroyed and the next one starts in the same
// frame, its timing counted from that frame. A tween's completion callback may stop or finish
// the queue that runs it (by deleting its layer, say): the running tween is held outside the
// deque while it advances, so it is never destroyed under its own feet.
class CTweenQueue final : public ITween {
public:
    void push(std::unique_ptr<ITween> tween) { m_tweens.push_back(std::move(tween)); }
    bool empty() const { return m_tweens.empty(); }
    size_t size() const { return m_tweens.size(); }

    bool advance(uint32_t now) override;
    // Stops and drops every tween, front first.
    void stop() override;
    // Finishes (final value and callback) and drops every tween, front first.
    void finish() override;

private:
    enum class Cancel { kNone, kStop, kFinish };

    std::deque<std::unique_ptr<ITween>> m_tweens;
    // What stop or finish did to the queue while its front tween was advancing.
    Cancel m_cancel = Cancel::kNone;
};

}  // namespace velmora
