// How many target pixels a game pixel covers in the draw pass that runs now.
#pragma once

namespace velmora {

// 1 outside a draw pass and in passes composed at the game's size (shots, transition captures,
// the software back end); the window's scale while the hardware back end composes a frame at
// the window's pixels. Objects that can draw themselves sharper at a larger scale (text) read
// it; everything else ignores it. One draw thread, so one value.
float GetDrawScale();

// Sets the draw scale for its lifetime and puts the previous one back.
class CDrawScaleScope final {
public:
    explicit CDrawScaleScope(float scale);
    ~CDrawScaleScope();
    CDrawScaleScope(const CDrawScaleScope&) = delete;
    CDrawScaleScope& operator=(const CDrawScaleScope&) = delete;

private:
    float m_previous;
};

}  // namespace velmora
