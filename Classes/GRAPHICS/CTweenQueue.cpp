// A tween made of tweens that run one after another (the script's `tweenset`).
#include "GRAPHICS/CTweenQueue.h"

namespace velmora {

bool CTweenQueue::advance(uint32_t now)
{
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        m_cancel = Cancel::kNone;
        const bool done = front->advance(now);
        if (m_cancel != Cancel::kNone) {
            // The rest went already; the front shares their fate.
            if (m_cancel == Cancel::kFinish)
                front->finish();
            else
                front->stop();
            m_cancel = Cancel::kNone;
            return true;
        }
        if (!done) {
            m_tweens.push_front(std::move(front));
            return false;
        }
    }
    return true;
}

void CTweenQueue::stop()
{
    m_cancel = Cancel::kStop;
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        front->stop();
    }
}

void CTweenQueue::finish()
{
    m_cancel = Cancel::kFinish;
    while (!m_tweens.empty()) {
        std::unique_ptr<ITween> front = std::move(m_tweens.front());
        m_tweens.pop_front();
        front->finish();
    }
}

}  // namespace velmora
