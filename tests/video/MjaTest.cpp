// The .mja reader: header checks, frames by the clock, masks, loops, damaged and cut files.
#include "GRAPHICS/CSurface.h"
#include "VIDEO/CMja.h"
#include "graphics/MemoryFile.h"
#include "video/MjaFixtures.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

struct Opened {
    std::unique_ptr<CMja> mja = std::make_unique<CMja>();
    bool failed = true;
};

Opened OpenBytes(const std::string& bytes, bool loop = true)
{
    auto table = std::make_shared<MemoryFiles>();
    table->files["a.mja"] = bytes;
    auto file = std::make_unique<CMemoryFile>(table);
    Opened opened;
    if (file->Open("a.mja"))
        return opened;
    opened.failed = opened.mja->Open(std::make_shared<CSurface>(), std::make_shared<CSurface>(), std::move(file), loop);
    return opened;
}

// The centre pixel of the shown picture as 0xRRGGBB, its alpha in `alpha`.
uint32_t Shown(const CMja& mja, int* alpha = nullptr)
{
    ISurface& surface = *mja.GetSurface();
    const uint8_t* p = surface.getRow(surface.getHeight() / 2) + surface.getWidth() / 2 * 4;
    if (alpha)
        *alpha = surface.getFormat() == ISurface::PIXEL_ARGB32 ? p[3] : -1;
    auto level = [](uint8_t v) { return v > 200 ? 0xFFu : v < 50 ? 0u : 0x80u; };
    return level(p[2]) << 16 | level(p[1]) << 8 | level(p[0]);
}

// Twelve frames cycling red, green, blue.
std::string TwelveFrames(uint32_t rate, bool masks)
{
    std::vector<MjaFrame> frames;
    for (int i = 0; i < 12; ++i)
        frames.push_back({SolidJpeg(16, 16, kMjaColours[i % 3]), masks ? SolidJpeg(16, 16, 20 * i, true) : ""});
    return WriteMja(masks ? 1 : 0, rate, frames);
}

