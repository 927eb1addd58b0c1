// Movie pictures on the OpenGL back end (planes converted by the GPU) against the software back
// end's (converted on the decoder thread), for the colour matrices, ranges and layouts movies
// come in.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "gl/PictureCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

// The game's frame 6 of a 320 x 240 game playing `movie` (letter-boxed: 160 x 88 stretched to
// 320 x 176 between black bands).
test::ProcessResult Shoot(const test::TempDir& game, const test::TempDir& work, const std::string& movie,
                          const std::string& shot, bool software)
{
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    game.Write("main.iet", "[video file=" + movie + "][exit]\n");
    return test::RunProcess(VELMORA_EXECUTABLE,
                            {game.Path(), "-frames", "8", "-log", "3", "-savedir", work / "save", "-shots", "6:" + shot,
                             "-renderer", software ? "software" : "opengl", "-fixedstep", "-headless"},
                            {"XDG_DATA_HOME=" + work.Path()});
}

// Four flat quarters of colours away from the gamut's edges, so a wrong matrix or range shows
// instead of clipping away.
constexpr uint32_t kQuarters[4] = {0xC04040, 0x40A060, 0x3050B0, 0xB0A030};

uint32_t Rgb(CSurface& picture, int32_t x, int32_t y)
{
    const uint8_t* p = picture.getRow(y) + x * 4;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

int Distance(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::abs(static_cast<int>(a >> shift & 255) - static_cast<int>(b >> shift & 255)));
    return most;
}

// Encoded with the matrix and range the file is tagged with, decoded to the colours it was made
// from on both back ends. Tolerance: 4 levels a channel in the flat quarters (both sides round
// the matrix), any difference on at most 3 % of the pixels where quarters meet (swscale's
// and the GPU's filters blend neighbours at slightly different places).
TEST(GlMovie, PlanesConvertedOnTheGpuMatchTheSoftwarePicture)
{
    struct Case {
        const char* name;
        const char* conversion;  // the end of the filter chain: RGB to the stored layout
        std::vector<std::string> encode;
    };
    const std::vector<Case> cases = {
        {"bt601.mp4", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p", {"-c:v", "libx264"}},
        {"bt709.mp4", "scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
         {"-c:v", "libx264", "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}},
        {"full.mp4", "scale=out_color_matrix=bt601:out_range=pc,format=yuvj420p", {"-c:v", "libx264"}},
        {"chroma444.mp4", "scale=out_color_matrix=bt601:out_range=tv,format=yuv444p", {"-c:v", "libx264"}},
        // Layouts the GPU does not take as they are: turned into 4:2:0 planes first.
        {"deep.mkv", "scale=out_color_matrix=bt601:out_range=tv,format=yuv420p10le", {"-c:v", "ffv1"}},
        {"rgb.avi", "format=bgr24", {"-c:v", "rawvideo"}},
    };
    std::string quarters;
    for (int i = 0; i < 4; ++i) {
        char source[80];
        std::snprintf(source, sizeof(source), "color=c=0x%06X:s=80x44:r=10:d=1[q%d];", kQuarters[i], i);
        quarters += source;
    }
    quarters += "[q0][q1]hstack[top];[q2][q3]hstack[bottom];[top][bottom]vstack,";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game, work;
        std::vector<std::string> arguments = {"-v", "error", "-y", "-filter_complex", quarters + c.conversion};
        arguments.insert(arguments.end(), c.encode.begin(), c.encode.end());
        arguments.push_back(game / c.name);
        const test::ProcessResult made = test::RunProcess("/usr/bin/ffmpeg", arguments);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const test::ProcessResult gl = Shoot(game, work, c.name, work / "gl.png", false);
        ASSERT_EQ(gl.exitCode, 0) << gl.err;
        if (gl.err.find("renderer fallback") != std::string::npos)
            GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << gl.err;
        const test::ProcessResult sw = Shoot(game, work, c.name, work / "sw.png", true);
        ASSERT_EQ(sw.exitCode, 0) << sw.err;
        CSurface glPicture, swPicture;
        ASSERT_TRUE(LoadPng(work / "gl.png", glPicture));
        ASSERT_TRUE(LoadPng(work / "sw.png", swPicture));
        EXPECT_TRUE(SamePicture(glPicture, swPicture, 4, 0.03));
        // The quarters' centres in the 320 x 176 box at row 32, and the black bands.
        const int32_t centres[4][2] = {{80, 76}, {240, 76}, {80, 164}, {240, 164}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_LE(Distance(Rgb(glPicture, centres[i][0], centres[i][1]), kQuarters[i]), 6) << "quarter " << i;
            EXPECT_LE(Distance(Rgb(swPicture, centres[i][0], centres[i][1]), kQuarters[i]), 6) << "quarter " << i;
        }
        EXPECT_EQ(Rgb(glPicture, 160, 10), 0u);
        EXPECT_EQ(Rgb(glPicture, 160, 229), 0u);
    }
}

// The window's picture follows the movie, red then blue; frames between two pictures of the
// movie are not composed again.
TEST(GlMovie, TheWindowShowsEachNewPicture)
{
    test::TempDir game, work;
    const test::ProcessResult made = test::RunProcess(
        "/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=30:d=0.5", "-f", "lavfi",
                            "-i", "color=c=blue:s=64x48:r=30:d=0.5", "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0",
                            "-c:v", "libx264", "-pix_fmt", "yuv420p", game / "turn.mp4"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=128\nHEIGHT=96\n");
    game.Write("main.iet", "[video file=turn.mp4][exit]\n");
    const test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE, {game.Path(), "-frames", "50", "-log", "3", "-savedir", work / "save", "-shots",
                             "10:" + work / "a.png" + ",45:" + work / "b.png", "-renderer", "opengl", "-fixedstep",
                             "-windowshots", "-headless"},
        {"XDG_DATA_HOME=" + work.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (run.err.find("renderer fallback") != std::string::npos)
        GTEST_SKIP() << "OpenGL did not start here, the engine drew in software: " << run.err;
    CSurface first, second;
    ASSERT_TRUE(LoadPng(work / "a.png", first));
    ASSERT_TRUE(LoadPng(work / "b.png", second));
    EXPECT_LE(Distance(Rgb(first, 64, 48), 0xFE0000), 8);
    EXPECT_LE(Distance(Rgb(second, 64, 48), 0x0000FE), 8);
    EXPECT_NE(run.err.find("nothing changed, not drawn"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace velmora
