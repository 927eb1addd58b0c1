// Display objects: world transforms, change tracking, the two passes, alpha and cloning.
#include "GRAPHICS/CDisplayObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velmora {
namespace {

// Records what each pass hands to the hooks and passes it on to children, as containers do.
class Probe : public CDisplayObject {
public:
    // One call of a hook, with the matrix held by value so that later frames cannot alter what was
    // recorded.
    struct Call {
        CMatrix2D world;
        float alpha;
        int32_t flags;
    };
    // A pass that skips the object adds no entry, so an empty list proves that the hook did not
    // run.
    std::vector<Call> updates;
    std::vector<Call> draws;
    std::vector<std::shared_ptr<Probe>> children;

    using CDisplayObject::getChangeFlags;

    // The child starts with default state, and the test shares ownership of it with the parent's
    // list.
    std::shared_ptr<Probe> add()
    {
        children.push_back(std::make_shared<Probe>());
        return children.back();
    }
    // Runs the passes in the order the tests rely on, update before draw, with the same screen
    // matrix and alpha for both.
    void frame(const CMatrix2D& screen = CMatrix2D(), float alpha = 255.0f)
    {
        update(screen, alpha);
        draw(screen, alpha);
    }

protected:
    // Children get this object's world matrix and alpha as their parent's values. The flags are
    // not handed down: a child has to notice a parent's change from the matrix it is given.
    void onUpdate(const CMatrix2D& world, float alpha, int32_t flags) override
    {
        updates.push_back({world, alpha, flags});
        for (auto& child : children)
            child->update(world, alpha);
    }
    void onDraw(const CMatrix2D& world, float alpha, int32_t flags) override
    {
        draws.push_back({world, alpha, flags});
        for (auto& child : children)
            child->draw(world, alpha);
    }
};

// The remainder keeps the sign of the angle, as % does in C++: 450 becomes 90, but -450 becomes
// -90 and not 270.
TEST(DisplayObject, RotationIsKeptAsTheCRemainder)
{
    const int cases[][2] = {{450, 90}, {-30, -30}, {360, 0}, {-450, -90}, {720, 0}, {359, 359}};
    for (const auto& c : cases) {
        CDisplayObject o;
        o.setRotate(c[0]);
        EXPECT_EQ(o.getRotate(), c[1]) << c[0];
    }
}

TEST(DisplayObject, PercentConvertsToExactFixedPoint)
{
    // A scale of 65536 stands for 100 %. One percent would be 655.36, and the fraction is dropped.
    const int cases[][2] = {{100, 65536}, {1, 655}, {150, 98304}, {-50, -32768}, {0, 0}, {250, 163840}};
    for (const auto& c : cases)
        EXPECT_EQ(PercentToScale(c[0]), c[1]) << c[0];
}

TEST(DisplayObject, WorldTransformAppliesAnchorRotationScaleAndMirrorInOrder)
{
    // A point (px, py) in the object's own pixels must land on (ex, ey) on the screen. For the 90
    // degree row, (6, 5) is (1, 0) from the anchor, turns to (0, 1), and with the anchor (5, 5)
    // and the position (10, 20) added ends at (15, 26).
    struct Case {
        const char* what;
        std::function<void(CDisplayObject&)> setup;
        float px, py, ex, ey;
    };
    // Every object sits at (10, 20) with its anchor at its own pixel (5, 5).
    const Case cases[] = {
        {"position", [](CDisplayObject&) {}, 3, 4, 13, 24},
        {"anchor alone changes nothing", [](CDisplayObject&) {}, 6, 5, 16, 25},
        {"rotate 90 about the anchor", [](CDisplayObject& o) { o.setRotate(90); }, 6, 5, 15, 26},
        {"anchor pixel stays put", [](CDisplayObject& o) { o.setRotate(37); }, 5, 5, 15, 25},
        {"rotate -90", [](CDisplayObject& o) { o.setRotate(-90); }, 6, 5, 15, 24},
        {"rotate 180", [](CDisplayObject& o) { o.setRotate(180); }, 6, 7, 14, 23},
        {"xscale 200 %", [](CDisplayObject& o) { o.setXScale(PercentToScale(200)); }, 6, 6, 17, 26},
        {"yscale 50 %", [](CDisplayObject& o) { o.setYScale(PercentToScale(50)); }, 7, 7, 17, 26},
        {"reversex", [](CDisplayObject& o) { o.setReverseX(true); }, 6, 6, 14, 26},
        {"reversey", [](CDisplayObject& o) { o.setReverseY(true); }, 6, 6, 16, 24},
        {"mirror before rotation",
         [](CDisplayObject& o) {
             // The mirror applies first although it is set last: (1, 0) becomes (-1, 0), then
             // turns to (0, -1), giving (15, 24). Turning first would give (15, 26).
             o.setRotate(90);
             o.setReverseX(true);
         },
         6, 5, 15, 24},
        {"scale before rotation",
         [](CDisplayObject& o) {
             // Scaling first stretches (1, 0) to (3, 0), which turns to (0, 3) and lands on (15,
             // 28). Scaling x after the turn would leave (0, 1) as it is.
             o.setRotate(90);
             o.setXScale(PercentToScale(300));
         },
         6, 5, 15, 28},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe o;
        o.setLeft(10);
        o.setTop(20);
        o.setAnchorX(5);
        o.setAnchorY(5);
        c.setup(o);
        // The world matrix read below is worked out by the passes, not by the setters, so a frame
        // has to run first.
        o.frame();
        float x, y;
        o.getWorldMatrix().transformPoint(c.px, c.py, x, y);
        EXPECT_NEAR(x, c.ex, 1e-4);
        EXPECT_NEAR(y, c.ey, 1e-4);
    }
}

TEST(DisplayObject, ChildTransformsComposeWithEveryAncestorAndTheScreen)
{
    Probe root;
    root.setLeft(100);
    root.setXScale(PercentToScale(200));
    root.setYScale(PercentToScale(200));
    auto child = root.add();
    // The child's anchor stays at (0, 0), so it turns about its own origin before its offset of 10
    // is added. The root's scale then doubles that offset as well.
    child->setLeft(10);
    child->setRotate(90);
    CMatrix2D screen;
    screen.translate(7, 3);
    root.frame(screen);
    float x, y;
    child->getWorldMatrix().transformPoint(1, 0, x, y);
    // child: (1, 0) -> rotated (0, 1) -> (10, 1); root: x2 and +100; screen: +(7, 3).
    EXPECT_NEAR(x, 127, 1e-4);
    EXPECT_NEAR(y, 5, 1e-4);
}

// Changes that alter the object's shape or its clip mark the content as well as, or instead of,
// the transform. Alpha and a switch to add mode mark nothing; a switch to the colour key mode has
// a flag of its own.
TEST(DisplayObject, SettersMarkWhatTheyChangeAndNothingForTheStoredValue)
{
    struct Case {
        const char* what;
        std::function<void(CDisplayObject&)> change;
        int32_t flags;
    };
    // The 1 x 1 clip at the origin must count as different from the default CRect(). The rows from
    // "same rotation" on store a value equal to the one held, a rotation of 360 being reduced to 0
    // before it is compared.
    const Case cases[] = {
        {"left", [](CDisplayObject& o) { o.setLeft(1); }, CHANGE_TRANSFORM},
        {"top", [](CDisplayObject& o) { o.setTop(1); }, CHANGE_TRANSFORM},
        {"anchorx", [](CDisplayObject& o) { o.setAnchorX(1); }, CHANGE_TRANSFORM},
        {"anchory", [](CDisplayObject& o) { o.setAnchorY(1); }, CHANGE_TRANSFORM},
        {"xscale", [](CDisplayObject& o) { o.setXScale(1000); }, CHANGE_TRANSFORM | CHANGE_CONTENT},
        {"yscale", [](CDisplayObject& o) { o.setYScale(1000); }, CHANGE_TRANSFORM | CHANGE_CONTENT},
        {"rotate", [](CDisplayObject& o) { o.setRotate(5); }, CHANGE_TRANSFORM | CHANGE_CONTENT},
        {"reversex", [](CDisplayObject& o) { o.setReverseX(true); }, CHANGE_TRANSFORM | CHANGE_CONTENT},
        {"reversey", [](CDisplayObject& o) { o.setReverseY(true); }, CHANGE_TRANSFORM | CHANGE_CONTENT},
        {"clip", [](CDisplayObject& o) { o.setClip(CRect(1, 2, 3, 4, true)); }, CHANGE_CONTENT},
        {"1 x 1 clip at the origin", [](CDisplayObject& o) { o.setClip(CRect(0, 0, 1, 1, true)); },
         CHANGE_CONTENT},
        {"colour key mode", [](CDisplayObject& o) { o.setLayerMode(LAYERMODE_COLORKEY); }, CHANGE_COLORKEY},
        {"add mode", [](CDisplayObject& o) { o.setLayerMode(LAYERMODE_ADD); }, 0},
        {"alpha", [](CDisplayObject& o) { o.setAlpha(100); }, 0},
        {"visible", [](CDisplayObject& o) { o.setVisible(true); }, 0},
        {"same rotation modulo 360", [](CDisplayObject& o) { o.setRotate(360); }, 0},
        {"same scale", [](CDisplayObject& o) { o.setXScale(65536); }, 0},
        {"same clip", [](CDisplayObject& o) { o.setClip(CRect()); }, 0},
        {"same left", [](CDisplayObject& o) { o.setLeft(0); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Probe o;
        // A new object starts with flags set; one frame clears them, so whatever is seen after the
        // change comes from the setter alone.
        o.frame();
        ASSERT_EQ(o.getChangeFlags(), 0);
        c.change(o);
        // The two getters agree here because the object is visible, opaque and not collapsed;
        // otherwise getRenderFlags gives 0 whatever is stored.
        EXPECT_EQ(o.getChangeFlags(), c.flags);
        EXPECT_EQ(o.getRenderFlags(), c.flags);
    }
}

TEST(DisplayObject, NewObjectsStartChangedAndAFrameSettlesThem)
{
    Probe o;
    EXPECT_EQ(o.getRenderFlags(), CHANGE_TRANSFORM | CHANGE_CONTENT);
    // The update pass clears the transform flag from the stored ones, yet the draw below must
    // still be told of it.
    o.update(CMatrix2D(), 255);
    EXPECT_EQ(o.getChangeFlags(), CHANGE_CONTENT);  // the update pass keeps the content flag
    o.draw(CMatrix2D(), 255);
    EXPECT_EQ(o.getChangeFlags(), 0);
    ASSERT_EQ(o.draws.size(), 1u);
    // The update pass computed the world matrix, but the draw pass is the first to place it.
    EXPECT_EQ(o.draws[0].flags, CHANGE_TRANSFORM | CHANGE_CONTENT);
    o.frame();
    EXPECT_EQ(o.draws.back().flags, 0);
}

// What a draw is told has changed, it consumes: a back end that derives pixels from a flag
// (a texture upload, a keyed copy) must not see it again on the next frame, or it would redo
// that work every frame; an object that is not drawn keeps the flag for its first real draw.
TEST(DisplayObject, TheDrawPassConsumesContentAndColourKeyChangesOnce)
{
    struct Case {
        const char* name;
        std::function<void(CDisplayObject&)> change;
        int32_t flags;
    };
    const Case cases[] = {
        {"colour key mode", [](CDisplayObject& o) { o.setLayerMode(LAYERMODE_COLORKEY); }, CHANGE_COLORKEY},
        {"clip", [](CDisplayObject& o) { o.setClip(CRect(1, 2, 3, 4, true)); }, CHANGE_CONTENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe o;
        o.frame();
        c.change(o);
        // With alpha 0 the frame still updates the object but does not draw it, so the flag has to
        // wait.
        o.setAlpha(0);
        o.frame();
        // This 0 comes from the alpha, not from the flag having been used up: the draw two steps
        // on still receives it.
        EXPECT_EQ(o.getRenderFlags(), 0);
        o.setAlpha(255);
        o.frame();
        // The mask leaves the transform bit out of the comparison; just the two kinds of change
        // that wait for a draw matter here.
        EXPECT_EQ(o.draws.back().flags & (CHANGE_CONTENT | CHANGE_COLORKEY), c.flags) << "kept while undrawn";
        o.frame();
        EXPECT_EQ(o.draws.back().flags, 0);
        EXPECT_EQ(o.getChangeFlags(), 0);
    }
}

// Moves happen between frames (tweens, tags); the update pass recomputes the world matrix,
// and the draw pass must still be told, or cached placements would stay where they were.
TEST(DisplayObject, AMoveSeenByTheUpdatePassReachesTheDrawPass)
{
    Probe root;
    auto child = root.add();
    // Settles the flags that new objects start with, so the next draw reports the move alone.
    root.frame();
    root.setLeft(50);
    root.frame();
    EXPECT_EQ(root.draws.back().flags, CHANGE_TRANSFORM);
    EXPECT_EQ(child->draws.back().flags, CHANGE_TRANSFORM) << "moved with its parent";
    // Several updates before a draw: the draw still learns of the change.
    root.setTop(5);
    root.update(CMatrix2D(), 255);
    // The second update gets the same matrix as the first and finds nothing new. The change must
    // therefore be remembered until a draw has seen it, not worked out from the last update.
    root.update(CMatrix2D(), 255);
    root.draw(CMatrix2D(), 255);
    EXPECT_EQ(root.draws.back().flags, CHANGE_TRANSFORM);
    root.frame();
    EXPECT_EQ(root.draws.back().flags, 0);
    EXPECT_EQ(child->draws.back().flags, 0);
}

// A parent's shift leaves the child's shape alone, while a parent's rotation changes how the
// child's pixels look, so the child is told that its content changed too.
TEST(DisplayObject, ParentTranslationMarksOnlyTransformButRotationAlsoContent)
{
    Probe root;
    auto child = root.add();
    root.frame();
    root.setLeft(50);
    root.update(CMatrix2D(), 255);
    EXPECT_EQ(child->updates.back().flags, CHANGE_TRANSFORM);
    EXPECT_EQ(child->getChangeFlags(), 0) << "parent-caused bits are not stored";
    root.draw(CMatrix2D(), 255);

    root.setRotate(30);
    root.update(CMatrix2D(), 255);
    EXPECT_EQ(child->updates.back().flags, CHANGE_TRANSFORM | CHANGE_CONTENT);
    // The child was told of both changes in the call, but its own flags stay empty because none of
    // its own properties changed.
    EXPECT_EQ(child->getChangeFlags(), 0);

    // The screen matrix counts as the root's parent.
    CMatrix2D screen;
    screen.scale(2, 2);
    root.update(screen, 255);
    EXPECT_EQ(root.updates.back().flags, CHANGE_TRANSFORM | CHANGE_CONTENT);
}

// With 200 from outside, the root has 128 x 200 / 255 = 100.39 and the child 100.39 x 128 / 255 =
// 50.39. Rounding to whole numbers at each level would show up in the comparison. The grandchild
// has the default 255 and passes the value on unchanged.
TEST(DisplayObject, AlphaMultipliesDownTheTreeWithoutRounding)
{
    Probe root;
    root.setAlpha(128);
    auto child = root.add();
    child->setAlpha(128);
    auto grandchild = child->add();
    root.frame(CMatrix2D(), 200.0f);
    EXPECT_FLOAT_EQ(root.draws.back().alpha, 128.0f * 200.0f / 255.0f);
    EXPECT_FLOAT_EQ(child->draws.back().alpha, 128.0f * (128.0f * 200.0f / 255.0f) / 255.0f);
    EXPECT_FLOAT_EQ(grandchild->draws.back().alpha, child->draws.back().alpha);
}

TEST(DisplayObject, HiddenOrCollapsedObjectsSkipTheirSubtreeInBothPasses)
{
    // A negative scale counts as collapsed, just like 0; it does not mirror the image, which is
    // what setReverseX and setReverseY are for.
    const std::function<void(CDisplayObject&)> hides[] = {
        [](CDisplayObject& o) { o.setVisible(false); },
        [](CDisplayObject& o) { o.setXScale(0); },
        [](CDisplayObject& o) { o.setYScale(-65536); },
    };
    for (const auto& hide : hides) {
        Probe root;
        auto child = root.add();
        hide(root);
        // A new object has changes pending, but one that cannot be shown reports none.
        EXPECT_EQ(root.getRenderFlags(), 0);
        root.frame();
        EXPECT_TRUE(root.updates.empty());
        EXPECT_TRUE(root.draws.empty());
        // The child itself is visible. It is skipped because only the parent's hooks call it, and
        // these never run.
        EXPECT_TRUE(child->updates.empty());
        EXPECT_TRUE(child->draws.empty());
    }
}

// Alpha 0 differs from hiding: the update pass still walks the subtree, and only drawing stops.
TEST(DisplayObject, ZeroAlphaSkipsOnlyTheDrawPassAndKeepsTheContentFlag)
{
    Probe root;
    root.setAlpha(0);
    auto child = root.add();
    EXPECT_EQ(root.getRenderFlags(), 0);
    root.frame();
    EXPECT_EQ(root.updates.size(), 1u);
    EXPECT_EQ(child->updates.size(), 1u) << "input still reaches the subtree";
    EXPECT_TRUE(root.draws.empty());
    EXPECT_TRUE(child->draws.empty());
    // The update has cleared the transform flag, while the content flag stays until a draw
    // consumes it.
    EXPECT_EQ(root.getChangeFlags(), CHANGE_CONTENT);
    root.setAlpha(255);
    root.frame();
    EXPECT_EQ(root.draws.back().flags, CHANGE_TRANSFORM | CHANGE_CONTENT) << "never drawn where it is";
    EXPECT_EQ(root.getChangeFlags(), 0);
}

TEST(DisplayObject, CloneCopiesAllStateOrNothing)
{
    // Each property gets a value other than its default, and the numbers differ from one another,
    // so a property left out or swapped with another would show in the copy.
    CDisplayObject o;
    o.setLeft(3);
    o.setTop(4);
    o.setAlpha(90);
    o.setAnchorX(5);
    o.setAnchorY(6);
    o.setXScale(1000);
    o.setYScale(2000);
    o.setRotate(45);
    o.setReverseX(true);
    o.setReverseY(true);
    o.setClip(CRect(1, 1, 2, 2, true));
    o.setLayerMode(LAYERMODE_COLORKEY);
    o.setVisible(false);
    o.update(CMatrix2D(), 255);

    auto copy = o.clone(true);
    EXPECT_EQ(copy->getLeft(), 3);
    EXPECT_EQ(copy->getTop(), 4);
    EXPECT_EQ(copy->getAlpha(), 90);
    EXPECT_EQ(copy->getAnchorX(), 5);
    EXPECT_EQ(copy->getAnchorY(), 6);
    EXPECT_EQ(copy->getXScale(), 1000);
    EXPECT_EQ(copy->getYScale(), 2000);
    EXPECT_EQ(copy->getRotate(), 45);
    EXPECT_TRUE(copy->getReverseX());
    EXPECT_TRUE(copy->getReverseY());
    EXPECT_EQ(copy->getClip(), CRect(1, 1, 2, 2, true));
    EXPECT_EQ(copy->getLayerMode(), LAYERMODE_COLORKEY);
    EXPECT_FALSE(copy->getVisible());
    // A hidden object reports no render flags, so the copy has to be shown before they can be
    // read. It then counts as wholly changed, since it has not been drawn yet.
    copy->setVisible(true);
    EXPECT_EQ(copy->getRenderFlags(), CHANGE_TRANSFORM | CHANGE_CONTENT | CHANGE_COLORKEY);
    EXPECT_FALSE(o.getVisible()) << "the copy is independent";

    // Without its state the clone is like a new object: visible, at 100 %, and free of the colour
    // key flag because the layer mode was not copied either.
    auto fresh = o.clone(false);
    EXPECT_EQ(fresh->getLeft(), 0);
    EXPECT_EQ(fresh->getAlpha(), 255);
    EXPECT_EQ(fresh->getXScale(), 65536);
    EXPECT_TRUE(fresh->getVisible());
    EXPECT_EQ(fresh->getRenderFlags(), CHANGE_TRANSFORM | CHANGE_CONTENT);
}

TEST(DisplayObject, HitTestingMapsPixelCentresIntoTheImage)
{
    // A 20 x 10 image at (100, 50), shown at 200 % and mirrored horizontally about its centre.
    Probe o;
    o.setLeft(100);
    o.setTop(50);
    o.setAnchorX(10);
    o.setAnchorY(5);
    o.setXScale(PercentToScale(200));
    o.setYScale(PercentToScale(200));
    o.setReverseX(true);
    o.frame();
    // The inverse is made in a copy, because invert works in place and the object's own matrix has
    // to stay as it is.
    CMatrix2D inverse = o.getWorldMatrix();
    inverse.invert();
    // The image covers x 90 to 129 and y 45 to 64 on screen. For pixel (90, 45) the centre (90.5,
    // 45.5) is (-19.5, -9.5) from the anchor at (110, 55); halved and mirrored that is (9.75,
    // -4.75), and with the anchor (10, 5) added it is (19.75, 0.25), so image pixel (19, 0). Pixel
    // (100, 44) gives y = -0.25, which has to be rejected before it is cut to 0.
    const struct {
        int sx, sy;
        bool inside;
        int lx, ly;
    } cases[] = {
        {90, 45, true, 19, 0},    // top-left on screen is the image's top-right
        {129, 64, true, 0, 9},    // bottom-right on screen is the image's bottom-left
        {110, 55, true, 9, 5},
        {89, 45, false, 0, 0},    // just outside, left
        {130, 55, false, 0, 0},   // just outside, right
        {100, 44, false, 0, 0},   // a centre above the image truncates to 0 but misses
        {100, 65, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy);
        // The start value -1 is no valid image pixel, so a hit that failed to write its result
        // would be noticed. After a miss the two values are not looked at.
        int32_t lx = -1, ly = -1;
        ASSERT_EQ(HitTestLocal(inverse, c.sx, c.sy, 20, 10, lx, ly), c.inside);
        if (c.inside) {
            EXPECT_EQ(lx, c.lx);
            EXPECT_EQ(ly, c.ly);
        }
    }
}

}  // namespace
}  // namespace velmora
