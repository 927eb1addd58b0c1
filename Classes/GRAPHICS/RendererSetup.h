// Back-end selection: which renderer back ends the scene tries, in which order.
#pragma once

#include "GRAPHICS/BackendChoice.h"
#include "GRAPHICS/CGraphicRenderer.h"

namespace velmora {

// A composite with the back ends to try: OpenGL first when the choice says so (refusing a
// software rasteriser unless it was asked for by name), then the software one, which always
// starts.
std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(const BackendChoice& choice);

}  // namespace velmora
