// Volume fades of the music and effect players: tweens on the game's tween clock.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

class CTweenRegistry;

// A fade moves a volume from `from` to `to` over `duration` ms along a quarter sine; it runs
// in the tween registry, so the frame's sweep moves it with every other tween, and its first
// sweep fixes its start. Fade ids are the registry's tween ids; kNone (-1) names no fade.
class CSoundFades final {
public:
    static constexpr int32_t kNone = -1;
    enum Ease { kEaseInSine, kEaseOutSine };
    using Setter = std::function<void(int32_t)>;
    using Callback = std::function<void()>;

    explicit CSoundFades(CTweenRegistry& tweens) : m_tweens(tweens) {}

    int32_t Start(Setter setter, int32_t from, int32_t to, int32_t duration, Ease ease, Callback done = nullptr);
    // Until the sweep after its end (or after Finish or Stop) has removed it.
    bool IsRunning(int32_t id) const;
    // Applies the final value and runs the completion; unknown ids are ignored.
    void Finish(int32_t id);
    // Ends the fade without applying or calling anything.
    void Stop(int32_t id);

private:
    CTweenRegistry& m_tweens;
};

}  // namespace velmora
