// The hardware back end's one creation function: renderer, layer factory, surface factory.
#pragma once

#include "GRAPHICS/CGraphicRenderer.h"

namespace velmora {

// Adds the OpenGL back end to `composite`; it starts (or fails) when the composite's Init
// reaches it. Returns true on failure.
bool AddGlBackend(CGraphicRenderer& composite);

}  // namespace velmora
