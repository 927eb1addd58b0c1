// Leaving out hidden draws: which draws count as hidden, held against the software back end's
// own pixels (a draw called hidden must change none of them).
#include "GRAPHICS/CFrameRecord.h"
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/Occlusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr int32_t kWidth = 64, kHeight = 48;

std::shared_ptr<CSurface> Filled(int32_t width, int32_t height, int32_t format, uint32_t argb)
{
    auto image = std::make_shared<CSurface>();
    image->create(width, height, format);
    image->fill(argb);
    return image;
}

// `m` about the centre of a width x height image placed with its centre at (cx, cy).
CMatrix2D About(float cx, float cy, float degrees, float scale, int32_t width, int32_t height)
{
    CMatrix2D m;
    m.translate(cx, cy);
    m.rotate(degrees * 3.14159265f / 180.0f);
    m.scale(scale, scale);
    m.translate(-width / 2.0f, -height / 2.0f);
    return m;
}

struct Placed {
    CLayer layer;
    CMatrix2D world;
};

std::vector<uint8_t> Draw(const std::vector<const Placed*>& layers)
{
    CSurface target;
    target.create(kWidth, kHeight, ISurface::PIXEL_ARGB32);
    target.clear();
    for (const Placed* p : layers) {
        PreparedImage prepared;
        if (PrepareLayerImage(p->layer, p->world, true, prepared))
            BlendPrepared(target, prepared, LAYERMODE_NORMAL, 255, 0);
    }
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < kHeight; ++y)
        bytes.insert(bytes.end(), target.getRow(y), target.getRow(y) + kWidth * 4);
    return bytes;
}

TEST(Occlusion, AHiddenDrawChangesNoPixel)
{
    struct Cover {
        const char* how;
        int32_t width, height, format;
        CMatrix2D world;
        bool hidesScreen, hidesSquare;  // a full-screen layer under it; an 8 x 8 one at (28, 20)
    } covers[] = {
        {"the screen exactly", kWidth, kHeight, ISurface::PIXEL_XRGB32, CMatrix2D(), true, true},
        {"a column short", kWidth, kHeight, ISurface::PIXEL_XRGB32, CMatrix2D(1, 0, 1, 0, 1, 0), false, true},
        {"a fraction off, a pixel larger", kWidth + 2, kHeight + 2, ISurface::PIXEL_XRGB32,
         CMatrix2D(1, 0, -1.4f, 0, 1, -0.6f), true, true},
        {"a fraction off, two pixels larger", kWidth + 4, kHeight + 4, ISurface::PIXEL_XRGB32,
         CMatrix2D(1, 0, -1.6f, 0, 1, -1.6f), true, true},
        // Blended even where its alpha is 255: the pixel underneath leaves a trace.
        {"an opaque image with alpha", kWidth, kHeight, ISurface::PIXEL_ARGB32, CMatrix2D(), false, false},
        // The corner pixels of its bounds sample outside the image: every row is blended.
        {"scaled up past the edges", 40, 30, ISurface::PIXEL_XRGB32, About(32, 24, 0, 1.7f, 40, 30), false, false},
        // Its bounds start at the second pixel: the first column and row are left alone.
        {"scaled to the screen", 32, 24, ISurface::PIXEL_XRGB32, About(32, 24, 0, 2.0f, 32, 24), false, true},
        {"scaled to a little more than the screen", 30, 22, ISurface::PIXEL_XRGB32,
         CMatrix2D(2.2f, 0, -1.0f, 0, 2.3f, -1.0f), true, true},
        // The corners of its bounds are blended in: every row goes through the blend.
        {"turned a little, larger", 100, 90, ISurface::PIXEL_XRGB32, About(32, 24, 7, 1, 100, 90), false, false},
        {"turned a quarter", kWidth, kHeight, ISurface::PIXEL_XRGB32, About(32, 24, 90, 1, kHeight, kWidth), false,
         false},
        {"beside the square", 10, 10, ISurface::PIXEL_XRGB32, CMatrix2D(1, 0, 34, 0, 1, 20), false, false},
        // Its last column samples the image's edge exactly: too close to call.
        {"mirrored", kWidth, kHeight, ISurface::PIXEL_XRGB32, CMatrix2D(-1, 0, kWidth, 0, 1, 0), false, false},
    };
    for (const Cover& c : covers) {
        SCOPED_TRACE(c.how);
        Placed top;
        top.layer.setSurface(Filled(c.width, c.height, c.format, 0xFF2040C0u));
        top.world = c.world;
        struct Under {
            int32_t width, height;
            CMatrix2D world;
            bool hidden;
        } unders[] = {{kWidth, kHeight, CMatrix2D(), c.hidesScreen},
                      {8, 8, CMatrix2D(1, 0, 28, 0, 1, 20), c.hidesSquare}};
        for (const Under& u : unders) {
            Placed under;
            under.layer.setSurface(Filled(u.width, u.height, ISurface::PIXEL_ARGB32, 0x80FF0000u));
            under.world = u.world;
            const std::vector<bool> hidden =
                FindHiddenDraws({{under.world, u.width, u.height, false}, {top.world, c.width, c.height, c.format == ISurface::PIXEL_XRGB32}},
                                kWidth, kHeight);
            EXPECT_EQ(hidden[0], u.hidden) << u.width << "x" << u.height;
            EXPECT_FALSE(hidden[1]);
            if (hidden[0]) {
                EXPECT_EQ(Draw({&under, &top}), Draw({&top})) << "a pixel of the layer underneath shows";
            }
        }
    }
}

