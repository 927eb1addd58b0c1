// 2-D affine transform (2 x 3, single precision) used for every world transform.
#pragma once

namespace velmora {

// A point (x, y) maps to (m00 x + m01 y + tx, m10 x + m11 y + ty). Every operation that
// changes the matrix snaps elements smaller than the float epsilon to exactly 0, so that
// rotations by multiples of 90 degrees give exact axis-aligned matrices.
class CMatrix2D {
public:
    static constexpr float kEpsilon = 1.1920928955078125e-07f;

    CMatrix2D() = default;
    CMatrix2D(float m00, float m01, float tx, float m10, float m11, float ty)
        : m00(m00), m01(m01), tx(tx), m10(m10), m11(m11), ty(ty)
    {
    }
    virtual ~CMatrix2D() = default;
    CMatrix2D(const CMatrix2D&) = default;
    CMatrix2D& operator=(const CMatrix2D&) = default;

    void identity();
    // The operations below post-multiply: the new transform applies before the old one.
    void translate(float a, float b);
    void scale(float a, float b);
    // theta in radians; clockwise on screen, where y points down.
    void rotate(float theta);
    // Leaves a singular matrix (determinant exactly 0) unchanged.
    void invert();

    void transformPoint(float x, float y, float& outX, float& outY) const;
    // All six elements within the epsilon.
    bool equals(const CMatrix2D& other) const;
    // The four linear elements within the epsilon (the translations may differ).
    bool equalsLinear(const CMatrix2D& other) const;
    // False only for an exact identity linear part (pure translation).
    bool hasLinearPart() const;

    float m00 = 1.0f;
    float m01 = 0.0f;
    float tx = 0.0f;
    float m10 = 0.0f;
    float m11 = 1.0f;
    float ty = 0.0f;

private:
    void snap();
};

}  // namespace velmora
