// The hardware back end's one creation function: renderer, layer factory, surface factory.
#pragma once

#include "GRAPHICS/CGraphicRenderer.h"

namespace velmora {

// Adds the OpenGL back end to `composite`; it starts (or fails) when the composite's Init
// reaches it, and refuses a software rasteriser unless `keepSoftwareRasteriser`. Returns true
// on failure.
bool AddGlBackend(CGraphicRenderer& composite, bool keepSoftwareRasteriser = true);

}  // namespace velmora
