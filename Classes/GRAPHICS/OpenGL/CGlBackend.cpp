// The hardware back end's one creation function: renderer, layer factory, surface factory.
#include "GRAPHICS/OpenGL/CGlBackend.h"

#include "GRAPHICS/OpenGL/CGlLayer.h"
#include "GRAPHICS/OpenGL/CGlRenderer.h"
#include "GRAPHICS/OpenGL/CGlSurface.h"

namespace velmora {

// Creates the renderer first, because the layer factory takes it and the surface factory reaches
// the GL context through it.
bool AddGlBackend(CGraphicRenderer& composite, bool keepSoftwareRasteriser)
{
    auto renderer = std::make_shared<CGlRenderer>(keepSoftwareRasteriser);
    std::weak_ptr<CGlRenderer> weak = renderer;
    // The context is looked up at each call, as it may not exist yet; a renderer already gone
    // gives null.
    auto surfaces = std::make_shared<CGlSurfaceFactory>([weak]() -> std::shared_ptr<CGlContext> {
        const auto locked = weak.lock();
        return locked ? locked->GetContext() : nullptr;
    });
    return composite.addBackend(renderer, std::make_shared<CGlLayerFactory>(renderer), surfaces);
}

}  // namespace velmora
