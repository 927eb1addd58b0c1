// Volume fades of the music and effect players, advanced by the sound step of each frame.
#include "SOUND/CSoundFades.h"

#include <cmath>
#include <vector>

namespace velmora {

namespace {

// The two quarter-sine curves: t in [0, 1] to progress in [0, 1].
double Shape(CSoundFades::Ease ease, double t)
{
    constexpr double kHalfPi = 1.57079632679489661923;
    return ease == CSoundFades::kEaseInSine ? 1.0 - std::cos(t * kHalfPi) : std::sin(t * kHalfPi);
}

}  // namespace

int32_t CSoundFades::Start(Setter setter, int32_t from, int32_t to, int32_t duration, Ease ease, Callback done)
{
    Fade fade;
    fade.setter = std::move(setter);
    fade.done = std::move(done);
    fade.from = from;
    fade.to = to;
    fade.duration = duration < 0 ? 0 : duration;
    fade.ease = ease;
    const int32_t id = m_nextId++;
    m_fades.emplace(id, std::move(fade));
    return id;
}

void CSoundFades::Finish(int32_t id)
{
    auto it = m_fades.find(id);
    if (it == m_fades.end())
        return;
    // Taken out first: the setter and the completion may start or finish other fades.
    Fade fade = std::move(it->second);
    m_fades.erase(it);
    if (fade.setter)
        fade.setter(static_cast<int32_t>(fade.to));
    if (fade.done)
        fade.done();
}

void CSoundFades::Advance(uint32_t now)
{
    std::vector<int32_t> ids;
    ids.reserve(m_fades.size());
    for (const auto& entry : m_fades)
        ids.push_back(entry.first);
    for (int32_t id : ids) {
        auto it = m_fades.find(id);
        if (it == m_fades.end())
            continue;  // finished by an earlier fade's completion
        Fade& fade = it->second;
        if (!fade.started) {
            fade.started = true;
            fade.start = now;
        }
        const int32_t elapsed = static_cast<int32_t>(now - fade.start);
        if (elapsed >= fade.duration) {
            Finish(id);
            continue;
        }
        const double t = elapsed <= 0 ? 0.0 : double(elapsed) / fade.duration;
        if (fade.setter)
            fade.setter(static_cast<int32_t>(fade.from + (fade.to - fade.from) * Shape(fade.ease, t)));
    }
}

}  // namespace velmora
