// Volume fades of the music and effect players: tweens on the game's tween clock.
#include "SOUND/CSoundFades.h"

#include "GRAPHICS/CTweenRegistry.h"

namespace velmora {

int32_t CSoundFades::Start(Setter setter, int32_t from, int32_t to, int32_t duration, Ease ease, Callback done)
{
    // A fade without time lands on its volume at its first sweep: a tween that starts where
    // it ends does exactly that, where a tween of length 0 would first apply `from`.
    if (duration <= 0) {
        duration = 0;
        from = to;
    }
    auto tween = std::make_unique<TTween<int32_t>>(std::move(setter), from, to, duration, 0);
    tween->setCurve(ease == kEaseInSine ? &VolumeEaseIn : &VolumeEaseOut);
    tween->setCompletion(std::move(done));
    return m_tweens.Register(std::move(tween));
}

bool CSoundFades::IsRunning(int32_t id) const { return id != kNone && m_tweens.IsRunning(id); }

void CSoundFades::Finish(int32_t id)
{
    if (id != kNone)
        m_tweens.Finish(id);
}

void CSoundFades::Stop(int32_t id)
{
    if (id != kNone)
        m_tweens.Stop(id);
}

}  // namespace velmora
