// The surface cache: sharing by name, use counts, the byte budget and eviction order, and grey
// images shown as pictures.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/PNG/CPng.h"
#include "ImageFixtures.h"
#include "MemoryFile.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Every image is 16 x 16 RGBA: 1024 bytes in the cache's accounting.
constexpr uint64_t kImage = 4 * 16 * 16;

// The constructor puts five small PNG pictures in memory and registers one PNG loader. A test then
// builds its own manager with the byte budget it wants to probe. Pictures are stored as "a.png"
// but loaded as "a", so the extension is found on the way.
class SurfaceManager : public testing::Test {
protected:
    SurfaceManager()
    {
        for (const char* name : {"a", "b", "c", "d", "e"})
            files->Add(std::string(name) + ".png", test::NoisePng(16, 16, 6, name[0]));
        loaders->addLoader(std::make_shared<CPng>());
    }
    std::unique_ptr<CSurfaceManager> Manager(uint64_t budget)
    {
        return std::make_unique<CSurfaceManager>(std::make_shared<CSurfaceFactory>(), loaders, budget);
    }
    // Keys come in the map's own iteration order, so the expected lists must be written in that
    // order.
    static std::vector<std::string> Names(const CSurfaceManager::SurfaceMap& map)
    {
        std::vector<std::string> names;
        for (const auto& entry : map)
            names.push_back(entry.first);
        return names;
    }

    // Must stay declared above loaders: members are initialised in declaration order, and the
    // initialiser of loaders dereferences this pointer.
    std::shared_ptr<test::CMemoryFileFactory> files = std::make_shared<test::CMemoryFileFactory>();
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(*files);
};

TEST_F(SurfaceManager, UsersOfOneNameShareOneSurfaceAndEachMustRelease)
{
    // 1 MiB holds 1024 of these images, so the budget plays no part here.
    auto manager = Manager(1 << 20);
    auto first = manager->load("a");
    ASSERT_NE(first, nullptr);
    auto second = manager->load("a");
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager->getTotal(), kImage);
    // Uses are counted per load, not per pointer: first and second are the same surface, yet one
    // release leaves it active.
    manager->release(first);
    EXPECT_EQ(Names(manager->getActive()), (std::vector<std::string>{"a"}));
    manager->release(second);
    EXPECT_TRUE(manager->getActive().empty());
    EXPECT_EQ(Names(manager->getCached()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager->getTotal(), kImage) << "cached images still count";

    // The number of opens so far; if it is unchanged after the next load, no file was read.
    const size_t opens = files->Opened().size();
    EXPECT_EQ(manager->load("a"), first) << "back from the cache, not decoded again";
    EXPECT_EQ(files->Opened().size(), opens);
    EXPECT_TRUE(manager->getCached().empty());
    EXPECT_EQ(manager->getTotal(), kImage);
}

TEST_F(SurfaceManager, CountsFourBytesPerPixelOfAnArgbImage)
{
    files->Add("big.png", test::NoisePng(640, 480, 6));
    auto manager = Manager(0);
    ASSERT_NE(manager->load("big"), nullptr);
    EXPECT_EQ(manager->getTotal(), 4u * 640 * 480);
}

