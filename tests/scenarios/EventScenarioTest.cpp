// Layer events, key bindings and links through the engine executable with scripted input, and
// the game fitted into windows of other sizes: pointer mapping, bars, the kept window size.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

// A game folder with its scripts (UTF-8, 640 x 480) and solid or half-transparent images.
class EventGame {
public:
    explicit EventGame(const std::string& script)
    {
        m_dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
        m_dir.Write("main.iet", "[&linetag allow=0]\n" + script);
    }
    // More [WINDOW] settings after the size.
    EventGame& Window(const std::string& lines)
    {
        m_dir.Write("system.ini",
                    "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n" + lines);
        return *this;
    }
    EventGame& File(const std::string& name, const std::string& text)
    {
        m_dir.Write(name, "[&linetag allow=0]\n" + text);
        return *this;
    }
    // `name`.png, `width` x `height`, every pixel `pixel` (0xAARRGGBB); with `leftHalfClear`
    // the left half is fully transparent.
    EventGame& Image(const std::string& name, int32_t width, int32_t height, uint32_t pixel,
                     bool leftHalfClear = false)
    {
        CSurface surface;
        EXPECT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
        surface.fill(pixel);
        if (leftHalfClear) {
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width / 2; ++x)
                    reinterpret_cast<uint32_t*>(surface.getRow(y))[x] = 0;
        }
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(surface, png, -1));
        m_dir.Write(name + ".png", png);
        return *this;
    }
    const std::string& Folder() const { return m_dir.Path(); }

private:
    TempDir m_dir;
};

// The output of one run: saves, variables, input and shots go into `work`, apart from the game's
// folder. One EventGame can therefore be run twice without the second run meeting the first one's
// saves.
struct EngineRun {
    ProcessResult process;
    TempDir work;

    // How many stderr lines end with `text`.
    int Count(const std::string& text) const
    {
        int count = 0;
        // The newline makes the match end at a line's end, so "a-click" does not count
        // "a-clicked". Stepping by text.size() lands on that newline, past the match just counted.
        // `text` must not be empty, or the step would be 0 and the loop would not end.
        for (size_t at = 0; (at = process.err.find(text + "\n", at)) != std::string::npos; at += text.size())
            ++count;
        return count;
    }
    // Offset of the first such line, for comparing order. A missing line gives npos, the largest
    // size_t, so EXPECT_LT would pass if just the later line were missing; the tests check the
    // counts first.
    size_t Where(const std::string& text) const { return process.err.find(text + "\n"); }
    // The whole file, to be searched for "name=value" and a newline. The newline keeps f.after=1
    // from matching f.after=10; searching for "f.after=" alone asks whether the variable was set
    // at all.
    std::string Vars() { return ReadFileBytes(work / "vars.txt"); }
};

