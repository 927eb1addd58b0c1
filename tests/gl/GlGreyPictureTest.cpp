// Grey PNGs of every bit depth shown as layer pictures, as a slider's track and knob, and the
// same grey file as a mask, on both back ends.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "graphics/ImageFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A 64 x 16 grey PNG of `depth` bits: four 16-pixel bands of the samples `levels`.
std::string GreyBands(int depth, const uint32_t (&levels)[4])
{
    test::PngImage image;
    image.width = 64;
    image.height = 16;
    image.colorType = 0;
    image.bitDepth = depth;
    std::vector<uint8_t> row(test::PngRowBytes(image), 0);
    for (int x = 0; x < 64; ++x) {
        const uint32_t sample = levels[x / 16];
        if (depth == 16) {
            row[2 * x] = static_cast<uint8_t>(sample >> 8);
            row[2 * x + 1] = static_cast<uint8_t>(sample);
        } else {
            const int bit = x * depth;  // samples fill each byte from its high bits
            row[bit / 8] |= static_cast<uint8_t>(sample << (8 - depth - bit % 8));
        }
    }
    for (int y = 0; y < 16; ++y)
        image.rows.insert(image.rows.end(), row.begin(), row.end());
    return test::WritePng(image);
}

std::string ColourPng(int32_t width, int32_t height, uint32_t pixel)
{
    CSurface surface;
    EXPECT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
    surface.fill(pixel);
    std::string png;
    EXPECT_FALSE(CPng().saveSimple(surface, png, -1));
    return png;
}

// The grey images' depths, their samples and the 8-bit greys they show, band by band.
struct Depth {
    int bits;
    uint32_t samples[4];
    uint32_t greys[4];
} const kDepths[] = {
    {1, {0, 1, 0, 1}, {0, 255, 0, 255}},
    {2, {0, 1, 2, 3}, {0, 85, 170, 255}},
    {4, {0, 5, 10, 15}, {0, 85, 170, 255}},
    {8, {0, 85, 170, 255}, {0, 85, 170, 255}},
    {16, {0x0000, 0x5555, 0xAAAA, 0xFFFF}, {0, 85, 170, 255}},
};

// On a blue 320 x 240 screen: grey picture i at (0, 20 i); a red bar masked by the 8-bit grey
// file (loaded after that file was shown as a picture) at (0, 120); a slider at (100, 200)
// with the 8-bit grey track and a knob of grey 170, 8 x 16, at its left end.
void WriteGame(const test::TempDir& game)
{
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    game.Write("blue.png", ColourPng(320, 240, 0xFF0000FFu));
    game.Write("red.png", ColourPng(64, 16, 0xFFFF0000u));
    std::string script = "[&linetag allow=0]\n[var name=f.v data=0]\n[lyc id=0bg file=blue]\n";
    for (size_t i = 0; i < std::size(kDepths); ++i) {
        const std::string name = "grey" + std::to_string(kDepths[i].bits);
        game.Write(name + ".png", GreyBands(kDepths[i].bits, kDepths[i].samples));
        script += "[lyc id=" + std::to_string(i + 1) + name + " file=" + name + "]\n[lyprop id=" +
                  std::to_string(i + 1) + name + " left=0 top=" + std::to_string(20 * i) + "]\n";
    }
    test::PngImage knob;
    knob.width = 8;
    knob.height = 16;
    knob.rows.assign(8 * 16, 170);
    game.Write("knob.png", test::WritePng(knob));
    script += "[lyc id=7masked file=red mask=grey8]\n[lyprop id=7masked left=0 top=120]\n[flip]\n"
              "[slider id=s x=100 y=200 width=64 background_path=grey8 controller_path=knob var_min=0 "
              "var_max=100 var_name=f.v]\n[stop]\n";
    game.Write("main.iet", script);
}

test::ProcessResult Shoot(const test::TempDir& game, const test::TempDir& work, const std::string& shot,
                          bool software)
{
    std::vector<std::string> arguments = {game.Path(), "-frames", "6", "-log", "2", "-savedir", work / "save",
                                          "-shots", "4:" + shot, "-fixedstep", "-headless"};
    if (software)
        arguments.push_back("-fsr");
    return test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + work.Path()});
}

uint32_t Rgb(CSurface& picture, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(picture.getPixel(CPoint(x, y))) & 0xFFFFFFu;
}

uint32_t Grey(uint32_t level) { return level << 16 | level << 8 | level; }

// Every channel of `rgb` within 3 levels of `expected`'s: a masked layer's blend rounds.
::testing::AssertionResult Near(uint32_t rgb, uint32_t expected)
{
    for (int shift : {16, 8, 0}) {
        const int got = static_cast<int>((rgb >> shift) & 0xFFu), want = static_cast<int>((expected >> shift) & 0xFFu);
        if (got - want > 3 || want - got > 3)
            return ::testing::AssertionFailure() << std::hex << rgb << " is not near " << expected;
    }
    return ::testing::AssertionSuccess();
}

// Every grey shows as the grey it is, black included (not the blue under it); the mask still
// reads the file's greys as alpha; and the two back ends agree.
TEST(GlGreyPicture, GreyPicturesShowTheirGreysOnBothBackEndsAndStayGreyForAMask)
{
    test::TempDir game, work;
    WriteGame(game);
    const test::ProcessResult gl = Shoot(game, work, work / "gl.png", false);
    ASSERT_EQ(gl.exitCode, 0) << gl.err;
    const bool glStarted = gl.err.find("renderer fallback") == std::string::npos;
    const test::ProcessResult sw = Shoot(game, work, work / "sw.png", true);
    ASSERT_EQ(sw.exitCode, 0) << sw.err;
    EXPECT_EQ(sw.err, "") << "no warning on the way";

    std::vector<std::string> shots{"sw.png"};
    if (glStarted)
        shots.push_back("gl.png");
    for (const std::string& shot : shots) {
        CSurface picture;
        ASSERT_TRUE(LoadPng(work / shot, picture)) << shot;
        for (size_t i = 0; i < std::size(kDepths); ++i) {
            for (int band = 0; band < 4; ++band)
                EXPECT_EQ(Rgb(picture, 8 + 16 * band, static_cast<int32_t>(20 * i + 8)), Grey(kDepths[i].greys[band]))
                    << shot << ": " << kDepths[i].bits << "-bit grey, band " << band;
        }
        EXPECT_TRUE(Near(Rgb(picture, 8, 128), 0x0000FFu)) << shot << ": grey 0 of the mask lets the blue through";
        EXPECT_TRUE(Near(Rgb(picture, 56, 128), 0xFF0000u)) << shot << ": grey 255 of the mask shows the red";
        EXPECT_EQ(Rgb(picture, 103, 208), Grey(170)) << shot << ": the slider's knob";
        EXPECT_EQ(Rgb(picture, 112, 208), Grey(0)) << shot << ": the slider's track";
        EXPECT_EQ(Rgb(picture, 124, 208), Grey(85)) << shot << ": the slider's track";
    }
    if (!glStarted)
        GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << gl.err;
    CSurface glPicture, swPicture;
    ASSERT_TRUE(LoadPng(work / "gl.png", glPicture));
    ASSERT_TRUE(LoadPng(work / "sw.png", swPicture));
    EXPECT_TRUE(SamePicture(glPicture, swPicture, 2, 0.0));
}

}  // namespace
}  // namespace velmora
