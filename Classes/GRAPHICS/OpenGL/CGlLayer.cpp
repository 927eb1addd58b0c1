// The hardware back end's image layer: one textured quad per draw.
#include "GRAPHICS/OpenGL/CGlLayer.h"

#include "GRAPHICS/OpenGL/CGlRenderer.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CGlLayer::clone(bool withValues) const
{
    return withValues ? std::make_shared<CGlLayer>(*this) : std::make_shared<CGlLayer>(m_renderer);
}

void CGlLayer::drawImage(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    if (m_renderer)
        m_renderer->DrawLayer(*this, worldMatrix, alpha, flags);
}

}  // namespace velmora
