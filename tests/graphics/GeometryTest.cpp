// Rectangles with inclusive edges, and the affine matrix: composition, inversion, snapping.
#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

// Checks rectangle edges and affine matrices against values worked out by hand. Rectangle cases
// mostly go through one helper that reads position, size and far edges together, so an edit that
// leaves them inconsistent fails. Matrix cases push points through the transform and compare
// within a tolerance, or compare entries directly where exact or near-equal values are the point
// of the test.
void ExpectRect(const CRect& r, int left, int top, int width, int height)
{
    EXPECT_EQ(r.getLeft(), left);
    EXPECT_EQ(r.getTop(), top);
    EXPECT_EQ(r.getWidth(), width);
    EXPECT_EQ(r.getHeight(), height);
    EXPECT_EQ(r.getRight(), left + width - 1);
    EXPECT_EQ(r.getBottom(), top + height - 1);
}

TEST(Rect, ConstructsBySizeOrByCornersWithInclusiveEdges)
{
    ExpectRect(CRect(10, 20, 30, 40, true), 10, 20, 30, 40);
    // The flag decides how the third and fourth arguments are read: true for width and height,
    // false for the right and bottom edges. Columns 10 to 39 are 39 - 10 + 1 = 30 wide.
    ExpectRect(CRect(10, 20, 39, 59, false), 10, 20, 30, 40);
    ExpectRect(CRect(5, 5, 5, 5, false), 5, 5, 1, 1);
    // Checked apart from ExpectRect, which for left 0 and width 0 would demand a right edge of -1.
    CRect none;
    EXPECT_EQ(none.getRight(), 0);
    EXPECT_EQ(none.getWidth(), 0);
    EXPECT_EQ(CRect(0, 0, 10, 10, true).area(), 100);
}

TEST(Rect, SettersMoveTheOppositeEdgeOnlyWhenKeepingTheSize)
{
    struct Case {
        void (*edit)(CRect&);
        int left, top, width, height;
    };
    // The start rectangle has right 39 and bottom 59. setLeft(15) keeps the right edge, so the
    // width becomes 39 - 15 + 1 = 25; with true the width stays 30. setBottom(69, true) keeps
    // height 40 and pulls the top to 69 - 40 + 1 = 30.
    const Case cases[] = {
        {[](CRect& r) { r.setLeft(15); }, 15, 20, 25, 40},
        {[](CRect& r) { r.setLeft(15, true); }, 15, 20, 30, 40},
        {[](CRect& r) { r.setTop(30); }, 10, 30, 30, 30},
        {[](CRect& r) { r.setTop(30, true); }, 10, 30, 30, 40},
        {[](CRect& r) { r.setRight(49); }, 10, 20, 40, 40},
        {[](CRect& r) { r.setRight(49, true); }, 20, 20, 30, 40},
        {[](CRect& r) { r.setBottom(49); }, 10, 20, 30, 30},
        {[](CRect& r) { r.setBottom(69, true); }, 10, 30, 30, 40},
        {[](CRect& r) { r.setWidth(5); }, 10, 20, 5, 40},
        {[](CRect& r) { r.setHeight(7); }, 10, 20, 30, 7},
    };
    for (const Case& c : cases) {
        CRect r(10, 20, 30, 40, true);
        c.edit(r);
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        ExpectRect(r, c.left, c.top, c.width, c.height);
    }
}

TEST(Rect, EqualityComparesEdges)
{
    // Top 2 with height 4 ends at row 5, so both forms describe the same edges; height 5 would end
    // at row 6.
    EXPECT_EQ(CRect(1, 2, 3, 4, true), CRect(1, 2, 3, 5, false));
    EXPECT_NE(CRect(1, 2, 3, 4, true), CRect(1, 2, 3, 5, true));
}

void ExpectMaps(const CMatrix2D& m, float x, float y, float ex, float ey)
{
    float ox = 0, oy = 0;
    m.transformPoint(x, y, ox, oy);
    EXPECT_NEAR(ox, ex, 1e-4) << "x of (" << x << ", " << y << ")";
    EXPECT_NEAR(oy, ey, 1e-4) << "y of (" << x << ", " << y << ")";
}

