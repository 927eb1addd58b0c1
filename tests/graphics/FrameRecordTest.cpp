// Frame records: which changes make a frame a new picture, and replaying draws in order.
#include "GRAPHICS/CFrameRecord.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Logs its real draws; CLayer::onDraw records instead while a record is open.
class CLoggingLayer final : public CLayer {
public:
    // The log is borrowed, not owned. Whoever builds the layer must keep the vector alive for as
    // long as the layer may draw.
    CLoggingLayer(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
    void drawImage(const CMatrix2D&, float, int32_t) override { m_log->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// Two layers over one shared image, so a change to the image's pixels touches both draws. The
// layers keep the address of `log`, so a Scene must stay where it was built: a copy would share
// the same layers and still fill the first Scene's log.
struct Scene {
    std::vector<std::string> log;
    std::shared_ptr<CSurface> image = std::make_shared<CSurface>();
    std::shared_ptr<CLoggingLayer> a = std::make_shared<CLoggingLayer>("a", &log);
    std::shared_ptr<CLoggingLayer> b = std::make_shared<CLoggingLayer>("b", &log);
    bool swapped = false;

    Scene()
    {
        image->create(4, 4, ISurface::PIXEL_ARGB32);
        image->fill(0xFF102030u);
        a->setSurface(image);
        b->setSurface(image);
        b->setLeft(2);
    }
    // One draw pass into `record`, then the record replayed as a shown frame would be.
    void Record(CFrameRecord& record, bool clear = false)
    {
        // Draws between Begin and End land in the record instead of reaching drawImage, so `log`
        // stays empty until a replay.
        record.Begin(clear);
        const CMatrix2D screen;
        (swapped ? b : a)->draw(screen, 255.0f);
        (swapped ? a : b)->draw(screen, 255.0f);
        record.End();
    }
};

// The first three rows leave the picture as it was, and two of them still touch the scene: a read
// and a setter given its current value (2). The other rows alter one thing apiece, such as the
// horizontal scale going from the default 65536 to 32768.
TEST(FrameRecord, OnlyChangesThatShowMakeANewPicture)
{
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
        bool samePicture;
    } cases[] = {
        {"nothing", [](Scene&) {}, true},
        {"a pixel read", [](Scene& s) { s.image->getPixel(CPoint(1, 1)); }, true},
        {"a value set again", [](Scene& s) { s.b->setLeft(2); }, true},
        {"moved", [](Scene& s) { s.b->setLeft(3); }, false},
        {"scaled", [](Scene& s) { s.a->setXScale(32768); }, false},
        {"fainter", [](Scene& s) { s.a->setAlpha(128); }, false},
        {"hidden", [](Scene& s) { s.a->setVisible(false); }, false},
        {"pixels written in place", [](Scene& s) { s.image->lock(); s.image->unlock(); }, false},
        {"pixels decoded anew", [](Scene& s) { s.image->upload(); }, false},
        {"another image", [](Scene& s) { s.a->setSurface(std::make_shared<CSurface>()); }, false},
        {"clipped", [](Scene& s) { s.a->setClip(CRect(0, 0, 2, 2, true)); }, false},
        {"another mode", [](Scene& s) { s.a->setLayerMode(LAYERMODE_ADD); }, false},
        {"another colour key", [](Scene& s) { s.a->setColorKey(0x00FF00); }, false},
        {"drawn in another order", [](Scene& s) { s.swapped = true; }, false},
    };
    // A new Scene and new records per row keep one change from leaking into the next row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        CFrameRecord shown, next;
        scene.Record(shown);
        // The baseline is treated like a frame that reached the screen: recorded, replayed,
        // versions refreshed. An unchanged scene is then matched against it first, so that a
        // mismatch after the change can be blamed on the change alone.
        shown.Replay(64, 64);
        shown.RefreshVersions();
        scene.Record(next);
        ASSERT_TRUE(next.SamePicture(shown)) << "a frame like the last one";
        c.change(scene);
        scene.Record(next);
        EXPECT_EQ(next.SamePicture(shown), c.samePicture);
    }
}

TEST(FrameRecord, ClearingInvalidatingAndReplaying)
{
    Scene scene;
    CFrameRecord shown, next;
    scene.Record(shown);
    EXPECT_TRUE(scene.log.empty()) << "recording draws nothing";
    shown.Replay(64, 64);
    // Replaying runs the real draws in the order they were recorded, "a" before "b".
    EXPECT_EQ(scene.log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CFrameRecord::Active(), nullptr);

    // The layers are the same as in `shown`, so the clear flag by itself has to make the
    // difference. Recording again without it restores the match, which leaves Invalidate as the
    // sole cause of the next mismatch.
    scene.Record(next, true);
    EXPECT_FALSE(next.SamePicture(shown)) << "a cleared back buffer is another picture";
    scene.Record(next);
    ASSERT_TRUE(next.SamePicture(shown));
    shown.Invalidate();
    EXPECT_FALSE(next.SamePicture(shown)) << "nothing known is on screen";
    // Two records that were never filled do not match either, although they are equally empty.
    EXPECT_FALSE(CFrameRecord().SamePicture(CFrameRecord()));
}

}  // namespace
}  // namespace velmora
