// The tween registry: every running tween of a game, advanced once per frame in start order.
#pragma once

#include "GRAPHICS/ITween.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

// Tweens registered under ids that count up from 0 and are never reused, so an id kept by a
// layer after its tween died simply finds nothing. A sweep advances the tweens in the order
// they were registered: when two drive the same property, the later one's value is the one
// that stays, every frame. Stop and finish only mark a tween; the next sweep destroys it.
// Setters and callbacks run inside the sweep and may register, stop or finish tweens and
// delete layers: a tween registered during a sweep first moves in the next one, and the
// finished tweens are removed and destroyed only once every tween has been advanced.
// The application owns one and hands it to what starts tweens; it outlives all of them.
// No lock (main thread only).
class CTweenRegistry final {
public:
    CTweenRegistry() = default;
    ~CTweenRegistry();
    CTweenRegistry(const CTweenRegistry&) = delete;
    CTweenRegistry& operator=(const CTweenRegistry&) = delete;

    // Stores the tween under the next id and returns it.
    int32_t Register(std::unique_ptr<ITween> tween);
    // In the registry, finished or not (the sweep has not destroyed it yet).
    bool IsRunning(int32_t id) const;
    void Stop(int32_t id);
    void Finish(int32_t id);
    // Advances every tween to the frame time `now`, oldest first, then destroys the finished ones.
    void Advance(uint32_t now);
    // Destroys every tween without applying or calling anything.
    void Clear();
    size_t Size() const { return m_tweens.size(); }
    // The id the next registration gets.
    int32_t NextId() const { return m_nextId; }

private:
    struct Entry {
        int32_t id;
        std::unique_ptr<ITween> tween;
        bool done;  // its advance reported the end in the current sweep
    };

    ITween* Find(int32_t id) const;

    std::vector<Entry> m_tweens;  // ascending ids: registration order is id order
    int32_t m_nextId = 0;
    bool m_sweeping = false;
};

}  // namespace velmora
