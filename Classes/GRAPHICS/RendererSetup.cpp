// Back-end selection: which renderer back ends the scene tries, in which order.
#include "GRAPHICS/RendererSetup.h"

#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/OpenGL/CGlBackend.h"
#include "GRAPHICS/SDL/CSdlRenderer.h"

namespace velmora {

std::shared_ptr<CGraphicRenderer> CreateGraphicRenderer(const BackendChoice& choice)
{
    auto composite = std::make_shared<CGraphicRenderer>();
    // OpenGL first; when it cannot start, the software back end, which always can.
    if (choice.openGl)
        AddGlBackend(*composite, choice.forced);
    auto software = std::make_shared<CSdlRenderer>();
    composite->addBackend(software, std::make_shared<CSoftwareLayerFactory>(software),
                          std::make_shared<CSurfaceFactory>());
    return composite;
}

}  // namespace velmora
