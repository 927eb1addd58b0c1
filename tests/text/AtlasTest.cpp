// Atlas pages: shelf packing, new shelves and pages, requests a page cannot hold.
#include "TEXT/CFontRenderer.h"

#include "GRAPHICS/CSurface.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using CAtlas = CFontRenderer::CAtlas;

TEST(Atlas, PacksShelvesLeftToRightThenDownThenOntoANewPage)
{
    CAtlas atlas(std::make_shared<CSurfaceFactory>(), 512, 512);
    const std::shared_ptr<ISurface> first = atlas.getPage();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getFormat(), ISurface::PIXEL_ARGB32);
    struct Step {
        int32_t width, height, x, y;
    };
    // The widths 100 + 100 + 312 fill the 512 of the first shelf, so the 1x1 area has to open a
    // second one at y = 30, below the tallest area. The 511x400 area raises that shelf to end at
    // 430, and 430 + 82 = 512 still fits.
    const Step steps[] = {
        {100, 30, 0, 0},
        {100, 20, 100, 0},   // same shelf
        {312, 10, 200, 0},   // fills the shelf exactly
        {1, 1, 0, 30},       // the next shelf starts below the tallest area of the first
        {511, 400, 1, 30},
        {1, 82, 0, 430},     // a shelf that ends exactly at the bottom
        {20, 83, 0, 0},      // 430 + 83 > 512: a fresh page
    };
    // Keeps the first area beyond the page change, to show that opening a new page does not move
    // areas already handed out.
    CFontRenderer::CClippedSurface firstArea;
    for (const Step& s : steps) {
        const auto area = atlas.allocate(s.width, s.height);
        ASSERT_FALSE(area.isEmpty());
        EXPECT_EQ(area.getRect(), CRect(s.x, s.y, s.width, s.height, true)) << s.width << "x" << s.height;
        if (firstArea.isEmpty())
            firstArea = area;
    }
    EXPECT_NE(atlas.getPage(), first);
    EXPECT_EQ(firstArea.getSurface(), first) << "earlier glyphs keep their page";
    // The 20 pixel wide area that opened the new page sits at x = 0, so the next one follows at x
    // = 20.
    EXPECT_EQ(atlas.allocate(10, 10).getRect(), CRect(20, 0, 10, 10, true)) << "packing goes on on the new page";
}

TEST(Atlas, AreasStartTransparent)
{
    CAtlas atlas(std::make_shared<CSurfaceFactory>(), 64, 64);
    // The area is as large as the page, so the loops read every pixel of it.
    const auto area = atlas.allocate(64, 64);
    for (int32_t y = 0; y < 64; ++y) {
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(area.getSurface()->getPixel(CPoint(x, y)), 0);
    }
}

TEST(Atlas, OversizedAndPagelessRequestsGetSurfacesOfTheirOwn)
{
    struct Case {
        int32_t pageWidth, pageHeight, width, height;
    };
    // One request is too wide by a single pixel, one is too tall, and two meet pages with no
    // width, one of them 512 high. Each must get a surface of exactly the requested size that is
    // not the atlas page.
    const Case cases[] = {{512, 512, 513, 4}, {512, 512, 4, 600}, {0, 0, 7, 5}, {0, 512, 3, 3}};
    for (const Case& c : cases) {
        CAtlas atlas(std::make_shared<CSurfaceFactory>(), c.pageWidth, c.pageHeight);
        const auto area = atlas.allocate(c.width, c.height);
        ASSERT_FALSE(area.isEmpty());
        EXPECT_EQ(area.getRect(), CRect(0, 0, c.width, c.height, true));
        EXPECT_EQ(area.getSurface()->getWidth(), c.width);
        EXPECT_EQ(area.getSurface()->getHeight(), c.height);
        EXPECT_NE(area.getSurface(), atlas.getPage());
    }
    CAtlas atlas(std::make_shared<CSurfaceFactory>(), 512, 512);
    // A zero or negative size yields an empty area, even though the page has room.
    EXPECT_TRUE(atlas.allocate(0, 5).isEmpty());
    EXPECT_TRUE(atlas.allocate(5, -1).isEmpty());
}

}  // namespace
}  // namespace velmora
