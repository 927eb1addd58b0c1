// The process-wide tween registry, which the frame loop advances once per frame.
#pragma once

#include "GRAPHICS/ITween.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace velmora {

// Tweens registered under ids that count up from 0 and are never reused, so an id kept by a
// layer after its tween died simply finds nothing. Stop and finish only mark a tween; the next
// sweep destroys it. Setters and callbacks run inside the sweep and may register, stop or
// finish tweens and delete layers: the sweep walks a snapshot of the ids, and only removes
// and destroys the finished tweens once every tween has been advanced. One per process,
// created on first use and released at the end of the entry; no lock (main thread only).
class CTweenRegistry final {
public:
    static CTweenRegistry& Instance();
    static void Release();
    static bool Exists();

    ~CTweenRegistry();

    // Stores the tween under the next id and returns it.
    int32_t Register(std::unique_ptr<ITween> tween);
    // In the registry, finished or not (the sweep has not destroyed it yet).
    bool IsRunning(int32_t id) const;
    void Stop(int32_t id);
    void Finish(int32_t id);
    // Advances every tween to the frame time `now`, then destroys the finished ones.
    void Advance(uint32_t now);
    // Destroys every tween without applying or calling anything.
    void Clear();
    size_t Size() const { return m_tweens.size(); }
    // The id the next registration gets.
    int32_t NextId() const { return m_nextId; }

private:
    CTweenRegistry() = default;
    ITween* Find(int32_t id) const;

    std::unordered_map<int32_t, std::unique_ptr<ITween>> m_tweens;
    int32_t m_nextId = 0;
    std::vector<int32_t> m_sweep;  // kept between frames to spare the allocation
    bool m_sweeping = false;
};

}  // namespace velmora
