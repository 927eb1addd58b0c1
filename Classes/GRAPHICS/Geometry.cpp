// Rectangle edits that keep the inclusive edges and the size consistent.
#include "GRAPHICS/Geometry.h"

namespace velmora {

// Builds and edits rectangles that store both edges and the size on each axis. Each setter writes
// one of those three fields and recomputes one other, leaving the third as the anchor. Sizes are
// not checked: a width of 0 puts the right edge one before the left.
CRect::CRect(int32_t a, int32_t b, int32_t c, int32_t d, bool bySize) : m_left(a), m_top(b)
{
    if (bySize) {
        m_width = c;
        m_height = d;
        m_right = a + c - 1;
        m_bottom = b + d - 1;
    } else {
        m_right = c;
        m_bottom = d;
        m_width = c - a + 1;
        m_height = d - b + 1;
    }
}

void CRect::setLeft(int32_t v, bool keepSize)
{
    m_left = v;
    if (keepSize)
        m_right = v + m_width - 1;
    else
        m_width = m_right - v + 1;
}

void CRect::setTop(int32_t v, bool keepSize)
{
    m_top = v;
    if (keepSize)
        m_bottom = v + m_height - 1;
    else
        m_height = m_bottom - v + 1;
}

// From left 10 and right 19, moving right to 29 gives left 20 and width 10 with keepSize, or left
// 10 and width 20 without.
void CRect::setRight(int32_t v, bool keepSize)
{
    m_right = v;
    if (keepSize)
        m_left = v - m_width + 1;
    else
        m_width = v - m_left + 1;
}

void CRect::setBottom(int32_t v, bool keepSize)
{
    m_bottom = v;
    if (keepSize)
        m_top = v - m_height + 1;
    else
        m_height = v - m_top + 1;
}

void CRect::setWidth(int32_t v)
{
    m_width = v;
    m_right = m_left + v - 1;
}

void CRect::setHeight(int32_t v)
{
    m_height = v;
    m_bottom = m_top + v - 1;
}

bool CRect::operator==(const CRect& other) const
{
    return m_left == other.m_left && m_top == other.m_top && m_right == other.m_right &&
           m_bottom == other.m_bottom;
}

}  // namespace velmora
