// The image layer: a display object that shows an image, optionally masked.
#include "GRAPHICS/CLayer.h"

namespace velmora {

int32_t CLayer::getWidth() const
{
    if (!m_surface)
        return 0;
    return getClip().getWidth() != 0 ? getClip().getWidth() : m_surface->getWidth();
}

int32_t CLayer::getHeight() const
{
    if (!m_surface)
        return 0;
    return getClip().getHeight() != 0 ? getClip().getHeight() : m_surface->getHeight();
}

int32_t CLayer::getRight() const { return m_surface ? getLeft() + getWidth() - 1 : 0; }

int32_t CLayer::getBottom() const { return m_surface ? getTop() + getHeight() - 1 : 0; }

std::shared_ptr<IDisplayObject> CLayer::clone(bool withValues) const
{
    return withValues ? std::make_shared<CLayer>(*this) : std::make_shared<CLayer>();
}

LayerHandler CLayer::getHandler(LAYER_EVENT event) const
{
    return event >= 0 && event < LAYER_EVENT_COUNT ? m_handlers[event] : LayerHandler();
}

void CLayer::setHandler(LAYER_EVENT event, LayerHandler handler)
{
    if (event >= 0 && event < LAYER_EVENT_COUNT)
        m_handlers[event] = std::move(handler);
}

void CLayer::setSurface(std::shared_ptr<ISurface> surface)
{
    m_surface = std::move(surface);
    m_mask.reset();
    m_imageCache.reset();
    markChanged(CHANGE_CONTENT | CHANGE_COLORKEY);
}

void CLayer::setMask(std::shared_ptr<ISurface> mask)
{
    if (mask) {
        // A mask gives an alpha to every pixel of a 32-bit image, one byte each.
        const bool imageFits = m_surface && (m_surface->getFormat() == ISurface::PIXEL_XRGB32 ||
                                             m_surface->getFormat() == ISurface::PIXEL_ARGB32);
        if (!imageFits || mask->getFormat() != ISurface::PIXEL_GRAY8 ||
            mask->getWidth() != m_surface->getWidth() || mask->getHeight() != m_surface->getHeight())
            return;
    }
    m_mask = std::move(mask);
    markChanged(CHANGE_CONTENT);
}

void CLayer::setColorKey(int32_t key)
{
    m_colorKey = key;
    markChanged(CHANGE_COLORKEY);
}

void CLayer::applyLocalTransform(CMatrix2D& matrix)
{
    CDisplayObject::applyLocalTransform(matrix);
    m_inverse = matrix;
    m_inverse.invert();
    m_inverseValid = true;
}

}  // namespace velmora