void RunGame(EngineRun& run, const EventGame& game, int frames, const std::string& input,
         const std::vector<std::string>& extra = {})
{
    // The input file is written while this list is built, so it exists before the engine starts.
    std::vector<std::string> args{game.Folder(), "-frames", std::to_string(frames), "-vars", run.work / "vars.txt",
                                  "-log",        "2",     "-savedir", run.work / "save",
                                  "-input",      run.work.Write("input.txt", input)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    // XDG_DATA_HOME points into the work folder, which keeps the run away from the user's own data
    // folder.
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
}

bool LoadPng(const std::string& path, CSurface& surface)
{
    CFile file;
    CPng png;
    // Both calls return true on failure, and load runs only if Open succeeded.
    return !file.Open(path) && !png.load(&surface, file);
}

// The pixel's colour as 0xRRGGBB, each channel rounded to 0 or 255.
uint32_t Pixel(CSurface& surface, int32_t x, int32_t y)
{
    const uint32_t value = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
    uint32_t colour = 0;
    // Alpha is dropped and 128 is the first value that rounds up: 0xFA0380 becomes 0xFF00FF. This
    // lets the tests compare exact colours even if blending or scaling shifted them a little.
    for (int shift : {16, 8, 0})
        colour |= (((value >> shift) & 0xFFu) >= 128 ? 0xFFu : 0u) << shift;
    return colour;
}

// a (64 x 64 at 100,100), b over it at (132,132), d draggable at (400,100).
std::string LayerScript(bool penetration)
{
    // The screen is not cleared under a tree: a background keeps old pixels from showing.
    return "[lyc id=0bg file=black]\n"
           "[lyc id=a file=red][lyprop id=a left=100 top=100]\n"
           "[lyc id=b file=green][lyprop id=b left=132 top=132]\n"
           "[lyc id=d file=blue][lyprop id=d left=400 top=100 draggable=1]\n"
           "[flip]\n"
           "[setonclick id=a handler=debugprint data=a-click]\n"
           "[setonclick id=b handler=debugprint data=b-click" +
           std::string(penetration ? " penetration=1" : "") +
           "]\n"
           "[setonrollover id=a handler=debugprint data=a-rollover]\n"
           "[setonrollout id=a handler=debugprint data=a-rollout]\n"
           "[setondragout id=d handler=debugprint data=d-dragout]\n"
           "[setonpush key=13 handler=debugprint data=enter]\n"
           "[stop]\n";
}

// Over a, a click where b covers a, away, d dragged by (40, 40) with press and release in
// different frames, Enter.
const char* const kLayerInput =
    "5 move 110 110\n"
    "10 click 140 140\n"
    "15 move 300 300\n"
    "20 move 410 110\n"
    "21 down lbutton\n"
    "23 move 450 150\n"
    "26 up lbutton\n"
    "30 key enter\n";

TEST(EventScenario, TheTopLayerTakesTheClickAndDragsFollowThePointer)
{
    EventGame game(LayerScript(false));
    game.Image("red", 64, 64, 0xFFFF0000u).Image("green", 64, 64, 0xFF00FF00u).Image("blue", 32, 32, 0xFF0000FFu);
    game.Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    // The shot at frame 35 comes after d is released in frame 26 and after Enter in frame 30.
    RunGame(run, game, 40, kLayerInput, {"-shots", "35:" + run.work / "shot.png", "-fsr"});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    // a covers 100 to 163 on both axes and b covers 132 to 195, so the click at (140,140) lies in
    // both. b is on top and takes it, which leaves a with no click.
    EXPECT_EQ(run.Count("debugprint b-click"), 1) << run.process.err;
    EXPECT_EQ(run.Count("debugprint a-click"), 0);
    EXPECT_EQ(run.Count("debugprint a-rollover"), 1);
    EXPECT_EQ(run.Count("debugprint a-rollout"), 1);
    EXPECT_EQ(run.Count("debugprint d-dragout"), 1);
    EXPECT_EQ(run.Count("debugprint enter"), 1);
    // The handlers logged nothing else.
    EXPECT_EQ(run.process.err.find("指定"), std::string::npos) << run.process.err;

    CSurface shot;
    // ASSERT ends the test here, so the pixel checks do not run on a surface that failed to load.
    ASSERT_TRUE(LoadPng(run.work / "shot.png", shot));
    // d is 32 pixels wide and starts at (400,100). Moved by (40,40) it covers x 440 to 471 and y
    // 140 to 171, so (445,145) is inside it and (405,105), inside its old place, shows the black
    // background.
    EXPECT_EQ(Pixel(shot, 445, 145), 0x0000FFu) << "d was dropped 40 pixels right and down";
    EXPECT_EQ(Pixel(shot, 405, 105), 0x000000u);
}

// A roll-over look: a handler's lyprop with now=1 shows in the frame it runs, like a tween;
// without it the change waits in the back generation for the script's next flip. Both layers
// move right when the pointer comes; only a's move shows while the script stops.
TEST(EventScenario, AHandlersLypropWithNowShowsWithoutAFlip)
{
    EventGame game("[lyc id=0bg file=black]\n"
                   "[lyc id=a file=red][lyprop id=a left=100 top=100]\n"
                   "[lyc id=b file=green][lyprop id=b left=100 top=300]\n"
                   "[flip]\n"
                   "[setonrollover id=a handler=lyprop now=1 left=300]\n"
                   "[setonrollover id=b handler=lyprop left=300]\n"
                   "[stop]\n");
    game.Image("red", 64, 64, 0xFFFF0000u).Image("green", 64, 64, 0xFF00FF00u).Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    RunGame(run, game, 20, "5 move 110 110\n10 move 110 310\n", {"-shots", "15:" + run.work / "shot.png", "-fsr"});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    CSurface shot;
    ASSERT_TRUE(LoadPng(run.work / "shot.png", shot));
    EXPECT_EQ(Pixel(shot, 310, 110), 0xFF0000u) << "a shows where its handler put it";
    EXPECT_EQ(Pixel(shot, 110, 110), 0x000000u);
    EXPECT_EQ(Pixel(shot, 110, 310), 0x00FF00u) << "b waits for a flip";
    EXPECT_EQ(Pixel(shot, 310, 310), 0x000000u);
}

// A drag written the short way: the press and the release carry their points. The layer follows
// the pointer: the drag begins once, runs its handler each frame of the drag, ends at the drop.
TEST(EventScenario, APressMovesAndAReleaseAtPointsDragALayer)
{
    EventGame game("[lyc id=0bg file=black]\n"
                   "[lyc id=d file=blue][lyprop id=d left=400 top=100 draggable=1]\n"
                   "[flip]\n"
                   "[setondragin id=d handler=debugprint data=d-dragin]\n"
                   "[setondrag id=d handler=debugprint data=d-drag]\n"
                   "[setondragout id=d handler=debugprint data=d-dragout]\n"
                   "[stop]\n");
    game.Image("blue", 32, 32, 0xFF0000FFu).Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    RunGame(run, game, 40,
            "20 down lbutton 410 110\n22 move 380 200\n24 move 300 300\n26 up lbutton 310 290\n",
            {"-shots", "35:" + run.work / "shot.png", "-fsr"});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Count("debugprint d-dragin"), 1) << run.process.err;
    EXPECT_EQ(run.Count("debugprint d-dragout"), 1) << run.process.err;
    EXPECT_GE(run.Count("debugprint d-drag"), 3) << run.process.err;
    EXPECT_LT(run.Where("debugprint d-dragin"), run.Where("debugprint d-drag"));

    CSurface shot;
    ASSERT_TRUE(LoadPng(run.work / "shot.png", shot));
    EXPECT_EQ(Pixel(shot, 301, 281), 0x0000FFu) << "d was dropped 100 pixels left and 180 down";
    EXPECT_EQ(Pixel(shot, 330, 310), 0x0000FFu);
    EXPECT_EQ(Pixel(shot, 405, 105), 0x000000u);
}

