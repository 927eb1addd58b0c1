// The interface of everything shown on screen: image layers, containers, text, sliders.
#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/Geometry.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace velmora {

// Layer modes: how an object's pixels combine with what lies below (see BlendKernels.h).
enum LayerMode : int32_t {
    LAYERMODE_NORMAL = 0,
    LAYERMODE_ADD = 1,
    LAYERMODE_MULTIPLY = 2,
    LAYERMODE_COLORKEY = 3,  // chosen by code only, never by a script word
    LAYERMODE_SCREEN = 4,
};

// Change flags kept by display objects between frames.
enum ChangeFlags : int32_t {
    CHANGE_TRANSFORM = 1,  // the world matrix must be recomputed
    CHANGE_CONTENT = 2,    // pixels derived from the image under scale/rotation/clip are stale
    CHANGE_COLORKEY = 4,   // the alpha derived from the colour key is stale
};

// Position (left, top) is the object's origin in its parent's coordinates; right and bottom
// are inclusive edges and 0 for objects without a size of their own. Scales are 16.16 fixed
// point (65536 = 100 %), rotation is in degrees, alpha 0..255.
class IDisplayObject : public IRect {
public:
    ~IDisplayObject() override = default;

    // A new object of the same concrete class; with `withValues` a copy of all display state.
    virtual std::shared_ptr<IDisplayObject> clone(bool withValues) const = 0;
    // The two passes of a frame over this subtree, given the parent's world matrix and its
    // effective alpha (0..255; the root gets the screen matrix and 255).
    virtual void update(const CMatrix2D& parentMatrix, float parentAlpha) = 0;
    virtual void draw(const CMatrix2D& parentMatrix, float parentAlpha) = 0;

    virtual int32_t getAlpha() const = 0;
    virtual int32_t getAnchorX() const = 0;
    virtual int32_t getAnchorY() const = 0;
    virtual int32_t getXScale() const = 0;
    virtual int32_t getYScale() const = 0;
    virtual int32_t getRotate() const = 0;
    virtual bool getReverseX() const = 0;
    virtual bool getReverseY() const = 0;
    virtual const CRect& getClip() const = 0;
    virtual int32_t getLayerMode() const = 0;
    virtual bool getVisible() const = 0;
    // The change flags while the object would be drawn (positive scales, alpha above 0,
    // visible), else 0.
    virtual int32_t getRenderFlags() const = 0;

    virtual void setLeft(int32_t v) = 0;
    virtual void setTop(int32_t v) = 0;
    virtual void setAlpha(int32_t v) = 0;
    virtual void setAnchorX(int32_t v) = 0;
    virtual void setAnchorY(int32_t v) = 0;
    virtual void setXScale(int32_t v) = 0;
    virtual void setYScale(int32_t v) = 0;
    virtual void setRotate(int32_t v) = 0;
    virtual void setReverseX(bool v) = 0;
    virtual void setReverseY(bool v) = 0;
    virtual void setClip(const CRect& v) = 0;
    virtual void setLayerMode(int32_t v) = 0;
    virtual void setVisible(bool v) = 0;
};

// Script percent to 16.16 without losing the exact 100 % = 65536 (C integer division):
// 150 gives 98304, -50 gives -32768, 1 gives 655. Beyond what 16.16 holds (about ±32767 times)
// the scale stays at the largest it can be.
inline int32_t PercentToScale(int32_t percent)
{
    const int64_t scale = static_cast<int64_t>(percent / 100) * 65536 + (percent % 100) * 65536 / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(scale, INT32_MIN, INT32_MAX));
}

}  // namespace velmora
