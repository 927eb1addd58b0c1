// Back-end selection: which renderer back ends the scene tries, in which order.
#pragma once

#include "GRAPHICS/CGraphicRenderer.h"

namespace velmora {

// A composite with the back ends to try: the hardware one first unless software rendering is
// forced, then the software one, which always starts.
std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware);

}  // namespace velmora
