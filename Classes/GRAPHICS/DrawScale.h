// How many target pixels a game pixel covers in the draw pass that runs now, and the pacing of
// drawing text again when that scale changes.
#pragma once

#include <cstdint>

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

// Text drawn at a new window scale is rasterised again off the resize frame: the frame that
// first shows a new scale (and every frame while a drag keeps changing it) draws each glyph
// from the image it holds, another scale's or the scale-1 one, stretched; once the scale has
// held for kRescaleSettleMs the glyphs are rasterised at it, within kRescaleBudgetMs of the
// engine thread per frame, until a pass needs none (the page is sharp). A drag thus costs one
// re-rasterisation, whatever number of sizes it passes through. The first scale shown is not a
// resize: its glyphs are drawn at once, as are new glyphs while the scale stands still.
// With a fixed step (repeatable runs) the settle is counted on the engine's clock and a frame
// has no budget: the page is sharp on the first frame 120 ms of engine time after the resize.
constexpr uint32_t kRescaleSettleMs = 120;
constexpr uint32_t kRescaleBudgetMs = 6;

// Around each frame composed for the window (not shots, which are at scale 1): `now` is the
// engine's clock in milliseconds.
void BeginWindowPass(float scale, uint32_t now, bool fixedStep);
void EndWindowPass();
// Asked by a glyph before it rasterises itself at the draw scale when it holds no image of
// that scale: false while that must wait (it draws what it holds, and a later frame asks
// again). True outside a window pass.
bool MayRasteriseAtDrawScale();
// Once after the pass that found no glyph waiting for a new scale: 1 + the milliseconds of
// wall time from the last scale change until that pass ended; 0 otherwise.
uint32_t TakeRescaleSharpAfter();

}  // namespace velmora