TEST(EventScenario, PenetrationLetsTheLayerBelowSeeTheClickToo)
{
    EventGame game(LayerScript(true));
    game.Image("red", 64, 64, 0xFFFF0000u).Image("green", 64, 64, 0xFF00FF00u).Image("blue", 32, 32, 0xFF0000FFu);
    game.Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    RunGame(run, game, 40, kLayerInput);
    EXPECT_EQ(run.Count("debugprint b-click"), 1) << run.process.err;
    // This can only come from the click at (140,140): the pointer merely moves over (110,110), and
    // the press that starts the drag is outside a.
    EXPECT_EQ(run.Count("debugprint a-click"), 1);
    EXPECT_LT(run.Where("debugprint b-click"), run.Where("debugprint a-click")) << "the layer on top first";
    EXPECT_EQ(run.Count("debugprint a-rollover"), 1);
    EXPECT_EQ(run.Count("debugprint enter"), 1);
}

TEST(EventScenario, TransparentPixelsBelowTheThresholdAreNotHit)
{
    // h's left half is clear: with threshold 128 only its right half counts, and moving from
    // an opaque pixel onto a clear one rolls out.
    EventGame game("[lyc id=h file=half][lyprop id=h left=100 top=100 clickablethreshold=128][flip]\n"
                   "[setonclick id=h handler=debugprint data=h-click]\n"
                   "[setonrollout id=h handler=debugprint data=h-rollout]\n"
                   "[stop]\n");
    game.Image("half", 64, 64, 0xFFFFFFFFu, true);
    EngineRun run;
    // h spans x 100 to 163. The click at 110 meets column 10, alpha 0, and misses; the one at 150
    // meets column 50, alpha 255, and hits. The move to 120 stays inside the rectangle but reaches
    // a clear column, which is the rollout.
    RunGame(run, game, 20, "3 click 110 110\n6 click 150 110\n10 move 120 110\n");
    EXPECT_EQ(run.Count("debugprint h-click"), 1) << run.process.err;
    EXPECT_EQ(run.Count("debugprint h-rollout"), 1);
}

TEST(EventScenario, AClickALayerTookDoesNotEndTheClickWait)
{
    EventGame game("[lyc id=a file=red][flip]\n"
                   "[setonclick id=a handler=var name=f.clicked data=1]\n"
                   "@[var name=f.after data=1][stop]\n");
    game.Image("red", 64, 64, 0xFFFF0000u);
    EngineRun first;
    RunGame(first, game, 10, "3 click 10 10\n");
    EXPECT_NE(first.Vars().find("f.clicked=1\n"), std::string::npos) << first.process.err;
    EXPECT_EQ(first.Vars().find("f.after="), std::string::npos);
    // The same game with one more click, outside the layer. It shows that the wait was still
    // pending after the first click, so the missing f.after above is not due to a script that
    // could never get there.
    EngineRun second;
    RunGame(second, game, 10, "3 click 10 10\n6 click 300 300\n");
    EXPECT_NE(second.Vars().find("f.after=1\n"), std::string::npos);
}

TEST(EventScenario, AHandlerWithoutAFileJumpsWithinTheFileThatBoundIt)
{
    // Both files have a label named hit, and each stores its own name in f.hit. The binding is
    // made in main.iet, but the click comes once b.iet is running, which f.inb confirms; a label
    // looked up in the current file would give "b".
    EventGame game("[lyc id=a file=red][flip]\n"
                   "[setonclick id=a label=hit]\n"
                   "[jump file=b.iet]\n"
                   "*hit\n[var name=f.hit data=main][stop]\n");
    game.File("b.iet", "[var name=f.inb data=1][stop]\n*hit\n[var name=f.hit data=b][stop]\n");
    game.Image("red", 64, 64, 0xFFFF0000u);
    EngineRun run;
    RunGame(run, game, 10, "5 click 10 10\n");
    const std::string vars = run.Vars();
    EXPECT_NE(vars.find("f.inb=1\n"), std::string::npos) << run.process.err;
    EXPECT_NE(vars.find("f.hit=main\n"), std::string::npos) << vars;
}

TEST(EventScenario, DeletedHandlersAndBindingsDoNothing)
{
    EventGame game("[lyc id=a file=red][flip]\n"
                   "[setonclick id=a handler=debugprint data=a-click]\n"
                   "[setonpush key=65 handler=debugprint data=key-a]\n"
                   "[delonclick id=a][delonpush key=65]\n"
                   "[setonclick id=ghost handler=debugprint data=ghost][delonclick id=ghost]\n"
                   "[stop]\n");
    game.Image("red", 64, 64, 0xFFFF0000u);
    EngineRun run;
    RunGame(run, game, 10, "3 click 10 10\n5 key a\n");
    // The whole of stderr is compared, so a warning fails the test as well as a handler that ran.
    // That covers the id ghost, which has no layer.
    EXPECT_EQ(run.process.err, "");
}