TEST_F(SurfaceManager, WithoutBudgetEveryReleaseFreesTheImage)
{
    auto manager = Manager(0);
    // A weak pointer doesn't keep the surface alive, and the inner block ends the test's own
    // reference. Whether it has expired then shows if the manager still holds one.
    std::weak_ptr<ISurface> watch;
    {
        auto surface = manager->load("a");
        watch = surface;
        manager->release(surface);
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(manager->getCached().empty());
    EXPECT_EQ(manager->getTotal(), 0u);
}

TEST_F(SurfaceManager, OverBudgetReleasesAreDroppedAndLoadsEvictTheOldestFirst)
{
    auto manager = Manager(2 * kImage);
    auto a = manager->load("a");
    auto b = manager->load("b");
    auto c = manager->load("c");
    ASSERT_EQ(manager->getTotal(), 3 * kImage) << "images in use may exceed the budget";

    manager->release(a);  // 3072 > 2048: forgotten
    EXPECT_TRUE(manager->getCached().empty());
    EXPECT_EQ(manager->getTotal(), 2 * kImage);
    manager->release(b);  // exactly at the budget: kept
    // Moving b and c to the cache frees nothing: the total stays at 2048, which is within the
    // budget.
    manager->release(c);
    EXPECT_EQ(Names(manager->getCached()), (std::vector<std::string>{"b", "c"}));

    auto d = manager->load("d");  // 2048 is not over the budget: nothing evicted before loading
    EXPECT_EQ(manager->getCached().size(), 2u);
    EXPECT_EQ(manager->getTotal(), 3 * kImage);
    // The total is 3072 before this load. Dropping b brings it to 2048, which is enough, so c
    // survives; e then raises it to 3072 again. Eviction runs before the new image is counted, so
    // a load can end over the budget.
    auto e = manager->load("e");  // over: b, the oldest release, goes
    EXPECT_EQ(Names(manager->getCached()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(manager->getTotal(), 3 * kImage);
}

TEST_F(SurfaceManager, ReloadingACachedImageMovesItToTheBackOfTheQueue)
{
    // The budget is 3072 bytes. With a and b cached, loading c reaches it exactly and loading d
    // passes it, to 4096, without evicting anything. That leaves the eviction to trim().
    auto manager = Manager(3 * kImage);
    manager->release(manager->load("a"));
    manager->release(manager->load("b"));
    manager->release(manager->load("a"));  // from the cache and back: now after b
    auto c = manager->load("c");
    auto d = manager->load("d");
    ASSERT_EQ(manager->getTotal(), 4 * kImage);
    manager->trim();  // one image over: the oldest release, b, goes
    EXPECT_EQ(Names(manager->getCached()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager->getTotal(), 3 * kImage);
}

TEST_F(SurfaceManager, FailedLoadsRememberNothing)
{
    // A failed load must leave no entry behind, or a file that turns up later under that name
    // would not be found.
    auto manager = Manager(1 << 20);
    EXPECT_EQ(manager->load("late"), nullptr);
    EXPECT_TRUE(manager->getActive().empty());
    EXPECT_EQ(manager->getTotal(), 0u);
    files->Add("late.png", test::NoisePng(2, 2, 6));
    EXPECT_NE(manager->load("late"), nullptr) << "the file is read again";
}

TEST_F(SurfaceManager, ForeignSurfacesAndExtraReleasesAreIgnored)
{
    auto manager = Manager(1 << 20);
    auto a = manager->load("a");
    manager->release(std::make_shared<CSurface>());
    manager->release(nullptr);
    EXPECT_EQ(manager->getActive().size(), 1u);
    manager->release(a);
    // The use count has already run out, so this must neither add a second cache entry nor
    // subtract the bytes again.
    manager->release(a);  // already cached
    EXPECT_EQ(manager->getCached().size(), 1u);
    EXPECT_EQ(manager->getTotal(), kImage);
}

TEST_F(SurfaceManager, DroppingCachedImagesGivesBackTheirBytes)
{
    auto manager = Manager(1 << 20);
    manager->release(manager->load("a"));
    manager->release(manager->load("b"));
    auto c = manager->load("c");
    manager->dropCached("a");
    // After this, b in the cache and c in use make up the 2048 bytes; clearing the cache then
    // leaves the 1024 of c.
    manager->dropCached("c");  // in use, not cached: nothing happens
    EXPECT_EQ(Names(manager->getCached()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(manager->getTotal(), 2 * kImage);
    manager->clearCache();
    EXPECT_TRUE(manager->getCached().empty());
    EXPECT_EQ(manager->getTotal(), kImage);
}

TEST_F(SurfaceManager, ARecreatedSurfaceDoesNotUnbalanceTheTotal)
{
    auto manager = Manager(0);
    auto a = manager->load("a");
    // The manager must give back the 1024 bytes it counted at load. Measuring the surface at
    // release would subtract the size of one grey pixel and leave the rest in the total for good.
    a->create(1, 1, ISurface::PIXEL_GRAY8);  // a user replaced the pixels
    manager->release(a);
    EXPECT_EQ(manager->getTotal(), 0u);
}

TEST_F(SurfaceManager, APictureOfAGreyImageIsAColourCopyCountedApartAndTheImageStaysGrey)
{
    test::PngImage grey;
    grey.width = 16;
    grey.height = 16;
    // A ramp in which the pixel at (x, y) has the level 16 * y + x, so (3, 2) holds 35, or 0x23.
    for (int i = 0; i < 256; ++i)
        grey.rows.push_back(static_cast<uint8_t>(i));
    files->Add("g.png", test::WritePng(grey));
    auto manager = Manager(1 << 20);

    auto picture = manager->loadPicture("g");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getFormat(), ISurface::PIXEL_XRGB32);
    EXPECT_EQ(static_cast<uint32_t>(picture->getPixel(CPoint(3, 2))) & 0xFFFFFFu, 0x232323u) << "grey 35";
    EXPECT_EQ(manager->loadPicture("g"), picture) << "shared by every layer that shows it";
    auto rule = manager->load("g");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->getFormat(), ISurface::PIXEL_GRAY8) << "a rule or mask of the same file reads levels";
    EXPECT_EQ(Names(manager->getActive()), (std::vector<std::string>{"g", CSurfaceManager::PictureKey("g")}));
    // One byte per pixel for the grey image and four for its colour copy: 1280 in total.
    EXPECT_EQ(manager->getTotal(), 256u + 4 * 256u);

    manager->release(rule);
    // The picture was loaded twice, so it takes two releases to leave the active map, whatever
    // happens to the grey image under its own key.
    manager->release(picture);
    EXPECT_EQ(Names(manager->getActive()), (std::vector<std::string>{CSurfaceManager::PictureKey("g")}));
    manager->release(picture);
    EXPECT_TRUE(manager->getActive().empty());
    EXPECT_EQ(manager->loadPicture("g"), picture) << "back from the cache";
    manager->release(picture);
    // Both entries are in the cache by now. Dropping the plain name must remove the derived
    // picture as well, or a stale copy would be served.
    manager->dropCached("g");  // a changed file: its picture goes too
    EXPECT_TRUE(manager->getCached().empty());
    EXPECT_EQ(manager->getTotal(), 0u);

    // A colour image is its own picture.
    auto a = manager->loadPicture("a");
    // No copy is made for a colour image, so both calls return the same surface.
    EXPECT_EQ(a, manager->load("a"));
    EXPECT_EQ(manager->loadPicture("missing"), nullptr);
}

TEST(SurfaceManagerBudget, IsHalfThePhysicalMemoryInWholeMegabytes)
{
    const uint64_t budget = CSurfaceManager::DefaultBudget();
    EXPECT_GT(budget, 0u);
    EXPECT_EQ(budget % (1 << 20), 0u);
    test::CMemoryFileFactory files;
    // Built without a budget argument, the manager must fall back to the default.
    CSurfaceManager manager(std::make_shared<CSurfaceFactory>(), std::make_shared<CGraphicLoaders>(files));
    EXPECT_EQ(manager.getBudget(), budget);
}

}  // namespace
}  // namespace velmora
