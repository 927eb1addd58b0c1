// The software back end's scaling of the finished frame through the engine executable: whole
// factors that replicate pixels, the changed rows reaching the window, and a game larger than
// the desktop shown shrunk.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

// Every pixel of the 320 x 240 pattern differs from its neighbours (red and green step by
// other amounts along x and y), so a picture that took a wrong source pixel anywhere shows it.
uint32_t PatternPixel(int32_t x, int32_t y)
{
    return static_cast<uint32_t>((x * 37 + y * 11) & 255) << 16 | static_cast<uint32_t>((x * 5 + y * 53) & 255) << 8 |
           static_cast<uint32_t>((x ^ y) * 7 & 255);
}

// The scenario of a ScaleGame unless it gives its own: `image` with a blue 4 x 4 button at
// (100, 52) over it; each click says what it hit.
const char* const kButtonScript = "[lyc id=bg file=picture][lyc id=dot file=dot][lyprop id=dot left=100 top=52][flip]\n"
                                  "[setonclick id=bg handler=debugprint data=bg]\n"
                                  "[setonclick id=dot handler=debugprint data=dot]\n[stop]\n";

// A 320 x 240 game with the picture `image` and the blue 4 x 4 image `dot`.
class ScaleGame {
public:
    ScaleGame(const std::string& windowLines, const PngImage& image, const std::string& script = kButtonScript)
    {
        m_dir.Write("system.ini", "[SYSTEM]\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n" + windowLines);
        m_dir.Write("main.iet", "[&linetag allow=0]\n" + script);
        m_dir.Write("picture.png", WritePng(image));
        PngImage dot;
        dot.width = dot.height = 4;
        dot.colorType = 2;
        for (int row = 0; row < 4; ++row)
            dot.rows.insert(dot.rows.end(), {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255});
        m_dir.Write("dot.png", WritePng(dot));
    }
    const std::string& Folder() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

PngImage Picture(uint32_t (*pixel)(int32_t x, int32_t y))
{
    PngImage image;
    image.width = 320;
    image.height = 240;
    image.colorType = 2;
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            const uint32_t p = pixel(x, y);
            image.rows.insert(image.rows.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                                 static_cast<uint8_t>(p)});
        }
    }
    return image;
}

struct ScaledRun {
    ProcessResult process;
    CSurface shot;  // the window's picture at frame 5
    std::string printed;  // what the clicks hit, comma-separated
};