// Mean of the three colour channels over x 0..60 and rows [top, top + 24).
double RowBrightness(CSurface& surface, int32_t top)
{
    double sum = 0.0;
    for (int32_t y = top; y < top + 24; ++y) {
        for (int32_t x = 0; x <= 60; ++x) {
            const uint32_t v = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
            sum += ((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF);
        }
    }
    // 24 rows, 61 columns (0 to 60 inclusive) and 3 channels, so the result runs from 0 to 255 and
    // an all-white strip gives 255.
    return sum / (3.0 * 24 * 61);
}

TEST(EventScenario, LinksLightUpUnderThePointerAndAClickChoosesOnce)
{
    // Two choices on two lines; the first line's body is at y 8..31, the second's at 40..63.
    EventGame game("[link label=A]Choice A[/link][rt]\n"
                   "[link label=B]Choice B[/link][stop]\n"
                   "*A\n[debugprint data=chose-A][wait time=500][linkenable][debugprint data=enabled][stop]\n"
                   "*B\n[debugprint data=chose-B][stop]\n");
    EngineRun run;
    // The click in frame 30 chooses A, whose script waits before [linkenable]. The wait must
    // outlast frame 40, where a click on B has to be ignored, and be over by frame 80, where the
    // same click has to choose B.
    RunGame(run, game, 90, "10 move 10 20\n30 click 10 20\n40 click 10 50\n80 click 10 50\n",
            {"-shots", "25:" + run.work / "hover.png" + ",35:" + run.work / "after.png", "-fsr"});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Count("debugprint chose-A"), 1) << run.process.err;
    EXPECT_EQ(run.Count("debugprint enabled"), 1);
    EXPECT_EQ(run.Count("debugprint chose-B"), 1) << "the click in frame 40 met disabled links";
    EXPECT_LT(run.Where("debugprint enabled"), run.Where("debugprint chose-B"));

    CSurface hover, after;
    ASSERT_TRUE(LoadPng(run.work / "hover.png", hover));
    ASSERT_TRUE(LoadPng(run.work / "after.png", after));
    // The other link's line is the reference, so the check needs no absolute brightness.
    EXPECT_GT(RowBrightness(hover, 8) - RowBrightness(hover, 40), 20.0) << "only the hovered link brightens";
    // In frame 35 the pointer still rests on the first link, since the next input comes in frame
    // 40. The highlight is gone because of the click, not because the pointer left.
    EXPECT_LT(std::abs(RowBrightness(after, 8) - RowBrightness(after, 40)), 10.0) << "the click put it out";
}

// The words after "debugprint " on stderr, in order, comma-separated.
std::string Printed(const EngineRun& run)
{
    std::string words;
    const std::string mark = "debugprint ";
    for (size_t at = 0; (at = run.process.err.find(mark, at)) != std::string::npos;) {
        at += mark.size();
        const size_t end = run.process.err.find('\n', at);
        words += (words.empty() ? "" : ",") + run.process.err.substr(at, end - at);
    }
    return words;
}

// A 640 x 480 game in windows of other sizes: a click at a window point reaches the game pixel
// the pointer mapping gives (floor((window - offset) x game/window + 0.5)), and a click on a
// letter-box bar lands outside the game and hits nothing.
TEST(WindowFit, AWindowPointMapsToItsGamePixelAndTheBarsHitNothing)
{
    EventGame game("[lyc id=bg file=grey][lyc id=dot file=white][lyprop id=dot left=100 top=50][flip]\n"
                   "[setonclick id=bg handler=debugprint data=bg]\n"
                   "[setonclick id=dot handler=debugprint data=dot]\n"
                   "[stop]\n");
    game.Image("grey", 640, 480, 0xFF808080u).Image("white", 1, 1, 0xFFFFFFFFu);
    struct Case {
        const char* window;
        const char* clicks;  // at frames 5, 10, 15 ...
        const char* printed;
    } cases[] = {
        {"640x480", "100 50|101 50", "dot,bg"},
        {"1280x960", "200 100|199 99|202 100", "dot,dot,bg"},   // 2x
        {"960x720", "150 75|152 75", "dot,bg"},                 // 1.5x
        // 1.25x, bars 100.5 wide left and right: 0..100 is the bar, 101 the game's column 0.
        {"1001x600", "225 62|50 300|960 300|101 300", "dot,bg"},
        // 2x, bars 120 high above and below.
        {"1280x1200", "200 220|200 100|200 1150", "dot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::string input;
        int frame = 5;
        std::string clicks = c.clicks;
        for (size_t start = 0; start <= clicks.size(); frame += 5) {
            size_t end = clicks.find('|', start);
            if (end == std::string::npos)
                end = clicks.size();
            input += std::to_string(frame) + " wclick " + clicks.substr(start, end - start) + "\n";
            start = end + 1;
        }
        EngineRun run;
        RunGame(run, game, frame + 5, input, {"-window", c.window});
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(Printed(run), c.printed) << run.process.err;
    }
}

// The window's picture on both back ends: the game scaled to fit, the bars black and exactly
// as wide as the band rounds to, the picture's own pixels right beside them.
TEST(WindowFit, TheWindowShowsTheScaledGameBetweenExactBars)
{
    // Black under an image whose left half is clear: at a scale the edge inside the image is
    // filtered, not blocky.
    EventGame game("[lyc id=bg file=black][lyc id=half file=half][flip][stop]\n");
    game.Image("black", 640, 480, 0xFF000000u).Image("half", 640, 480, 0xFFFFFFFFu, true);
    struct Case {
        const char* window;
        int32_t width, height;
        bool sideBars;   // the bars are left and right, else above and below
        int32_t across;  // each bar's width across its band
        int32_t edge;    // the window column of the black-white edge
    } cases[] = {
        {"1001x600", 1001, 600, true, 101, 500},
        {"1280x1200", 1280, 1200, false, 120, 640},
        {"960x720", 960, 720, false, 0, 480},
    };
    for (const char* backEnd : {"software", "opengl"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + " " + backEnd);
            EngineRun run;
            std::vector<std::string> extra{"-window", c.window, "-windowshots", "-shots", "5:" + run.work / "w.png",
                                           "-renderer", backEnd};
            RunGame(run, game, 8, "", extra);
            ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
            CSurface shot;
            ASSERT_TRUE(LoadPng(run.work / "w.png", shot));
            ASSERT_EQ(shot.getWidth(), c.width);
            ASSERT_EQ(shot.getHeight(), c.height);
            const int32_t midX = c.width * 3 / 4, midY = c.height / 2;
            if (c.across > 0 && c.sideBars) {
                EXPECT_EQ(Pixel(shot, c.across - 1, midY), 0x000000u);
                EXPECT_EQ(Pixel(shot, c.width - c.across, midY), 0x000000u);
                EXPECT_EQ(Pixel(shot, c.width - c.across - 1, midY), 0xFFFFFFu);
            } else if (c.across > 0) {
                EXPECT_EQ(Pixel(shot, midX, c.across - 1), 0x000000u);
                EXPECT_EQ(Pixel(shot, midX, c.across), 0xFFFFFFu);
                EXPECT_EQ(Pixel(shot, midX, c.height - c.across - 1), 0xFFFFFFu);
                EXPECT_EQ(Pixel(shot, midX, c.height - c.across), 0x000000u);
            }
            // Across the edge the grey steps between black and white: the scaling filters.
            int filtered = 0;
            for (int32_t x = c.edge - 3; x <= c.edge + 3; ++x) {
                const uint32_t green = (static_cast<uint32_t>(shot.getPixel(CPoint(x, midY))) >> 8) & 0xFF;
                filtered += green > 8 && green < 247;
            }
            EXPECT_GE(filtered, 1);
        }
    }
}

