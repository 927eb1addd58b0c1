// Volume fades of the music and effect players, advanced by the sound step of each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace velmora {

// A fade moves a volume from `from` to `to` over `duration` ms along a quarter sine; the first
// Advance after Start fixes its start time, as the engine's tweens do. Ids count up from 0 and
// are never reused; kNone (-1) names no fade, so the first fade of a game is a real one.
class CSoundFades final {
public:
    static constexpr int32_t kNone = -1;
    enum Ease { kEaseInSine, kEaseOutSine };
    using Setter = std::function<void(int32_t)>;
    using Callback = std::function<void()>;

    int32_t Start(Setter setter, int32_t from, int32_t to, int32_t duration, Ease ease, Callback done = nullptr);
    bool IsRunning(int32_t id) const { return id != kNone && m_fades.count(id) != 0; }
    // Applies the final value and runs the completion; unknown ids are ignored.
    void Finish(int32_t id);
    // Drops the fade without applying or calling anything.
    void Stop(int32_t id) { m_fades.erase(id); }
    void Advance(uint32_t now);
    size_t Size() const { return m_fades.size(); }

private:
    struct Fade {
        Setter setter;
        Callback done;
        double from = 0.0, to = 0.0;
        int32_t duration = 0;
        Ease ease = kEaseInSine;
        bool started = false;
        uint32_t start = 0;
    };

    int32_t m_nextId = 0;
    std::map<int32_t, Fade> m_fades;
};

}  // namespace velmora
