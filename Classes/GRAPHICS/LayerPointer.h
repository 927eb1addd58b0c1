// The pointer as the update pass's hit tests see it.
#pragma once

#include <cstdint>

namespace velmora {

// One frame's mouse, fixed by the scene before its update pass. The point is the centre of
// the game pixel under the pointer, already mapped through the screen matrix: the pass hands
// every layer a world matrix that begins with the screen matrix, so the layer's inverse world
// matrix takes this point straight into its own pixels, whatever size the window has.
struct LayerPointer {
    float x = 0.0f, y = 0.0f;   // in the coordinates the root's matrix maps into
    int32_t gameX = 0, gameY = 0;  // the game pixel itself (dragging moves by these)
    bool pressed = false;  // the left button went down in this frame
    bool held = false;     // the left button is down

    // The pointer of the update pass that runs now; null outside one (nothing is tested then).
    static const LayerPointer* Current();
};

// Makes `pointer` the current one for its lifetime (the scene's update pass).
class CLayerPointerScope final {
public:
    explicit CLayerPointerScope(const LayerPointer& pointer);
    ~CLayerPointerScope();
    CLayerPointerScope(const CLayerPointerScope&) = delete;
    CLayerPointerScope& operator=(const CLayerPointerScope&) = delete;

private:
    const LayerPointer* m_previous;
};

}  // namespace velmora
