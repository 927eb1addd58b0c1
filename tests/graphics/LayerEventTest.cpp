// The image layer's update pass: which layers are tested, and what each pointer change fires.
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/LayerPointer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velmora {
namespace {

// A 10 x 10 layer at (20, 20) that writes each event's letter: c(lick), o(ver), u (rollout),
// i (drag-in), d(rag), x (drag-out).
struct Probe {
    std::shared_ptr<CLayer> layer = std::make_shared<CLayer>();
    std::string events;

    Probe()
    {
        auto image = std::make_shared<CSurface>();
        image->create(10, 10, ISurface::PIXEL_ARGB32);
        image->fill(0xFFFFFFFFu);
        layer->setSurface(image);
        layer->setLeft(20);
        layer->setTop(20);
        // Indexed by event number, so the letters must stand in the order of the LAYER_EVENT
        // values, and a new event needs a letter here too.
        const char letters[] = "couidx";
        // The handlers capture `this`, so a Probe has to stay where it was built: a copy would
        // share the layer, whose handlers would still write to the first object's events.
        for (int e = 0; e < LAYER_EVENT_COUNT; ++e)
            layer->setHandler(static_cast<LAYER_EVENT>(e), [this, c = letters[e]] { events += c; });
    }
    // One pass with the pointer at game pixel (x, y).
    std::string Pass(int32_t x, int32_t y, bool pressed = false, bool held = false)
    {
        events.clear();
        LayerPointer pointer;
        pointer.gameX = x;
        pointer.gameY = y;
        // The float position is the centre of the game pixel, so pixel 20 becomes 20.5.
        pointer.x = static_cast<float>(x) + 0.5f;
        pointer.y = static_cast<float>(y) + 0.5f;
        pointer.pressed = pressed;
        pointer.held = held || pressed;
        // The layer sees the pointer only while this scope lives, so update has to run inside it.
        CLayerPointerScope scope(pointer);
        layer->update(CMatrix2D(), 255.0f);
        return events;
    }
};

TEST(LayerEvent, EnteringClickingAndLeaving)
{
    Probe p;
    // The layer covers pixels 20 to 29 on both axes, so (0, 0) is outside and (29, 29) is its last
    // pixel.
    EXPECT_EQ(p.Pass(0, 0), "");
    EXPECT_EQ(p.Pass(20, 20), "o");
    EXPECT_EQ(p.Pass(29, 29), "") << "still inside: no second rollover";
    EXPECT_EQ(p.Pass(25, 25, true), "c");
    EXPECT_EQ(p.Pass(30, 25), "u") << "the right edge is outside";
    EXPECT_EQ(p.Pass(30, 25, true), "");
}

TEST(LayerEvent, AlphaZeroLayersAnswerButHiddenOrCollapsedOnesDoNot)
{
    // A first pass that is pressed and inside fires the click before the rollover, hence "co" and
    // not "oc".
    struct Case {
        const char* name;
        void (*apply)(CLayer&);
        const char* events;
    } cases[] = {
        {"alpha 0", [](CLayer& l) { l.setAlpha(0); }, "co"},
        {"invisible", [](CLayer& l) { l.setVisible(false); }, ""},
        {"zero scale", [](CLayer& l) { l.setXScale(0); }, ""},
    };
    for (const Case& c : cases) {
        Probe p;
        c.apply(*p.layer);
        EXPECT_EQ(p.Pass(25, 25, true), c.events) << c.name;
    }
}

TEST(LayerEvent, TheThresholdReadsThePixelsAlpha)
{
    Probe p;
    auto image = std::make_shared<CSurface>();
    image->create(10, 10, ISurface::PIXEL_ARGB32);
    image->fill(0x7FFFFFFFu);  // alpha 127
    // Pointer (25, 25) minus the layer's (20, 20) is image pixel (5, 5), the one pixel whose
    // alpha, 128, reaches the threshold.
    reinterpret_cast<uint32_t*>(image->getRow(5))[5] = 0x80FFFFFFu;
    p.layer->setSurface(image);
    p.layer->setClickableThreshold(128);
    EXPECT_EQ(p.Pass(25, 25, true), "co");
    EXPECT_EQ(p.Pass(24, 25, true), "u") << "alpha 127 is below the threshold";
}

TEST(LayerEvent, ADraggableLayerFollowsThePointerAndNeverClicks)
{
    Probe p;
    p.layer->setDraggable(true);
    // The grab is 2 pixels in from the corner on each axis, and that offset is kept: a pointer at
    // (30, 40) puts the layer at (28, 38), and one at (35, 45) puts its left edge at 33.
    EXPECT_EQ(p.Pass(22, 22, true), "oi");
    EXPECT_EQ(p.Pass(30, 40, false, true), "ud") << "moved with the pointer before the test";
    EXPECT_EQ(p.layer->getLeft(), 28);
    EXPECT_EQ(p.layer->getTop(), 38);
    EXPECT_EQ(p.Pass(35, 45, false, false), "ox") << "released: dropped where the pointer is";
    EXPECT_EQ(p.layer->getLeft(), 33);
    EXPECT_EQ(p.Pass(35, 45, false, false), "");
    EXPECT_FALSE(p.layer->isDragging());
}

TEST(LayerEvent, NothingIsTestedOutsideAPassOrWithoutHandlers)
{
    Probe p;
    p.layer->update(CMatrix2D(), 255.0f);
    EXPECT_EQ(p.events, "");
    // Sets the inside flag that the last check expects to survive a pass at (0, 0) with no
    // handlers.
    EXPECT_EQ(p.Pass(25, 25), "o");
    for (int e = 0; e < LAYER_EVENT_COUNT; ++e)
        p.layer->setHandler(static_cast<LAYER_EVENT>(e), nullptr);
    p.Pass(0, 0);
    EXPECT_TRUE(p.layer->isPointerInside()) << "an untested layer keeps its last-inside flag";
}

}  // namespace
}  // namespace velmora
