// The pointer as the update pass's hit tests see it.
#pragma once

#include "GRAPHICS/FocusId.h"
#include "GRAPHICS/FocusSearch.h"

#include <cstdint>
#include <string>
#include <vector>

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

    // Keyboard and pad focus (CFocusNavigator). While `focusShown`, the pointer is where the
    // focused item is: the focused object alone counts as under it, whatever its shape, and
    // `pressed` is the focus's activation. `step` asks a focused slider to move by a step.
    // Objects are told apart by their FocusId values, never by address.
    bool focusShown = false;
    uint64_t focused = 0;
    int32_t step = 0;
    // What can take the focus, as the pass meets it; null when nobody collects.
    struct Focusable {
        uint64_t id;          // the object's FocusId
        FocusRect rect;       // in the coordinates of x and y
        bool ownHighlight;    // the object shows the focus itself (a roll-over handler)
        bool stepper;         // Left and Right step it (a slider) instead of moving the focus
        std::string text;     // what self-voicing says when it takes the focus; empty: nothing
        std::string value;    // what it says after a step (a slider's new value)
    };
    std::vector<Focusable>* focusables = nullptr;
    // The object is visible to the focus and collected, and whether it counts as under the
    // pointer when focus rules the pointer; `inside` is its own hit test otherwise.
    // An object offered again (a group's next layer) widens its rectangle, and gives it a text
    // when it had none.
    void Offer(uint64_t id, const FocusRect& rect, bool ownHighlight, bool stepper = false,
               const std::string& text = {}, const std::string& value = {}) const;
    bool Inside(uint64_t id, bool hit) const { return focusShown ? id == focused : hit; }

    // The pointer of the update pass that runs now; null outside one (nothing is tested then).
    static const LayerPointer* Current();
};

class CMatrix2D;
// The rectangle around (0, 0)-(width, height) of an object's own pixels as `world` maps it.
FocusRect WorldBounds(const CMatrix2D& world, float width, float height);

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
