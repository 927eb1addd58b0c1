// The display-state base class: properties, world transform, change tracking, the two passes.
#pragma once

#include "GRAPHICS/IDisplayObject.h"

namespace velmora {

// Subclasses override only the hooks: applyLocalTransform (image layers keep an inverse for
// hit testing), onUpdate and onDraw. The copy constructor copies all display state, matrices
// and change flags included, which is what clone(true) hands out.
class CDisplayObject : public virtual IDisplayObject {
public:
    CDisplayObject() = default;
    CDisplayObject(const CDisplayObject&) = default;
    CDisplayObject& operator=(const CDisplayObject&) = default;
    ~CDisplayObject() override = default;

    int32_t getLeft() const override { return m_left; }
    int32_t getTop() const override { return m_top; }
    int32_t getRight() const override { return 0; }
    int32_t getBottom() const override { return 0; }
    int32_t getWidth() const override { return 0; }
    int32_t getHeight() const override { return 0; }

    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;

    int32_t getAlpha() const override { return m_alpha; }
    int32_t getAnchorX() const override { return m_anchorX; }
    int32_t getAnchorY() const override { return m_anchorY; }
    int32_t getXScale() const override { return m_xScale; }
    int32_t getYScale() const override { return m_yScale; }
    int32_t getRotate() const override { return m_rotate; }
    bool getReverseX() const override { return m_reverseX; }
    bool getReverseY() const override { return m_reverseY; }
    const CRect& getClip() const override { return m_clip; }
    int32_t getLayerMode() const override { return m_layerMode; }
    bool getVisible() const override { return m_visible; }
    int32_t getRenderFlags() const override;

    // A setter given the stored value marks nothing.
    void setLeft(int32_t v) override;
    void setTop(int32_t v) override;
    void setAlpha(int32_t v) override;  // not clamped; marks nothing
    void setAnchorX(int32_t v) override;
    void setAnchorY(int32_t v) override;
    void setXScale(int32_t v) override;
    void setYScale(int32_t v) override;
    void setRotate(int32_t v) override;  // kept as the C remainder mod 360: -90 stays -90
    void setReverseX(bool v) override;
    void setReverseY(bool v) override;
    void setClip(const CRect& v) override;
    void setLayerMode(int32_t v) override;
    void setVisible(bool v) override;

    // World matrix of the last pass that recomputed it.
    const CMatrix2D& getWorldMatrix() const { return m_world; }

protected:
    // Multiplies this object's local transform onto `matrix`:
    // M x T(left, top) x T(anchor) x R x S x mirror x T(-anchor).
    virtual void applyLocalTransform(CMatrix2D& matrix);
    // The shared body of update (drawPass false) and draw (drawPass true).
    virtual void render(const CMatrix2D& parentMatrix, float parentAlpha, bool drawPass);
    virtual void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) {}
    virtual void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) {}

    int32_t getChangeFlags() const { return m_flags; }
    void markChanged(int32_t flags) { m_flags |= flags; }
    void clearChanged(int32_t flags) { m_flags &= ~flags; }

private:
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_alpha = 255;
    int32_t m_anchorX = 0;
    int32_t m_anchorY = 0;
    int32_t m_xScale = 65536;
    int32_t m_yScale = 65536;
    int32_t m_rotate = 0;
    bool m_reverseX = false;
    bool m_reverseY = false;
    CRect m_clip;  // width or height 0: the whole image
    int32_t m_layerMode = LAYERMODE_NORMAL;
    bool m_visible = true;
    int32_t m_flags = CHANGE_TRANSFORM | CHANGE_CONTENT;
    CMatrix2D m_world;             // valid while CHANGE_TRANSFORM is clear
    CMatrix2D m_lastParentMatrix;  // what the parent passed in the previous pass
    // Changes an update pass saw that no draw has seen yet: the update recomputes the world
    // matrix, and the draw must still learn that it moved.
    int32_t m_undrawnFlags = 0;
};

// Hit testing with the inverse of an object's world matrix: the screen pixel (sx, sy) is taken
// at its centre and mapped into the object's own pixels, giving (lx, ly) truncated toward
// zero. True when that lands on a width x height image. Centres left of or above the image
// miss, even when they truncate to 0. The image pixel under the point is (lx, ly) plus the
// clip origin.
bool HitTestLocal(const CMatrix2D& inverse, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t& lx, int32_t& ly);

}  // namespace velmora