TEST(MjaTest, RejectsWhatIsNoAnimation)
{
    const std::string red = SolidJpeg(16, 16, 0xFF0000);
    const std::string good = RgbMja(10, false);
    std::string rate0 = good, rateAbsurd = good, longFirst = good;
    rate0[4] = rate0[5] = rate0[6] = rate0[7] = 0;
    rateAbsurd[4] = rateAbsurd[5] = rateAbsurd[6] = 0x7F;
    longFirst[9] = '\x7F';  // the first length far past the end
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", std::string("MJA\0\x0A", 5)},
        {"wrong magic", "MJB" + good.substr(3)},
        {"rate 0", rate0},
        {"absurd rate", rateAbsurd},
        {"no frame", good.substr(0, 8)},
        {"first length past the end", longFirst},
        {"first frame not a JPEG", WriteMja(0, 10, {{std::string(300, 'x'), ""}})},
        {"mask missing", WriteMja(1, 10, {{red, ""}}).substr(0, 8 + 4 + red.size())},
        {"colour mask", WriteMja(1, 10, {{red, red}})},
        {"empty mask", WriteMja(1, 10, {{red, ""}})},
        {"empty image", WriteMja(0, 10, {{"", ""}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(OpenBytes(c.bytes).failed);
    }
    EXPECT_FALSE(OpenBytes(good).failed);
}

// Frame n at n / rate seconds from the first update; masks make two blocks a frame.
TEST(MjaTest, FramesFollowTheClockAndMasksBecomeAlpha)
{
    for (bool masks : {false, true}) {
        SCOPED_TRACE(masks ? "masks" : "no masks");
        Opened a = OpenBytes(TwelveFrames(30, masks));
        ASSERT_FALSE(a.failed);
        int alpha = 0;
        EXPECT_EQ(Shown(*a.mja, &alpha), 0xFF0000u);
        EXPECT_EQ(alpha, masks ? 0 : -1);
        EXPECT_EQ(a.mja->Update(5000), CMja::Step::kSame);  // starts the clock at 5000
        EXPECT_EQ(a.mja->Update(5000 + 332), CMja::Step::kNewFrame);
        EXPECT_EQ(a.mja->GetShownFrame(), 9);
        EXPECT_EQ(a.mja->Update(5000 + 334), CMja::Step::kNewFrame);
        EXPECT_EQ(a.mja->GetShownFrame(), 10);
        EXPECT_EQ(a.mja->GetNextBlock(), masks ? 22 : 11);  // frame 10 started at block 20 (10)
        EXPECT_EQ(Shown(*a.mja, &alpha), 0x00FF00u);
        if (masks) {
            EXPECT_NEAR(alpha, 200, 3);
        }
    }
}

// Drawn at 60 frames a second, a 30 fps animation reads each frame once and skips none.
TEST(MjaTest, AskingForTheShownFrameReadsNothing)
{
    Opened a = OpenBytes(TwelveFrames(30, true), false);
    ASSERT_FALSE(a.failed);
    a.mja->Update(0);  // a clock that starts at 0 starts all the same
    int news = 0, sames = 0;
    int64_t last = 0;
    for (int frame = 1; frame < 46; ++frame) {
        const int64_t block = a.mja->GetNextBlock();
        const CMja::Step step = a.mja->Update(static_cast<uint32_t>(frame * 17066 / 1024));
        if (step == CMja::Step::kNewFrame) {
            ++news;
            EXPECT_EQ(a.mja->GetShownFrame(), last + 1);
            last = a.mja->GetShownFrame();
        } else if (step == CMja::Step::kSame) {
            ++sames;
            EXPECT_EQ(a.mja->GetNextBlock(), block);
        }
    }
    EXPECT_EQ(news, 11);
    EXPECT_GE(sames, 11);
}

TEST(MjaTest, EndStopsOnTheLastFrameOrLoops)
{
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop" : "once");
        Opened a = OpenBytes(RgbMja(10, true), loop);
        ASSERT_FALSE(a.failed);
        a.mja->Update(1000);
        EXPECT_EQ(a.mja->Update(1150), CMja::Step::kNewFrame);
        EXPECT_EQ(Shown(*a.mja), 0x00FF00u);
        EXPECT_EQ(a.mja->Update(1250), CMja::Step::kNewFrame);
        EXPECT_EQ(Shown(*a.mja), 0x0000FFu);
        EXPECT_EQ(a.mja->Update(1300), loop ? CMja::Step::kNewFrame : CMja::Step::kStopped);
        EXPECT_EQ(Shown(*a.mja), loop ? 0xFF0000u : 0x0000FFu);
        // A loop counts from its restart; a stopped animation stays as it is.
        EXPECT_EQ(a.mja->Update(1410), loop ? CMja::Step::kNewFrame : CMja::Step::kSame);
        EXPECT_EQ(Shown(*a.mja), loop ? 0x00FF00u : 0x0000FFu);
    }
}

// A frame that does not decode is passed over, once, with the last picture kept; a length
// past the end of the file is the end.
TEST(MjaTest, DamagedFramesAreSkippedAndCutFilesEnd)
{
    const std::string red = SolidJpeg(16, 16, 0xFF0000), blue = SolidJpeg(16, 16, 0x0000FF);
    std::string junk = red;
    junk.replace(junk.size() / 2, 40, std::string(40, '\xFF'));
    Opened a = OpenBytes(WriteMja(0, 10, {{red, ""}, {junk.substr(0, junk.size() / 2), ""}, {blue, ""}}));
    ASSERT_FALSE(a.failed);
    a.mja->Update(0);
    EXPECT_EQ(a.mja->Update(120), CMja::Step::kDamaged);
    EXPECT_EQ(Shown(*a.mja), 0xFF0000u);
    EXPECT_EQ(a.mja->Update(150), CMja::Step::kSame);
    EXPECT_EQ(a.mja->Update(210), CMja::Step::kNewFrame);
    EXPECT_EQ(Shown(*a.mja), 0x0000FFu);
    EXPECT_EQ(a.mja->Update(310), CMja::Step::kNewFrame);  // round again
    EXPECT_EQ(Shown(*a.mja), 0xFF0000u);

    std::string cut = WriteMja(0, 10, {{red, ""}, {blue, ""}, {red, ""}});
    cut.resize(cut.size() - 10);
    Opened b = OpenBytes(cut, false);
    ASSERT_FALSE(b.failed);
    b.mja->Update(0);
    EXPECT_EQ(b.mja->Update(100), CMja::Step::kNewFrame);
    EXPECT_EQ(b.mja->Update(200), CMja::Step::kStopped);
    EXPECT_EQ(Shown(*b.mja), 0x0000FFu);
}

}  // namespace
}  // namespace velmora::test
