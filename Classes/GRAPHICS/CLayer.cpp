// The image layer: a display object that shows an image, optionally masked.
#include "GRAPHICS/CLayer.h"

#include "GRAPHICS/CFrameRecord.h"
#include "GRAPHICS/LayerPointer.h"

#include <algorithm>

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

bool CLayer::hitTest(float x, float y)
{
    if (!m_inverseValid || !m_surface)
        return false;
    float fx, fy;
    m_inverse.transformPoint(x, y, fx, fy);
    const int32_t width = getWidth(), height = getHeight();
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(width) && fy < static_cast<float>(height)))
        return false;  // also rejects NaN
    if (m_clickableThreshold <= 0)
        return true;  // every pixel of the rectangle counts: no pixel is read
    const CPoint pixel(static_cast<int32_t>(fx) + getClip().getLeft(), static_cast<int32_t>(fy) + getClip().getTop());
    if (pixel.getX() >= m_surface->getWidth() || pixel.getY() >= m_surface->getHeight())
        return false;
    // The alpha byte of a 32-bit pixel; an 8-bit image has none and counts as transparent.
    const uint32_t value = static_cast<uint32_t>(m_surface->getPixel(pixel));
    const int32_t alpha = m_surface->getFormat() == ISurface::PIXEL_GRAY8 ? 0 : static_cast<int32_t>(value >> 24);
    return alpha >= m_clickableThreshold;
}

void CLayer::fire(LAYER_EVENT event) const
{
    // A copy: the handler may replace or clear its own slot while it runs.
    LayerHandler handler = m_handlers[event];
    if (handler)
        handler();
}

// Runs for visible layers with positive scales only (the pass skips the others); alpha 0
// layers are tested like any other.
void CLayer::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    if (CFrameRecord* record = CFrameRecord::Active())
        record->Add(*this, worldMatrix, alpha, flags);
    else
        drawImageNow(worldMatrix, alpha, flags);
}

void CLayer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    const LayerPointer* pointer = LayerPointer::Current();
    if (!pointer)
        return;
    const bool anyHandler =
        std::any_of(m_handlers.begin(), m_handlers.end(), [](const LayerHandler& h) { return bool(h); });
    if (!m_draggable && !anyHandler)
        return;  // the last-inside flag keeps its value

    // A layer faded out completely takes clicks but not the focus, which would seem lost; a
    // link's hit areas are clear by design and count by their group.
    const uint64_t item = m_focusGroup ? m_focusGroup : m_focusId.value();
    if (m_handlers[LAYER_EVENT_CLICK] && pointer->focusables && getWidth() > 0 && getHeight() > 0 &&
        (m_focusGroup || alpha >= 1.0f))
        pointer->Offer(item, WorldBounds(worldMatrix, getWidth(), getHeight()), bool(m_handlers[LAYER_EVENT_ROLLOVER]),
                       false, m_spokenText);
    const bool inside = pointer->Inside(item, !pointer->focusShown && hitTest(pointer->x, pointer->y));
    if (inside && !m_draggable && pointer->pressed)
        fire(LAYER_EVENT_CLICK);
    if (inside && !m_lastInside)
        fire(LAYER_EVENT_ROLLOVER);
    if (!inside && m_lastInside)
        fire(LAYER_EVENT_ROLLOUT);
    if (m_draggable) {
        if (m_dragStartX != -1) {
            // The new place shows in this frame's drawing: moving marks the transform changed.
            setLeft(pointer->gameX + m_dragStartLeft - m_dragStartX);
            setTop(pointer->gameY + m_dragStartTop - m_dragStartY);
            if (!pointer->held) {
                m_dragStartX = m_dragStartY = -1;
                fire(LAYER_EVENT_DRAGOUT);
            } else {
                fire(LAYER_EVENT_DRAG);
            }
        } else if (inside && pointer->pressed) {
            fire(LAYER_EVENT_DRAGIN);
            m_dragStartX = pointer->gameX;
            m_dragStartY = pointer->gameY;
            m_dragStartLeft = getLeft();
            m_dragStartTop = getTop();
        }
    }
    m_lastInside = inside;
}

}  // namespace velmora