// A resizable game's window keeps the size the player gave it and whether it was full screen:
// the next run opens it so. A game whose system.ini does not let the window be resized keeps
// nothing and opens at its own size.
TEST(WindowFit, TheWindowSizeIsKeptForTheNextRunOfAResizableGame)
{
    for (const bool resizable : {true, false}) {
        SCOPED_TRACE(resizable);
        EventGame game("[wait time=50][exec command=fullscreen][wait time=50][exec command=fullscreen][stop]\n");
        game.Window(resizable ? "RESIZABLE=1\n" : "RESIZABLE=0\n");
        EngineRun first;
        RunGame(first, game, 20, "2 resize 800 700\n");
        EXPECT_EQ(first.process.exitCode, 0) << first.process.err;
        const std::string vars = first.Vars();
        EXPECT_EQ(vars.find("s.pref.window.width=800\n") != std::string::npos, resizable) << vars;
        EXPECT_EQ(vars.find("s.pref.window.height=700\n") != std::string::npos, resizable);
        EXPECT_EQ(vars.find("s.pref.fullscreen=0\n") != std::string::npos, resizable) << "full screen was left";

        // The second run, with the first one's save folder.
        EngineRun second;
        second.process = RunProcess(VELMORA_EXECUTABLE,
                                    {game.Folder(), "-frames", "4", "-savedir", first.work / "save", "-windowshots",
                                     "-shots", "2:" + second.work / "w.png", "-fixedstep", "-headless"},
                                    {"XDG_DATA_HOME=" + first.work.Path()});
        EXPECT_EQ(second.process.exitCode, 0) << second.process.err;
        CSurface shot;
        ASSERT_TRUE(LoadPng(second.work / "w.png", shot));
        EXPECT_EQ(shot.getWidth(), resizable ? 800 : 640);
        EXPECT_EQ(shot.getHeight(), resizable ? 700 : 480);
    }
}

// A 3 x 3 grid of 40 x 40 buttons 60 pixels apart from (100, 100), b0 to b8 in reading order;
// each says when the focus (or the pointer) comes and when it is clicked.
std::string GridScript(const std::string& before = "")
{
    std::string script = "[lyc id=0bg file=black]\n";
    for (int i = 0; i < 9; ++i) {
        const std::string id = "b" + std::to_string(i);
        script += "[lyc id=" + id + " file=red][lyprop id=" + id + " left=" + std::to_string(100 + 60 * (i % 3)) +
                  " top=" + std::to_string(100 + 60 * (i / 3)) + "]\n";
    }
    script += "[flip]\n";
    for (int i = 0; i < 9; ++i) {
        const std::string id = "b" + std::to_string(i);
        script += "[setonclick id=" + id + " handler=debugprint data=click-" + std::to_string(i) + "]\n";
        script += "[setonrollover id=" + id + " handler=debugprint data=over-" + std::to_string(i) + "]\n";
    }
    return script + before + "[stop]\n";
}

