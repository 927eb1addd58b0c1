// Text in a window being resized, through the engine executable on the hardware back end: a
// drag through many sizes rasterises the page once, at the size it ends on.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace velmora::test {
namespace {

// The glyphs rasterised at window scales over a run, from the close's trace line (-1: none).
long ScaledGlyphsRasterised(const std::string& err)
{
    const size_t at = err.find("the engine thread's CPU ");
    const size_t glyphs = at == std::string::npos ? at : err.find("; ", at);
    return glyphs == std::string::npos ? -1 : std::atol(err.c_str() + glyphs + 2);
}

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size())
        ++count;
    return count;
}

// Thirty sizes one frame after another, from 1048 x 786 up to 1280 x 960, against one resize
// straight to 1280 x 960: the same glyphs rasterised (the characters of the page, each once),
// and each run reports the page sharp once, after the size held.
TEST(WindowText, ADragThroughManySizesRasterisesThePageOnce)
{
    TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\nRESIZABLE=1\n");
    game.Write("main.iet", "[&linetag allow=0][chgmsg id=m][font size=24 width=600 height=400 left=10 top=20]"
                           "Dragging the frame: the quick brown fox jumps over 0123456789.[stop]\n");
    std::string drag;
    for (int i = 0; i < 30; ++i) {
        const int width = 1280 - 8 * (29 - i);
        drag += std::to_string(2 + i) + " resize " + std::to_string(width) + " " + std::to_string(width * 3 / 4) + "\n";
    }
    long glyphs[2] = {0, 0};
    const std::string inputs[2] = {"2 resize 1280 960\n", drag};
    for (int i = 0; i < 2; ++i) {
        TempDir work;
        const ProcessResult run = RunProcess(
            VELMORA_EXECUTABLE,
            {game.Path(), "-frames", "50", "-log", "3", "-savedir", work / "save", "-input",
             work.Write("input.txt", inputs[i]), "-renderer", "opengl", "-fixedstep", "-headless"},
            {"XDG_DATA_HOME=" + work.Path()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Count(run.err, "text sharp at the window's scale"), 1) << run.err;
        glyphs[i] = ScaledGlyphsRasterised(run.err);
    }
    EXPECT_GT(glyphs[0], 20);
    EXPECT_EQ(glyphs[1], glyphs[0]);
}

}  // namespace
}  // namespace velmora::test
