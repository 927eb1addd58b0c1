// Affine matrix operations with snapping of near-zero elements.
#include "GRAPHICS/CMatrix2D.h"

#include <cmath>

namespace velmora {

namespace {
// Does the arithmetic of a 2 x 3 affine matrix in place. Operations that compute new elements end
// in snap(), so rounding residue near zero becomes an exact 0. The equality tests allow the same
// epsilon as a tolerance, while hasLinearPart compares exactly.
inline float Snap(float v) { return std::fabs(v) < CMatrix2D::kEpsilon ? 0.0f : v; }
inline bool Near(float a, float b) { return std::fabs(a - b) < CMatrix2D::kEpsilon; }
}  // namespace

void CMatrix2D::snap()
{
    m00 = Snap(m00);
    m01 = Snap(m01);
    tx = Snap(tx);
    m10 = Snap(m10);
    m11 = Snap(m11);
    ty = Snap(ty);
}

void CMatrix2D::identity()
{
    m00 = 1.0f;
    m01 = 0.0f;
    tx = 0.0f;
    m10 = 0.0f;
    m11 = 1.0f;
    ty = 0.0f;
}

void CMatrix2D::translate(float a, float b)
{
    // The offset passes through the linear part first: after scale(2, 2), translate(3, 0) adds 6
    // to tx.
    tx += m00 * a + m01 * b;
    ty += m10 * a + m11 * b;
    snap();
}

void CMatrix2D::scale(float a, float b)
{
    m00 *= a;
    m10 *= a;
    m01 *= b;
    m11 *= b;
    snap();
}

void CMatrix2D::rotate(float theta)
{
    const float c = static_cast<float>(std::cos(static_cast<double>(theta)));
    const float s = static_cast<float>(std::sin(static_cast<double>(theta)));
    // Each old element is needed twice, so the results wait in locals. A quarter turn of the
    // identity gives a cosine of about -4e-8, which snap() clears, leaving m01 = -1 and m10 = 1.
    const float a = m00 * c + m01 * s;
    const float b = m01 * c - m00 * s;
    const float d = m10 * c + m11 * s;
    const float e = m11 * c - m10 * s;
    m00 = a;
    m01 = b;
    m10 = d;
    m11 = e;
    snap();
}

void CMatrix2D::invert()
{
    const float det = m00 * m11 - m01 * m10;
    if (det == 0.0f)
        return;
    const float e = 1.0f / det;
    const float a = m11 * e;
    const float b = -m01 * e;
    const float c = -m10 * e;
    const float d = m00 * e;
    // The translation that undoes the old one: scale 2 with tx 10 gives 0.5 and -5, so 10 maps
    // back to 0.
    const float x = (m01 * ty - m11 * tx) * e;
    const float y = (m10 * tx - m00 * ty) * e;
    m00 = a;
    m01 = b;
    m10 = c;
    m11 = d;
    tx = x;
    ty = y;
    snap();
}

void CMatrix2D::transformPoint(float x, float y, float& outX, float& outY) const
{
    outX = m00 * x + m01 * y + tx;
    outY = m10 * x + m11 * y + ty;
}

bool CMatrix2D::equals(const CMatrix2D& other) const
{
    return equalsLinear(other) && Near(tx, other.tx) && Near(ty, other.ty);
}

bool CMatrix2D::equalsLinear(const CMatrix2D& other) const
{
    return Near(m00, other.m00) && Near(m01, other.m01) && Near(m10, other.m10) &&
           Near(m11, other.m11);
}

bool CMatrix2D::hasLinearPart() const
{
    return !(m00 == 1.0f && m01 == 0.0f && m10 == 0.0f && m11 == 1.0f);
}

}  // namespace velmora