TEST(EventScenario, KeysAndPadMoveTheFocusToTheNearestButtonAndClickIt)
{
    EventGame game(GridScript());
    game.Image("red", 40, 40, 0xFFFF0000u).Image("black", 640, 480, 0xFF000000u);
    struct Case {
        const char* name;
        const char* input;
        const char* trail;
    } cases[] = {
        // Tab shows the focus on b0; at the grid's edges a move keeps it where it is.
        {"keys", "5 key tab\n8 key right\n11 key down\n14 key down\n17 key down\n20 key left\n23 key left\n"
                 "26 key up\n29 key enter\n",
         "over-0,over-1,over-4,over-7,over-6,over-3,click-3"},
        // Shift+Tab goes back through reading order, round from the first to the last.
        {"shift-tab", "5 key tab\n8 down shift\n9 key tab\n12 key tab\n13 up shift\n16 key space\n",
         "over-0,over-8,over-7,click-7"},
        // A D-pad press shows the focus; the stick past half its travel moves it like the D-pad.
        {"pad", "5 pad down\n8 pad right\n11 padaxis lefty 30000\n14 padaxis lefty 0\n17 padaxis leftx -32768\n"
                "20 padaxis leftx 0\n23 pad a\n",
         "over-0,over-1,over-4,over-3,click-3"},
        // Before the focus is shown Enter and the A button are clicks where the pointer is.
        {"hidden", "3 move 180 180\n6 key enter\n9 pad a\n", "over-4"},
        // A mouse move hides the focus: the pointer's button gets the roll-over again.
        {"mouse", "5 key tab\n8 key right\n11 move 110 230\n14 key enter\n17 click 110 230\n",
         "over-0,over-1,over-6,click-6"},
    };
    for (const Case& c : cases) {
        EngineRun run;
        RunGame(run, game, 40, c.input);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(Printed(run), c.trail) << c.name;
    }
}

TEST(EventScenario, ThePlayersBindingsMoveTheFocusAndTheGamesOwnKeysGoFirst)
{
    struct Case {
        const char* name;
        const char* script;
        const char* input;
        const char* trail;
    } cases[] = {
        // X activates instead of Enter and Space; J moves down while the arrows still do.
        {"rebound", "[var name=s.pref.key.activate data=x][var name=s.pref.key.focusdown data=j]\n",
         "5 key tab\n8 key j\n11 key down\n14 key enter\n17 key space\n20 key x\n", "over-0,over-3,click-3"},
        // An empty binding leaves the action without keys: Tab shows nothing.
        {"unbound", "[var name=s.pref.key.focusnext data=\"\"]\n", "5 key tab\n8 key enter\n", ""},
        // A key the game binds is its own: Right runs the handler and the focus stays.
        {"setonpush", "[setonpush key=39 handler=debugprint data=right]\n", "5 key tab\n8 key right\n11 key enter\n",
         "over-0,right,click-0"},
        // So are the keys of an action it binds, as the player has them: L runs the handler, and
        // Right, no longer the player's for it, does nothing.
        {"setonpush action", "[setonpush action=focusright handler=debugprint data=right]\n"
                             "[var name=s.pref.key.focusright data=l]\n",
         "5 key tab\n8 key l\n11 key right\n14 key enter\n", "over-0,right,click-0"},
    };
    for (const Case& c : cases) {
        EventGame game(GridScript(c.script));
        game.Image("red", 40, 40, 0xFFFF0000u).Image("black", 640, 480, 0xFF000000u);
        EngineRun run;
        RunGame(run, game, 30, c.input);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(Printed(run), c.trail) << c.name << "\n" << run.process.err;
    }
}

TEST(EventScenario, AFocusedButtonWithoutRolloverArtGetsTheEnginesRing)
{
    // a has no roll-over handler, b (below it) has one: only a gets the ring.
    EventGame game("[lyc id=0bg file=black]\n[lyc id=a file=red][lyprop id=a left=100 top=100]\n"
                   "[lyc id=b file=red][lyprop id=b left=100 top=200]\n[flip]\n"
                   "[setonclick id=a handler=debugprint data=a]\n[setonclick id=b handler=debugprint data=b]\n"
                   "[setonrollover id=b handler=debugprint data=b-over]\n[stop]\n");
    game.Image("red", 40, 40, 0xFFFF0000u).Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    RunGame(run, game, 30, "5 key tab\n15 key down\n",
            {"-shots", "3:" + run.work / "before.png" + ",10:" + run.work / "a.png" + ",20:" + run.work / "b.png",
             "-fsr"});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    struct Case {
        const char* shot;
        uint32_t ringA, ringB;
    } cases[] = {{"before.png", 0x000000u, 0x000000u},
                 {"a.png", 0xFFFFFFu, 0x000000u},
                 {"b.png", 0x000000u, 0x000000u}};
    for (const Case& c : cases) {
        CSurface shot;
        ASSERT_TRUE(LoadPng(run.work / c.shot, shot)) << c.shot;
        EXPECT_EQ(Pixel(shot, 99, 120), c.ringA) << c.shot << ": left of a";
        EXPECT_EQ(Pixel(shot, 120, 140), c.ringA) << c.shot << ": below a";
        EXPECT_EQ(Pixel(shot, 99, 220), c.ringB) << c.shot << ": left of b";
        EXPECT_EQ(Pixel(shot, 120, 120), 0xFF0000u) << c.shot << ": a itself";
    }
}

