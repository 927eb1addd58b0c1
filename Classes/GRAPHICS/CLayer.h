// The image layer: a display object that shows an image, optionally masked.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/ILayer.h"

#include <array>

namespace velmora {

// Its size is the clip's when the clip has a width (height), else the image's; 0 without an
// image. Renderer back ends derive from it and draw in onDraw; the update pass (input) and the
// inverse world matrix it needs are kept here. clone(true) copies image, mask, colour key,
// threshold, draggable flag and handlers along with the display state.
class CLayer : public CDisplayObject, public virtual ILayer {
public:
    CLayer() = default;
    CLayer(const CLayer&) = default;
    CLayer& operator=(const CLayer&) = default;
    ~CLayer() override = default;

    int32_t getWidth() const override;
    int32_t getHeight() const override;
    int32_t getRight() const override;
    int32_t getBottom() const override;
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

    std::shared_ptr<ISurface> getSurface() const override { return m_surface; }
    std::shared_ptr<ISurface> getMask() const override { return m_mask; }
    int32_t getClickableThreshold() const override { return m_clickableThreshold; }
    bool getDraggable() const override { return m_draggable; }
    LayerHandler getHandler(LAYER_EVENT event) const override;
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setClickableThreshold(int32_t threshold) override { m_clickableThreshold = threshold; }
    void setDraggable(bool draggable) override { m_draggable = draggable; }
    void setHandler(LAYER_EVENT event, LayerHandler handler) override;

    // The image as the software back end blits it (scaled, rotated, clipped, masked); kept by
    // the back end, dropped with every new image.
    std::shared_ptr<ISurface> getImageCache() const { return m_imageCache; }
    void setImageCache(std::shared_ptr<ISurface> cache) { m_imageCache = std::move(cache); }
    // 24-bit RGB; pixels of this colour are transparent in colour-key mode.
    int32_t getColorKey() const { return m_colorKey; }
    void setColorKey(int32_t key);

    // The inverse of the world matrix, for hit testing; valid once a pass computed it.
    const CMatrix2D& getInverseMatrix() const { return m_inverse; }
    bool isInverseValid() const { return m_inverseValid; }

protected:
    void applyLocalTransform(CMatrix2D& matrix) override;

private:
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;
    int32_t m_colorKey = 0;
    int32_t m_clickableThreshold = 0;
    bool m_draggable = false;
    std::array<LayerHandler, LAYER_EVENT_COUNT> m_handlers;
    CMatrix2D m_inverse;
    std::shared_ptr<ISurface> m_imageCache;
    bool m_inverseValid = false;
};

// Makes plain CLayer objects (the software back end's layers).
class CLayerFactory final : public ILayerFactory {
public:
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CLayer>(); }
};

}  // namespace velmora
