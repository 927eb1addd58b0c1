// Integer geometry values shared by display objects, surfaces and renderers.
#pragma once

#include <cstdint>

namespace velmora {

class IPoint {
public:
    virtual ~IPoint() = default;
    virtual int32_t getX() const = 0;
    virtual int32_t getY() const = 0;
};

class ISize {
public:
    virtual ~ISize() = default;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
};

// A rectangle whose right and bottom edges are inclusive. Its point is its top-left corner.
class IRect : public IPoint, public ISize {
public:
    virtual int32_t getLeft() const = 0;
    virtual int32_t getTop() const = 0;
    virtual int32_t getRight() const = 0;
    virtual int32_t getBottom() const = 0;

    int32_t getX() const override { return getLeft(); }
    int32_t getY() const override { return getTop(); }
};

class CPoint final : public IPoint {
public:
    CPoint() = default;
    CPoint(int32_t x, int32_t y) : m_x(x), m_y(y) {}

    int32_t getX() const override { return m_x; }
    int32_t getY() const override { return m_y; }
    void setX(int32_t x) { m_x = x; }
    void setY(int32_t y) { m_y = y; }

    bool operator==(const CPoint& other) const { return m_x == other.m_x && m_y == other.m_y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }

private:
    int32_t m_x = 0;
    int32_t m_y = 0;
};

// After any construction from values and after every setter, right == left + width - 1 and
// bottom == top + height - 1. Only the default rectangle has all six fields zero (no clip).
class CRect final : public IRect {
public:
    CRect() = default;
    // bySize: (c, d) is the width and height; otherwise (c, d) is the inclusive bottom-right
    // corner.
    CRect(int32_t a, int32_t b, int32_t c, int32_t d, bool bySize);

    int32_t getLeft() const override { return m_left; }
    int32_t getTop() const override { return m_top; }
    int32_t getRight() const override { return m_right; }
    int32_t getBottom() const override { return m_bottom; }
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    int64_t area() const { return int64_t(m_width) * m_height; }

    // keepSize true moves the opposite edge with this one; the one-argument forms keep the
    // opposite edge and change the size.
    void setLeft(int32_t v, bool keepSize);
    void setLeft(int32_t v) { setLeft(v, false); }
    void setTop(int32_t v, bool keepSize);
    void setTop(int32_t v) { setTop(v, false); }
    void setRight(int32_t v, bool keepSize);
    void setRight(int32_t v) { setRight(v, false); }
    void setBottom(int32_t v, bool keepSize);
    void setBottom(int32_t v) { setBottom(v, false); }
    // Both move the right or bottom edge.
    void setWidth(int32_t v);
    void setHeight(int32_t v);

    // Equal edges; the sizes follow from them.
    bool operator==(const CRect& other) const;
    bool operator!=(const CRect& other) const { return !(*this == other); }

private:
    int32_t m_left = 0;
    int32_t m_top = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_right = 0;
    int32_t m_bottom = 0;
};

}  // namespace velmora