TEST(Occlusion, WhatDoesNotCover)
{
    const CMatrix2D screen;
    const OcclusionDraw full{screen, kWidth, kHeight, false};
    struct Case {
        const char* how;
        std::vector<OcclusionDraw> draws;
        std::vector<bool> hidden;
    } cases[] = {
        {"a translucent layer over it", {full, {screen, kWidth, kHeight, false}}, {false, false}},
        {"an opaque layer under it", {{screen, kWidth, kHeight, true}, full}, {false, false}},
        {"off the screen", {{CMatrix2D(1, 0, kWidth, 0, 1, 0), 10, 10, false}, {CMatrix2D(1, 0, -10, 0, 1, -10), 10, 10, false}},
         {true, true}},
        {"half a pixel onto it", {{CMatrix2D(1, 0, kWidth - 0.5f, 0, 1, 0), 10, 10, false}}, {false}},
        {"turned off the screen", {{About(-20, -20, 45, 1, 10, 10), 10, 10, false}}, {true}},
        {"nothing to draw", {{screen, 0, 0, false}}, {true}},
        {"flattened to a line", {full, {CMatrix2D(1, 0, 0, 0, 0, 0), kWidth, kHeight, true}}, {false, false}},
        {"two opaque layers, each half", {full, {screen, kWidth / 2, kHeight, true},
                                          {CMatrix2D(1, 0, kWidth / 2, 0, 1, 0), kWidth / 2, kHeight, true}},
         {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(FindHiddenDraws(c.draws, kWidth, kHeight), c.hidden);
    }
}

// Logs the flags of its real draws.
class CFlagLayer final : public CLayer {
public:
    void drawImage(const CMatrix2D&, float, int32_t flags) override { draws.push_back(flags); }
    std::vector<int32_t> draws;
};

// A replay leaves out what an opaque layer hides; what changed in a left-out layer reaches its
// next real draw, so its derived pixels are made again then.
TEST(Occlusion, AReplayLeavesOutHiddenLayersAndKeepsTheirChanges)
{
    auto under = std::make_shared<CFlagLayer>();
    auto cover = std::make_shared<CFlagLayer>();
    under->setSurface(Filled(kWidth, kHeight, ISurface::PIXEL_ARGB32, 0x80FF0000u));
    cover->setSurface(Filled(kWidth, kHeight, ISurface::PIXEL_XRGB32, 0xFF000000u));
    auto replay = [&](bool covered, int32_t underFlags, float coverAlpha) {
        CFrameRecord record;
        record.Begin(true);
        record.Add(*under, CMatrix2D(), 255.0f, underFlags);
        if (covered)
            record.Add(*cover, CMatrix2D(), coverAlpha, 0);
        record.End();
        record.Replay(kWidth, kHeight);
        return record.GetHiddenCount();
    };
    EXPECT_EQ(replay(true, CHANGE_CONTENT, 255.0f), 1u);
    EXPECT_TRUE(under->draws.empty());
    EXPECT_EQ(replay(true, CHANGE_TRANSFORM, 255.0f), 1u);
    EXPECT_EQ(replay(true, 0, 254.4f), 0u) << "a cover not quite opaque";
    EXPECT_EQ(under->draws, std::vector<int32_t>{CHANGE_CONTENT | CHANGE_TRANSFORM});
    EXPECT_EQ(replay(false, 0, 255.0f), 0u);
    EXPECT_EQ(under->draws.back(), 0) << "drawn once, the changes are spent";

    // An image with an alpha channel is blended even where it is opaque: it hides nothing.
    cover->setSurface(Filled(kWidth, kHeight, ISurface::PIXEL_ARGB32, 0xFF000000u));
    EXPECT_EQ(replay(true, 0, 255.0f), 0u);
    cover->setSurface(Filled(kWidth, kHeight, ISurface::PIXEL_XRGB32, 0xFF000000u));
    for (auto change : std::vector<std::function<void()>>{[&] { cover->setLayerMode(LAYERMODE_ADD); },
                                                         [&] { cover->setMask(Filled(kWidth, kHeight, ISurface::PIXEL_GRAY8, 0xFF)); },
                                                         [&] { cover->setClip(CRect(-4, 0, kWidth, kHeight, true)); }}) {
        change();
        EXPECT_EQ(replay(true, 0, 255.0f), 0u);
        cover->setLayerMode(LAYERMODE_NORMAL);
        cover->setMask(nullptr);
        cover->setClip(CRect());
    }
}

}  // namespace
}  // namespace velmora