TEST(Matrix, OperationsPostMultiplySoTheLastOneAppliesFirst)
{
    CMatrix2D m;
    m.translate(100, 50);
    m.scale(2, 3);
    ExpectMaps(m, 1, 1, 102, 53);  // scaled first, then moved

    CMatrix2D n;
    n.scale(2, 3);
    n.translate(100, 50);
    // The translation runs first here: (1 + 100) * 2 = 202 and (1 + 50) * 3 = 153.
    ExpectMaps(n, 1, 1, 202, 153);  // moved in scaled units

    CMatrix2D r;
    r.translate(10, 0);
    r.rotate(3.1415927f / 2);
    ExpectMaps(r, 1, 0, 10, 1);  // clockwise on a y-down screen: +x turns into +y
    // The turn takes (0, 1) to (-1, 0), and the move then adds 10 to x.
    ExpectMaps(r, 0, 1, 9, 0);
}

TEST(Matrix, RotationsByRightAnglesSnapToExactZeros)
{
    CMatrix2D m;
    // The float nearest to a quarter turn has a cosine of about -4e-8, so the exact comparisons
    // below pass only if such residues are snapped to zero.
    m.rotate(3.1415927f / 2);
    EXPECT_EQ(m.m00, 0.0f);
    EXPECT_EQ(m.m11, 0.0f);
    EXPECT_EQ(m.m01, -1.0f);
    EXPECT_EQ(m.m10, 1.0f);
    m.rotate(3.1415927f / 2);
    EXPECT_EQ(m.m01, 0.0f);
    EXPECT_EQ(m.m00, -1.0f);
    EXPECT_TRUE(m.hasLinearPart());
}

TEST(Matrix, InverseUndoesAComposedTransform)
{
    CMatrix2D m;
    m.translate(30, -12);
    m.rotate(0.7f);
    // The two scales give a determinant of -0.375, so the matrix mirrors and is still well away
    // from singular.
    m.scale(1.5f, -0.25f);
    m.translate(-4, 9);
    CMatrix2D inverse = m;
    inverse.invert();
    const float points[][2] = {{0, 0}, {1, 0}, {0, 1}, {123.5f, -77.25f}};
    for (const auto& p : points) {
        float x, y, bx, by;
        m.transformPoint(p[0], p[1], x, y);
        inverse.transformPoint(x, y, bx, by);
        EXPECT_NEAR(bx, p[0], 1e-3);
        EXPECT_NEAR(by, p[1], 1e-3);
    }
    CMatrix2D twice = inverse;
    twice.invert();
    EXPECT_NEAR(twice.m00, m.m00, 1e-5);
    EXPECT_NEAR(twice.m01, m.m01, 1e-5);
    EXPECT_NEAR(twice.m10, m.m10, 1e-5);
    EXPECT_NEAR(twice.m11, m.m11, 1e-5);
    // Offsets are in the tens, where float rounding is coarser than in the linear entries, hence
    // the wider tolerance.
    EXPECT_NEAR(twice.tx, m.tx, 1e-3);
    EXPECT_NEAR(twice.ty, m.ty, 1e-3);
}

TEST(Matrix, SingularMatrixIsLeftUnchangedByInvert)
{
    CMatrix2D m;
    m.translate(5, 6);
    // With x scaled by 0 each point lands on x = 5, so no inverse can exist.
    m.scale(0, 2);
    const CMatrix2D before = m;
    m.invert();
    EXPECT_TRUE(m.equals(before));
    EXPECT_EQ(m.tx, 5.0f);
}

TEST(Matrix, ComparisonsUseTheEpsilonAndTellTranslationApart)
{
    CMatrix2D a;
    CMatrix2D b(1, 0, 5e-8f, 0, 1, -5e-8f);
    EXPECT_TRUE(a.equals(b));
    CMatrix2D moved;
    moved.translate(1, 0);
    EXPECT_FALSE(a.equals(moved));
    EXPECT_TRUE(a.equalsLinear(moved));
    // A pure move has an identity linear part and reports false; a scale of 1.01 is enough to
    // report true.
    EXPECT_FALSE(moved.hasLinearPart());
    CMatrix2D scaled;
    scaled.scale(1.01f, 1);
    EXPECT_FALSE(a.equalsLinear(scaled));
    EXPECT_TRUE(scaled.hasLinearPart());
}

}  // namespace
}  // namespace velmora