TEST(EventScenario, HeldDirectionsRepeatAfterTheDelayAtTheInterval)
{
    // Ten buttons in a row; Right held from frame 5 to frame 50 (45 frames of 16.67 ms: 750 ms)
    // moves once at once, then after 400 ms every 80 ms: 1 + floor((750 - 400) / 80) + 1 = 6.
    std::string script = "[lyc id=0bg file=black]\n";
    for (int i = 0; i < 10; ++i) {
        const std::string id = "b" + std::to_string(i);
        script += "[lyc id=" + id + " file=red][lyprop id=" + id + " left=" + std::to_string(10 + 60 * i) +
                  " top=100]\n";
    }
    script += "[flip]\n";
    for (int i = 0; i < 10; ++i) {
        const std::string id = "b" + std::to_string(i);
        script += "[setonclick id=" + id + " handler=debugprint data=click-" + std::to_string(i) + "]\n";
        script += "[setonrollover id=" + id + " handler=debugprint data=over-" + std::to_string(i) + "]\n";
    }
    EventGame game(script + "[stop]\n");
    game.Image("red", 40, 40, 0xFFFF0000u).Image("black", 640, 480, 0xFF000000u);
    EngineRun run;
    RunGame(run, game, 60, "2 key tab\n5 down right\n50 up right\n55 key enter\n");
    EXPECT_EQ(Printed(run), "over-0,over-1,over-2,over-3,over-4,over-5,over-6,click-6") << run.process.err;
}

TEST(EventScenario, DownAndEnterChooseALinkAndTheSliderStepsByKeys)
{
    EventGame game("[link label=A]Choice A[/link][rt]\n"
                   "[link label=B]Choice B[/link][stop]\n"
                   "*A\n[debugprint data=chose-A][stop]\n"
                   "*B\n[debugprint data=chose-B][stop]\n");
    EngineRun run;
    RunGame(run, game, 30, "5 key down\n10 key down\n15 key enter\n");
    EXPECT_EQ(Printed(run), "chose-B") << run.process.err;

    // The slider's track is 200 wide with a 20-wide knob: 180 pixels of travel, steps of 18,
    // values of 100.
    EventGame sliders("[slider id=s x=100 y=100 width=200 background_path=track controller_path=knob var_min=0 "
                      "var_max=1000 var_name=f.volume]\n[stop]\n");
    sliders.Image("track", 200, 10, 0xFF808080u).Image("knob", 20, 10, 0xFFFFFFFFu);
    EngineRun slid;
    RunGame(slid, sliders, 30, "5 key tab\n8 key right\n11 key right\n14 key right\n17 key left\n");
    EXPECT_NE(slid.Vars().find("f.volume=200\n"), std::string::npos) << slid.Vars();
}

// Escape replaces the screen with the focus on its button or link by another whose first item
// lands where the focused one was (the allocator hands the freed block straight back): the
// focus hides with the item it was on instead of sitting on the newcomer, so Down shows it on
// the new screen's first item rather than moving on to the second, and Enter clicks the first.
TEST(EventScenario, TheFocusHidesWhenItsItemIsReplacedByOneAtTheSameAddress)
{
    const std::string second = "[setonclick id=b handler=debugprint data=click-b]"
                               "[setonclick id=c handler=debugprint data=click-c][stop]\n";
    const std::string buttons = "[lyc id=b file=red][lyprop id=b left=100 top=100][lyc id=c file=red]"
                                "[lyprop id=c left=100 top=200][flip]" + second;
    struct Case {
        const char* name;
        std::string script;
    } cases[] = {
        {"button",
         "[lyc id=0bg file=black][lyc id=a file=red][lyprop id=a left=100 top=100][flip]\n"
         "[setonclick id=a label=swap][stop]\n"
         "*swap\n[debugprint data=click-a][lyprop id=a visible=0][flip][lydel id=a][flip]" + buttons},
        {"link",
         "[link label=swap]First screen[/link][stop]\n"
         "*swap\n[debugprint data=click-a][rp backlog=0][link label=b]Second screen[/link][rt][link label=c]Quit"
         "[/link][stop]\n*b\n[debugprint data=click-b][stop]\n*c\n[debugprint data=click-c][stop]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventGame game("[setonpush key=27 label=swap]" + c.script);
        game.Image("red", 40, 40, 0xFFFF0000u).Image("black", 640, 480, 0xFF000000u);
        EngineRun run;
        RunGame(run, game, 40, "5 key tab\n10 key escape\n25 key down\n30 key enter\n");
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(Printed(run), "click-a,click-b") << run.process.err;
    }
}

// An image of one-pixel black and white columns shrunk to 30 % about its centre on the hardware
// back end: sampled from its mipmaps, every pixel of it is the mean grey; sampled from the full
// image alone the columns alias into bands of dark, mid and light grey.
TEST(WindowFit, AnImageShrunkBelowHalfSizeIsSampledFromItsMipmaps)
{
    EventGame game("[lyc id=bg file=black][lyc id=s file=stripes][lyprop id=s xscale=30 yscale=30][flip][stop]\n");
    game.Image("black", 640, 480, 0xFF000000u);
    {
        CSurface stripes;
        ASSERT_FALSE(stripes.create(256, 256, ISurface::PIXEL_XRGB32));
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x)
                reinterpret_cast<uint32_t*>(stripes.getRow(y))[x] = x % 2 ? 0xFFFFFFFFu : 0xFF000000u;
        std::string png;
        ASSERT_FALSE(CPng().saveSimple(stripes, png, -1));
        std::ofstream(game.Folder() + "/stripes.png", std::ios::binary) << png;
    }
    EngineRun run;
    RunGame(run, game, 6, "", {"-shots", "5:" + run.work / "s.png", "-renderer", "opengl"});
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    CSurface shot;
    ASSERT_TRUE(LoadPng(run.work / "s.png", shot));
    int32_t far = 0;
    for (int32_t y = 96; y < 160; ++y) {
        for (int32_t x = 96; x < 160; ++x) {
            const int32_t green = (shot.getPixel(CPoint(x, y)) >> 8) & 0xFF;
            far += green < 96 || green > 160;
        }
    }
    EXPECT_EQ(far, 0);
}