// Clicks at frames 10, 15, ... at window points (wclick), after the window's picture at frame 5.
void Play(ScaledRun& run, const ScaleGame& game, const std::vector<std::string>& extra,
          const std::vector<std::string>& clicks = {})
{
    TempDir work;
    std::string input;
    int frame = 10;
    for (const std::string& at : clicks) {
        input += std::to_string(frame) + " wclick " + at + "\n";
        frame += 5;
    }
    std::vector<std::string> args{game.Folder(), "-frames", std::to_string(frame), "-log", "2", "-savedir",
                                  work / "save", "-input", work.Write("input.txt", input), "-windowshots",
                                  "-shots", "5:" + work / "w.png", "-renderer", "software"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    CFile file;
    CPng png;
    EXPECT_TRUE(!file.Open(work / "w.png") && !png.load(&run.shot, file)) << run.process.err;
    const std::string mark = "debugprint ";
    for (size_t at = 0; (at = run.process.err.find(mark, at)) != std::string::npos;) {
        at += mark.size();
        const size_t end = run.process.err.find('\n', at);
        run.printed += (run.printed.empty() ? "" : ",") + run.process.err.substr(at, end - at);
    }
}

uint32_t Rgb(CSurface& surface, int32_t x, int32_t y)
{
    return static_cast<uint32_t>(surface.getPixel(CPoint(x, y))) & 0xFFFFFFu;
}

std::string Point(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

// SCALE_MODE=integer: at the largest whole factor k that fits, window pixel (left + k x, top +
// k y) and the k x k block from it show game pixel (x, y) exactly; the bars around are black on
// every side; a click on any pixel of a block reaches that game pixel, one beside it the next.
TEST(WindowScale, WholeFactorsReplicatePixelsBetweenExactBars)
{
    ScaleGame game("SCALE_MODE=integer\n", Picture(PatternPixel));
    struct Case {
        const char* window;
        int32_t width, height, k, left, top;
    } cases[] = {
        {"1000x700", 1000, 700, 2, 180, 110},   // bars on all four sides
        {"960x720", 960, 720, 3, 0, 0},         // fills the window
        {"1279x1000", 1279, 1000, 3, 159, 140}, // odd bands: the right and bottom bars one wider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const int32_t dotX = c.left + c.k * 100, dotY = c.top + c.k * 52;
        std::vector<std::string> clicks{Point(dotX, dotY), Point(dotX + 4 * c.k - 1, dotY + 4 * c.k - 1),
                                        Point(dotX - 1, dotY), Point(dotX + 4 * c.k, dotY + 4 * c.k - 1),
                                        Point(c.left + c.k * 320 - 1, c.top + c.k * 240 - 1)};
        std::string expected = "dot,dot,bg,bg,bg";
        if (c.left > 0) {
            clicks.push_back(Point(c.left - 1, c.height / 2));  // the left bar: nothing
            clicks.push_back(Point(c.left + c.k * 320, c.height / 2));  // the right bar
        }
        ScaledRun run;
        Play(run, game, {"-window", c.window}, clicks);
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.printed, expected);
        ASSERT_EQ(run.shot.getWidth(), c.width);
        ASSERT_EQ(run.shot.getHeight(), c.height);
        int wrong = 0;
        for (int32_t y = 0; y < c.height; ++y) {
            for (int32_t x = 0; x < c.width; ++x) {
                const bool inside = x >= c.left && x < c.left + c.k * 320 && y >= c.top && y < c.top + c.k * 240;
                const int32_t gx = (x - c.left) / c.k, gy = (y - c.top) / c.k;
                const bool onDot = gx >= 100 && gx < 104 && gy >= 52 && gy < 56;
                const uint32_t want = !inside ? 0u : onDot ? 0x0000FFu : PatternPixel(gx, gy);
                if (Rgb(run.shot, x, y) != want && ++wrong <= 3)
                    ADD_FAILURE() << "window pixel " << x << "," << y << ": " << std::hex << Rgb(run.shot, x, y)
                                  << " instead of " << want;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Below 1x no whole factor fits: the picture is the smooth one, byte for byte; a window of the
// game's own size shows the game as it is in either mode.
TEST(WindowScale, WithoutAWholeFactorTheScaleIsTheSmoothOne)
{
    for (const char* window : {"300x200", "320x240"}) {
        SCOPED_TRACE(window);
        ScaleGame integer("SCALE_MODE=integer\n", Picture(PatternPixel));
        ScaleGame smooth("", Picture(PatternPixel));
        ScaledRun a;
        Play(a, integer, {"-window", window});
        ScaledRun b;
        Play(b, smooth, {"-window", window});
        ASSERT_EQ(a.process.exitCode, 0) << a.process.err;
        ASSERT_EQ(a.shot.getWidth(), b.shot.getWidth());
        ASSERT_EQ(a.shot.getHeight(), b.shot.getHeight());
        int differ = 0;
        for (int32_t y = 0; y < a.shot.getHeight(); ++y)
            for (int32_t x = 0; x < a.shot.getWidth(); ++x)
                differ += Rgb(a.shot, x, y) != Rgb(b.shot, x, y);
        EXPECT_EQ(differ, 0);
    }
}

// A word other than smooth and integer is said once and scales smoothly.
TEST(WindowScale, AnUnknownScaleModeIsReported)
{
    ScaleGame game("SCALE_MODE=pixel\n", Picture(PatternPixel));
    ScaledRun run;
    Play(run, game, {"-window", "640x480"});
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_NE(run.process.err.find("system.ini: SCALE_MODE \"pixel\" is neither smooth nor integer; the picture is "
                                   "scaled smoothly\n"),
              std::string::npos)
        << run.process.err;
}

uint32_t Black(int32_t, int32_t) { return 0; }

// The window keeps what earlier frames put there: a frame that moves the button from the top
// to the bottom shows it at the bottom only, its old place black again; the window's own
// surface is what the shot reads.
TEST(WindowScale, EveryRowThatChangedReachesTheWindow)
{
    for (const char* mode : {"SCALE_MODE=smooth", "SCALE_MODE=integer"}) {
        SCOPED_TRACE(mode);
        // Shown at the top in frame 0, moved down in frame 3, the window's picture in frame 5.
        ScaleGame game(std::string(mode) + "\n", Picture(Black),
                       "[lyc id=bg file=picture][lyc id=dot file=dot][lyprop id=dot left=100 top=10][flip]\n"
                       "[wait time=50][lyprop id=dot top=200][flip][stop]\n");
        ScaledRun run;
        Play(run, game, {"-window", "640x480"});
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        ASSERT_EQ(run.shot.getWidth(), 640);
        // Game rows 10..13 at 2x are window rows 20..27, rows 200..203 are 400..407.
        EXPECT_EQ(Rgb(run.shot, 204, 23), 0u) << "the old place";
        EXPECT_EQ(Rgb(run.shot, 204, 403), 0x0000FFu) << "the new place";
    }
}

// Columns 4i + 3 white, the others black: a filter that skips source pixels misses the white.
uint32_t EveryFourthColumn(int32_t x, int32_t) { return x % 4 == 3 ? 0xFFFFFFu : 0u; }

// A game larger than the desktop's usable area opens at the largest size with its aspect that
// fits and is shown shrunk: bilinearly down to half size, below that every window pixel the
// average of the game pixels it covers; a click maps through the same fit.
TEST(WindowScale, AGameLargerThanTheDesktopOpensFittedAndShrunk)
{
    ScaleGame game("", Picture(EveryFourthColumn));
    struct Case {
        const char* desktop;
        int32_t width, height;
        const char* dotClick;  // a window point on the button, then one beside it
        const char* besideClick;
        bool boxes;
    } cases[] = {
        // 4:3 on a wider desktop: its full height. 0.8x, bilinear: columns stay apart.
        {"300x192", 256, 192, "80 42", "84 42", false},
        // Exactly a quarter: every window pixel averages a 4 x 4 box, one white column in four.
        {"80x60", 80, 60, "25 13", "26 13", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktop);
        ScaledRun run;
        Play(run, game, {"-desktop", c.desktop}, {c.dotClick, c.besideClick});
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.printed, "dot,bg");
        ASSERT_EQ(run.shot.getWidth(), c.width);
        ASSERT_EQ(run.shot.getHeight(), c.height);
        int32_t least = 255, most = 0;
        for (int32_t x = 0; x < c.width; ++x) {
            const int32_t green = static_cast<int32_t>(Rgb(run.shot, x, c.height * 3 / 4) >> 8 & 0xFF);
            least = std::min(least, green);
            most = std::max(most, green);
        }
        if (c.boxes) {
            EXPECT_GE(least, 60);  // 255 / 4
            EXPECT_LE(most, 68);
        } else {
            EXPECT_LT(least, 40);
            EXPECT_GT(most, 100);
        }
    }
}

}  // namespace
}  // namespace velmora::test
