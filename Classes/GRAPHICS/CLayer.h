// The image layer: a display object that shows an image, optionally masked.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/FocusId.h"
#include "GRAPHICS/ILayer.h"

#include <array>

namespace velmora {

// Its size is the clip's when the clip has a width (height), else the image's; 0 without an
// image. Renderer back ends derive from it and draw in drawImage; the update pass (input) and the
// inverse world matrix it needs are kept here. The update pass tests the pointer of the scene's
// pass (LayerPointer) and calls the handlers: click on a press inside (never on a draggable
// layer), rollover and rollout when the pointer enters and leaves, and on a draggable layer
// drag-in on a press inside, then drag every frame it follows the pointer, drag-out on release. clone(true) copies image, mask, colour key,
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
    void setFocusGroup(uint64_t group) override { m_focusGroup = group; }
    void setSpokenText(std::string text) override { m_spokenText = std::move(text); }

    // The image as the software back end blits it (scaled, rotated, clipped, masked); kept by
    // the back end, dropped with every new image.
    std::shared_ptr<ISurface> getImageCache() const { return m_imageCache; }
    void setImageCache(std::shared_ptr<ISurface> cache) { m_imageCache = std::move(cache); }
    // Draws the image now, into the renderer's current target: what back ends implement. The
    // draw pass reaches it through onDraw, which records the draw instead while a frame record
    // is open (CFrameRecord).
    virtual void drawImage(const CMatrix2D& worldMatrix, float alpha, int32_t flags) {}
    // A draw the pass left out (hidden under an opaque layer, or off screen): what changed in
    // it is kept for the next draw that happens, which must still re-derive its pixels.
    void skipDraw(int32_t flags) { m_skippedFlags |= flags; }
    // drawImage with the changes of the draws skipped since the last one.
    void drawImageNow(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
    {
        flags |= m_skippedFlags;
        m_skippedFlags = 0;
        drawImage(worldMatrix, alpha, flags);
    }

    // 24-bit RGB; pixels of this colour are transparent in colour-key mode.
    int32_t getColorKey() const { return m_colorKey; }
    void setColorKey(int32_t key);

    // The inverse of the world matrix, for hit testing; valid once a pass computed it.
    const CMatrix2D& getInverseMatrix() const { return m_inverse; }
    bool isInverseValid() const { return m_inverseValid; }

    // Whether the pointer was inside at the last test, and whether a drag runs.
    bool isPointerInside() const { return m_lastInside; }
    bool isDragging() const { return m_dragStartX != -1; }

protected:
    void applyLocalTransform(CMatrix2D& matrix) override;
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) final;

private:
    // Inside the layer's rectangle and, with a threshold, on a pixel at least that opaque.
    bool hitTest(float x, float y);
    void fire(LAYER_EVENT event) const;

    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ISurface> m_mask;
    int32_t m_colorKey = 0;
    int32_t m_skippedFlags = 0;
    int32_t m_clickableThreshold = 0;
    bool m_draggable = false;
    FocusId m_focusId;
    uint64_t m_focusGroup = 0;  // the group's FocusId value; 0: an item of its own
    std::string m_spokenText;
    std::array<LayerHandler, LAYER_EVENT_COUNT> m_handlers;
    CMatrix2D m_inverse;
    std::shared_ptr<ISurface> m_imageCache;
    bool m_inverseValid = false;
    bool m_lastInside = false;
    // The pointer where the drag began (x -1: no drag) and where the layer was then.
    int32_t m_dragStartX = -1, m_dragStartY = -1;
    int32_t m_dragStartLeft = 0, m_dragStartTop = 0;
};

// Makes plain CLayer objects (the software back end's layers).
class CLayerFactory final : public ILayerFactory {
public:
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CLayer>(); }
};

}  // namespace velmora