// How soft a picture's text edges are: the pixels between background and ink (grey in some
// channel) per pixel of solid ink. Stretching a picture twice as large widens every edge, so the
// figure roughly doubles; text drawn for the larger pixels keeps it where a game of that size has it.
double EdgeSoftness(CSurface& shot)
{
    int64_t edge = 0, ink = 0;
    for (int32_t y = 0; y < shot.getHeight(); ++y) {
        for (int32_t x = 0; x < shot.getWidth(); ++x) {
            const uint32_t green = (static_cast<uint32_t>(shot.getPixel(CPoint(x, y))) >> 8) & 0xFF;
            edge += green > 16 && green < 240;
            ink += green >= 240;
        }
    }
    return ink > 0 ? static_cast<double>(edge) / static_cast<double>(ink) : 1e9;
}

// A 640 x 480 game in a 1280 x 960 window against the same page of a 1280 x 960 game at twice
// the sizes: on the hardware back end the text is rasterised for the window's pixels, so its
// edges are as narrow as the large game's; the software back end stretches the finished frame
// and its edges are about twice as wide. The game-sized shot of the small game stays the same
// picture on both back ends.
TEST(WindowFit, TextIsRasterisedForTheWindowsPixelsOnTheHardwareBackEnd)
{
    auto page = [](int scale) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "[chgmsg id=m][font size=%d width=%d height=%d left=%d top=%d]"
                      "Sharp edges: the quick brown fox jumps over 0123456789.[stop]\n",
                      24 * scale, 600 * scale, 400 * scale, 10 * scale, 20 * scale);
        return std::string(text);
    };
    EventGame small(page(1));
    small.Window("RESIZABLE=1\n");
    TempDir large;
    large.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=1280\nHEIGHT=960\n");
    large.Write("main.iet", "[&linetag allow=0]\n" + page(2));

    // `window`: none, or a window of 1280 x 960 whose own picture is shot ("w") or whose shot
    // keeps the game's size ("g"), or the game's own window resized to that size by the
    // player, then shot ("r").
    // A resize draws its frame from the glyph images held and sharpens once the size settled
    // (120 ms: frame 10 after a resize at frame 2 under the fixed step): `shotFrame` picks the
    // moment.
    auto shoot = [](const std::string& folder, const char* backEnd, char window, CSurface& shot,
                    int shotFrame = 5) {
        EngineRun run;
        std::vector<std::string> args{folder, "-frames", std::to_string(shotFrame + 1), "-log", "2", "-savedir",
                                      run.work / "save", "-shots", std::to_string(shotFrame) + ":" + run.work / "s.png",
                                      "-renderer", backEnd};
        if (window == 'w' || window == 'g')
            args.insert(args.end(), {"-window", "1280x960"});
        if (window == 'w' || window == 'r')
            args.push_back("-windowshots");
        if (window == 'r')
            args.insert(args.end(), {"-input", run.work.Write("input.txt", "2 resize 1280 960\n")});
        args.insert(args.end(), {"-fixedstep", "-headless"});
        run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_TRUE(LoadPng(run.work / "s.png", shot));
    };
    CSurface native, sharp, resizing, resized, stretched;
    shoot(large.Path(), "opengl", 0, native);
    shoot(small.Folder(), "opengl", 'w', sharp);
    shoot(small.Folder(), "opengl", 'r', resizing, 9);
    shoot(small.Folder(), "opengl", 'r', resized, 10);
    shoot(small.Folder(), "software", 'w', stretched);
    ASSERT_EQ(sharp.getWidth(), 1280);
    ASSERT_EQ(resizing.getWidth(), 1280);
    ASSERT_EQ(resized.getWidth(), 1280);
    ASSERT_EQ(stretched.getWidth(), 1280);
    const double nativeSoftness = EdgeSoftness(native);
    EXPECT_LT(EdgeSoftness(sharp), nativeSoftness * 1.3) << "native " << nativeSoftness;
    EXPECT_LT(EdgeSoftness(resized), nativeSoftness * 1.3) << "native " << nativeSoftness;
    EXPECT_GT(EdgeSoftness(stretched), nativeSoftness * 1.6) << "native " << nativeSoftness;
    // Before the size settled the text is there, stretched from its game-sized images.
    EXPECT_GT(EdgeSoftness(resizing), nativeSoftness * 1.6) << "native " << nativeSoftness;
    EXPECT_LT(EdgeSoftness(resizing), EdgeSoftness(stretched) * 1.3) << "stretched " << EdgeSoftness(stretched);

    // Shots at the game's size are composed at scale 1 whatever the window.
    CSurface gameSized, fromWindow;
    shoot(small.Folder(), "opengl", 0, gameSized);
    shoot(small.Folder(), "opengl", 'g', fromWindow);
    ASSERT_EQ(fromWindow.getWidth(), 640);
    ASSERT_EQ(gameSized.getWidth(), 640);
    int32_t differing = 0;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x)
            differing += gameSized.getPixel(CPoint(x, y)) != fromWindow.getPixel(CPoint(x, y));
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace velmora::test
