// Back-end selection: which renderer back ends the scene tries, in which order.
#include "GRAPHICS/RendererSetup.h"

#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/SDL/CSdlRenderer.h"

namespace velmora {

std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(bool forceSoftware)
{
    auto composite = std::make_shared<CGraphicRenderer>();
    // The hardware back end joins here, ahead of the software one, unless forceSoftware.
    (void)forceSoftware;
    auto software = std::make_shared<CSdlRenderer>();
    composite->addBackend(software, std::make_shared<CSoftwareLayerFactory>(software),
                          std::make_shared<CSurfaceFactory>());
    return composite;
}

}  // namespace velmora
