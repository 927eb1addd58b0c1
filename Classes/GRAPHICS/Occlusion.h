// Which draws of a frame cannot show: those under an opaque draw that covers them, and those off the target.
#pragma once

#include "GRAPHICS/CMatrix2D.h"

#include <cstdint>
#include <vector>

namespace velmora {

// One image draw: the sampled rectangle (clip or image, width x height) through `world`.
// `opaque`: an image without an alpha channel, in normal mode, at full opacity, without a mask.
// (An image with an alpha channel is blended even where its alpha is 255, and the software
// back end's blend keeps a trace of the pixel underneath: it never hides anything.)
struct OcclusionDraw {
    CMatrix2D world;
    int32_t width = 0, height = 0;
    bool opaque = false;
};

// For each draw (in drawing order), whether leaving it out changes no pixel of a target of
// width x height on either back end. A draw is hidden when nothing of it lands on the target,
// or when one opaque draw after it replaces every pixel it could touch. The pixels a draw could
// touch are taken generously (a pixel more round anything resampled or at a fractional place);
// the pixels an opaque draw replaces sparingly, so that both back ends' edge rules and
// rounding agree with the verdict.
std::vector<bool> FindHiddenDraws(const std::vector<OcclusionDraw>& draws, int32_t width, int32_t height);

}  // namespace velmora
