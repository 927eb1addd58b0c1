// Display-state storage, world-transform composition and change tracking of every display object.
#include "GRAPHICS/CDisplayObject.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CDisplayObject::clone(bool withValues) const
{
    return withValues ? std::make_shared<CDisplayObject>(*this) : std::make_shared<CDisplayObject>();
}

// Reports 0 for an object that cannot show, so 0 means either nothing changed or not drawable.
// Unlike render, this also tests the object's own alpha; neither m_undrawnFlags nor changes of the
// parent matrix are included.
int32_t CDisplayObject::getRenderFlags() const
{
    const bool drawable = m_xScale > 0 && m_yScale > 0 && m_alpha > 0 && m_visible;
    return drawable ? m_flags : 0;
}

void CDisplayObject::update(const CMatrix2D& parentMatrix, float parentAlpha)
{
    render(parentMatrix, parentAlpha, false);
}

void CDisplayObject::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    render(parentMatrix, parentAlpha, true);
}

// The anchor is the fixed point of rotation, scaling and mirroring: the matrix moves to it first
// and back from it last, so the order of these calls matters.
void CDisplayObject::applyLocalTransform(CMatrix2D& matrix)
{
    matrix.translate(static_cast<float>(m_left), static_cast<float>(m_top));
    matrix.translate(static_cast<float>(m_anchorX), static_cast<float>(m_anchorY));
    // Degrees become radians: 90 gives about 1.5708.
    matrix.rotate(static_cast<float>(m_rotate) / 180.0f * 3.1415927f);
    // Scales are 16.16 fixed point: 65536 is 1.0 and 32768 is 0.5.
    matrix.scale(static_cast<float>(m_xScale) / 65536.0f, static_cast<float>(m_yScale) / 65536.0f);
    if (m_reverseX)
        matrix.scale(-1.0f, 1.0f);
    if (m_reverseY)
        matrix.scale(1.0f, -1.0f);
    matrix.translate(static_cast<float>(-m_anchorX), static_cast<float>(-m_anchorY));
}

void CDisplayObject::render(const CMatrix2D& parentMatrix, float parentAlpha, bool drawPass)
{
    // A collapsed or hidden object hides its whole subtree from both passes.
    if (m_xScale <= 0 || m_yScale <= 0 || !m_visible)
        return;

    // What the parent changed is passed down for this pass only; the stored flags keep
    // describing this object's own edits.
    int32_t flags = m_flags | (drawPass ? m_undrawnFlags : 0);
    if (!parentMatrix.equals(m_lastParentMatrix)) {
        flags |= parentMatrix.equalsLinear(m_lastParentMatrix)
                     ? CHANGE_TRANSFORM
                     : (CHANGE_TRANSFORM | CHANGE_CONTENT);
        m_lastParentMatrix = parentMatrix;
    }
    if (flags & CHANGE_TRANSFORM) {
        m_world = parentMatrix;
        applyLocalTransform(m_world);
        m_flags &= ~CHANGE_TRANSFORM;
    }

    const float alpha = static_cast<float>(m_alpha) * parentAlpha / 255.0f;
    if (!drawPass) {
        onUpdate(m_world, alpha, flags);
        m_undrawnFlags |= flags;
    } else if (alpha >= CMatrix2D::kEpsilon) {
        // Invisible objects keep their content flags until they are really drawn; a drawn
        // object has consumed them, or a back end would derive its pixels again every frame.
        onDraw(m_world, alpha, flags);
        m_flags &= ~(CHANGE_CONTENT | CHANGE_COLORKEY);
        m_undrawnFlags = 0;
    }
}

void CDisplayObject::setLeft(int32_t v)
{
    if (v == m_left)
        return;
    m_left = v;
    m_flags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setTop(int32_t v)
{
    if (v == m_top)
        return;
    m_top = v;
    m_flags |= CHANGE_TRANSFORM;
}

// Raises no flag because render works the alpha out afresh in each pass.
void CDisplayObject::setAlpha(int32_t v) { m_alpha = v; }

void CDisplayObject::setAnchorX(int32_t v)
{
    if (v == m_anchorX)
        return;
    m_anchorX = v;
    m_flags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setAnchorY(int32_t v)
{
    if (v == m_anchorY)
        return;
    m_anchorY = v;
    m_flags |= CHANGE_TRANSFORM;
}

void CDisplayObject::setXScale(int32_t v)
{
    if (v == m_xScale)
        return;
    m_xScale = v;
    m_flags |= CHANGE_TRANSFORM | CHANGE_CONTENT;
}

void CDisplayObject::setYScale(int32_t v)
{
    if (v == m_yScale)
        return;
    m_yScale = v;
    m_flags |= CHANGE_TRANSFORM | CHANGE_CONTENT;
}

void CDisplayObject::setRotate(int32_t v)
{
    // The remainder keeps its sign: 450 is stored as 90, but -90 stays -90 and counts as different
    // from 270.
    v %= 360;
    if (v == m_rotate)
        return;
    m_rotate = v;
    m_flags |= CHANGE_TRANSFORM | CHANGE_CONTENT;
}

void CDisplayObject::setReverseX(bool v)
{
    if (v == m_reverseX)
        return;
    m_reverseX = v;
    m_flags |= CHANGE_TRANSFORM | CHANGE_CONTENT;
}

void CDisplayObject::setReverseY(bool v)
{
    if (v == m_reverseY)
        return;
    m_reverseY = v;
    m_flags |= CHANGE_TRANSFORM | CHANGE_CONTENT;
}

void CDisplayObject::setClip(const CRect& v)
{
    // The sizes are compared too: the default "no clip" rectangle has the same edges as a
    // 1 x 1 clip at the origin, which must still take effect.
    if (v == m_clip && v.getWidth() == m_clip.getWidth() && v.getHeight() == m_clip.getHeight())
        return;
    m_clip = v;
    m_flags |= CHANGE_CONTENT;
}

void CDisplayObject::setLayerMode(int32_t v)
{
    if (v == m_layerMode)
        return;
    m_layerMode = v;
    if (v == LAYERMODE_COLORKEY)
        m_flags |= CHANGE_COLORKEY;
}

// Needs no flag: while hidden, render returns before it touches m_lastParentMatrix, so a parent
// change made meanwhile is noticed once the object shows again.
void CDisplayObject::setVisible(bool v) { m_visible = v; }

bool HitTestLocal(const CMatrix2D& inverse, int32_t sx, int32_t sy, int32_t width, int32_t height,
                  int32_t& lx, int32_t& ly)
{
    float fx, fy;
    // Tests the pixel's centre: under an identity matrix sx = 10 becomes 10.5, which truncates to
    // lx = 10.
    inverse.transformPoint(static_cast<float>(sx) + 0.5f, static_cast<float>(sy) + 0.5f, fx, fy);
    if (!(fx >= 0.0f && fy >= 0.0f && fx < static_cast<float>(width) && fy < static_cast<float>(height)))
        return false;  // also rejects NaN
    // The range test must come before these casts, since converting NaN or an out-of-range float
    // to an integer is undefined. A point rejected there leaves lx and ly unwritten.
    lx = static_cast<int32_t>(fx);
    ly = static_cast<int32_t>(fy);
    return lx < width && ly < height;
}

}  // namespace velmora
