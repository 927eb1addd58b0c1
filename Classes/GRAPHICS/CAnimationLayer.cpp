// A display object that shows one of its frames (image layers) by the time since it started.
#include "GRAPHICS/CAnimationLayer.h"

namespace velmora {

void CAnimationLayer::restart(std::shared_ptr<IDisplayObject> first)
{
    m_start = m_clock ? m_clock() : 0;
    m_frames.clear();
    m_frames[0] = std::move(first);
}

void CAnimationLayer::addFrame(std::shared_ptr<IDisplayObject> frame, int32_t time) { m_frames[time] = std::move(frame); }

std::shared_ptr<IDisplayObject> CAnimationLayer::frameAt(uint32_t now)
{
    // The signed distance: the clock may wrap while an animation runs.
    int32_t elapsed = static_cast<int32_t>(now - m_start);
    // The loop end is the first empty entry; a loop of length <= 0 never ends a loop.
    for (const auto& [time, frame] : m_frames) {
        if (!frame && time > 0) {
            if (elapsed >= time) {
                const int32_t loops = elapsed / time;
                m_start += static_cast<uint32_t>(time) * static_cast<uint32_t>(loops);
                elapsed -= time * loops;
            }
            break;
        }
    }
    std::shared_ptr<IDisplayObject> previous;
    for (const auto& [time, frame] : m_frames) {
        if (elapsed < time)
            return previous;
        if (!frame)
            return nullptr;  // a loop end of length <= 0: nothing past it
        previous = frame;
    }
    return nullptr;
}

void CAnimationLayer::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (std::shared_ptr<IDisplayObject> frame = frameAt(m_clock ? m_clock() : 0))
        frame->draw(worldMatrix, alpha);
}

int32_t CAnimationLayer::getWidth() const
{
    auto first = m_frames.find(0);
    return first != m_frames.end() && first->second ? first->second->getWidth() : 0;
}

int32_t CAnimationLayer::getHeight() const
{
    auto first = m_frames.find(0);
    return first != m_frames.end() && first->second ? first->second->getHeight() : 0;
}

int32_t CAnimationLayer::getRight() const
{
    auto first = m_frames.find(0);
    return first != m_frames.end() && first->second ? first->second->getRight() : getLeft();
}

int32_t CAnimationLayer::getBottom() const
{
    auto first = m_frames.find(0);
    return first != m_frames.end() && first->second ? first->second->getBottom() : getTop();
}

std::shared_ptr<IDisplayObject> CAnimationLayer::clone(bool withValues) const
{
    if (!withValues)
        return std::make_shared<CAnimationLayer>(m_clock);
    return std::make_shared<CAnimationLayer>(*this);
}

}  // namespace velmora
