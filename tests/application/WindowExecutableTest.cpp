// The game window through the engine executable: Alt+Enter, full screen, focus, the dialog box.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

namespace velmora::test {
namespace {

struct WindowRun {
    TempDir game;
    TempDir work;
    ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

// Runs `script` (UTF-8, 640 x 480) with the scripted `input` on the software back end or on
// OpenGL; headless unless `windowed` (a window under the test's offscreen video driver).
void RunGame(WindowRun& run, const std::string& script, const std::string& input, bool software, int frames = 30,
             const std::vector<std::string>& extra = {}, bool windowed = false)
{
    run.game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
    run.game.Write("main.iet", "[&linetag allow=0]\n" + script);
    std::vector<std::string> args{run.game.Path(), "-frames", std::to_string(frames), "-vars", run.work / "vars.txt",
                                  "-log", "2", "-savedir", run.work / "save", "-input",
                                  run.work.Write("input.txt", input)};
    args.insert(args.end(), extra.begin(), extra.end());
    if (software)
        args.push_back("-fsr");
    args.push_back("-fixedstep");
    if (!windowed)
        args.push_back("-headless");
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
    run.vars = ReadVarsFile(run.work / "vars.txt");
}

// A click wait, then what the window says about full screen.
constexpr const char* kWaitThenAsk = "Hello@\n[var name=f.clicked data=1][var name=f.fs system=fullscreen]\n[stop]\n";

TEST(WindowExecutable, AltEnterTogglesFullScreenOnBothBackEndsAndIsNoKeyForTheGame)
{
    struct Case {
        const char* what;
        const char* input;
        const char* clicked;
        const char* fullScreen;
    };
    const Case cases[] = {
        {"Enter alone", "5 key enter\n", "1", "0"},
        {"Alt+Enter", "5 down alt\n6 key enter\n8 up alt\n", "<unset>", "<unset>"},
        {"Alt+Enter, Alt let go first", "5 down alt\n6 down enter\n7 up alt\n9 up enter\n", "<unset>", "<unset>"},
        {"Alt+Enter, then Enter", "5 down alt\n6 key enter\n8 up alt\n12 key enter\n", "1", "1"},
        {"Alt+Enter twice, then Enter", "5 down alt\n6 key enter\n8 key enter\n9 up alt\n12 key enter\n", "1", "0"},
    };
    for (bool software : {true, false}) {
        for (const Case& c : cases) {
            WindowRun run;
            RunGame(run, kWaitThenAsk, c.input, software);
            const std::string what = std::string(c.what) + (software ? " (software)" : " (OpenGL)");
            EXPECT_EQ(run.process.exitCode, 0) << what << "\n" << run.process.err;
            EXPECT_EQ(run.Var("f.clicked"), c.clicked) << what;
            EXPECT_EQ(run.Var("f.fs"), c.fullScreen) << what;
        }
    }
}

TEST(WindowExecutable, ExecFullscreenTogglesOnBothBackEnds)
{
    for (bool software : {true, false}) {
        WindowRun run;
        RunGame(run,
            "[exec command=fullscreen][var name=f.first system=fullscreen]\n"
            "[exec command=fullscreen][var name=f.second system=fullscreen]\n[stop]\n",
            "", software, 10);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("f.first"), "1") << software;
        EXPECT_EQ(run.Var("f.second"), "0") << software;
    }
}

// The click that focuses the window, and a click with no window manager to give focus at all,
// are clicks for the game; keys wait for the focus.
TEST(WindowExecutable, ClicksCountWithoutTheKeyboardFocusAndKeysDoNot)
{
    struct Case {
        const char* what;
        const char* input;
        const char* clicked;
    };
    const Case cases[] = {
        {"a click on the unfocused window", "5 focus out\n10 click 320 240\n", "1"},
        {"Enter on the unfocused window", "5 focus out\n10 key enter\n", "<unset>"},
        {"Enter once the focus is back", "5 focus out\n8 focus in\n10 key enter\n", "1"},
        {"a wheel step on the unfocused window", "5 focus out\n10 wheel down\n", "1"},
    };
    for (const Case& c : cases) {
        WindowRun run;
        RunGame(run, kWaitThenAsk, c.input, true, 20);
        EXPECT_EQ(run.process.exitCode, 0) << c.what << "\n" << run.process.err;
        EXPECT_EQ(run.Var("f.clicked"), c.clicked) << c.what;
    }
}

// A shot as 0xRRGGBB words.
struct Picture {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;

    bool Load(const std::string& path)
    {
        CFile file;
        CSurface surface;
        if (file.Open(path) || CPng().load(&surface, file))
            return false;
        width = surface.getWidth();
        height = surface.getHeight();
        pixels.clear();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels.push_back(static_cast<uint32_t>(surface.getPixel(CPoint(x, y))) & 0xFFFFFFu);
        return true;
    }
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // The bounding box (left, top, right, bottom) of the pixels within 2 levels of `colour`, at
    // or right of `fromX` and between the rows `top` and `bottom`.
    std::array<int32_t, 4> Find(uint32_t colour, int32_t fromX = 0, int32_t top = 0, int32_t bottom = 1 << 20) const
    {
        std::array<int32_t, 4> box{width, height, -1, -1};
        for (int32_t y = std::max(0, top); y < std::min(height, bottom + 1); ++y)
            for (int32_t x = std::max(0, fromX); x < width; ++x)
                if (Near(At(x, y), colour, 2)) {
                    box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
                }
        return box;
    }
    static bool Near(uint32_t a, uint32_t b, int tolerance)
    {
        for (int shift : {16, 8, 0})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
                return false;
        return true;
    }
};

constexpr uint32_t kBackground = 0x4080C0u;
constexpr uint32_t kFocused = 0x3A6EA5u;  // the focused button's plate
constexpr uint32_t kButton = 0xDCDCDCu;

// A flat background, a dot that a tween moves, a line of text and the question; then a click
// wait, so that a key that answered the box could end it.
const std::string kQuestion =
    "[lyc id=0bg file=bg][lyc id=1dot file=dot][flip]\n"
    "[lytween id=1dot param=left from=0 to=600 msec=4000]\n"
    "Behind the box.\n"
    "[dialog title=確認 message=\"セーブしますか？ Save the game now?\" varname=f.ok]\n"
    "[var name=f.after data=1]Next@[var name=f.next data=1]\n[stop]\n";

void WriteImages(WindowRun& run)
{
    for (const auto& [name, width, height, colour] :
         {std::tuple<const char*, int, int, uint32_t>{"bg", 640, 480, 0xFF000000u | kBackground},
          {"dot", 8, 8, 0xFFFFFF00u}}) {
        CSurface surface;
        ASSERT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
        surface.fill(colour);
        std::string png;
        ASSERT_FALSE(CPng().saveSimple(surface, png, -1));
        run.game.Write(std::string(name) + ".png", png);
    }
}

// The box in a window: drawn over the dimmed game with the engine's fonts on both back ends,
// repainted while the game stands still, the same picture on both.
TEST(WindowExecutable, TheDialogIsDrawnOverTheStillGameOnBothBackEnds)
{
    Picture pictures[2];
    for (bool software : {true, false}) {
        WindowRun run;
        WriteImages(run);
        const std::string shots = "4:" + run.work / "a.png" + ",20:" + run.work / "b.png";
        RunGame(run, kQuestion, "", software, 24, {"-shots", shots}, true);
        const std::string what = software ? "software" : "OpenGL";
        ASSERT_EQ(run.process.exitCode, 0) << what << "\n" << run.process.err;
        EXPECT_EQ(run.Var("f.after"), "<unset>") << what;  // still open
        Picture a, b;
        ASSERT_TRUE(a.Load(run.work / "a.png")) << what;
        ASSERT_TRUE(b.Load(run.work / "b.png")) << what;
        // The tween stands still while the box is open: the two frames are the same picture.
        EXPECT_EQ(a.pixels, b.pixels) << what;
        // The game is dimmed to about half around the box.
        const uint32_t dimmed = a.At(600, 460);
        EXPECT_TRUE(Picture::Near(dimmed, 0x204060u, 6)) << what << std::hex << " " << dimmed;
        // A light box in the middle, Yes focused left of No, both at the box's bottom right.
        EXPECT_TRUE(Picture::Near(a.At(320, 240), 0xF2F2F2u, 6) || Picture::Near(a.At(320, 240), 0x202020u, 100))
            << what;
        const auto yes = a.Find(kFocused);
        const auto no = a.Find(kButton, yes[2] + 1, yes[1], yes[3]);
        ASSERT_GE(yes[2], 0) << what;
        ASSERT_GE(no[2], 0) << what;
        EXPECT_LT(yes[2], no[0]) << what;
        EXPECT_EQ(yes[1], no[1]) << what;
        EXPECT_GT(yes[1], 240) << what;
        // Text on the buttons: light on the focused one, dark on the other.
        int light = 0, dark = 0;
        for (int32_t y = yes[1]; y <= yes[3]; ++y)
            for (int32_t x = yes[0]; x <= yes[2]; ++x)
                light += Picture::Near(a.At(x, y), 0xFFFFFFu, 40);
        for (int32_t y = no[1]; y <= no[3]; ++y)
            for (int32_t x = no[0]; x <= no[2]; ++x)
                dark += Picture::Near(a.At(x, y), 0x202020u, 60);
        EXPECT_GT(light, 10) << what;
        EXPECT_GT(dark, 10) << what;
        pictures[software ? 0 : 1] = a;
    }
    // OpenGL draws what the software back end draws, within a few levels (text edges round
    // differently).
    ASSERT_EQ(pictures[0].pixels.size(), pictures[1].pixels.size());
    size_t off = 0;
    for (size_t i = 0; i < pictures[0].pixels.size(); ++i)
        off += !Picture::Near(pictures[0].pixels[i], pictures[1].pixels[i], 8);
    EXPECT_LE(off, pictures[0].pixels.size() / 200);
}

// The player answers with the keys or the mouse; the answering key is not also a click for the
// text after the box. The input file's answer still answers, before or while the box is open.
TEST(WindowExecutable, TheDialogIsAnsweredWithTheKeysTheMouseOrTheInputFile)
{
    // The buttons' places, from a picture of the box.
    WindowRun probe;
    WriteImages(probe);
    RunGame(probe, kQuestion, "", true, 6, {"-shots", "4:" + probe.work / "a.png"}, true);
    Picture picture;
    ASSERT_TRUE(picture.Load(probe.work / "a.png")) << probe.process.err;
    const auto yesBox = picture.Find(kFocused);
    const auto noBox = picture.Find(kButton, yesBox[2] + 1, yesBox[1], yesBox[3]);
    const std::string yes = std::to_string((yesBox[0] + yesBox[2]) / 2) + " " + std::to_string((yesBox[1] + yesBox[3]) / 2);
    const std::string no = std::to_string((noBox[0] + noBox[2]) / 2) + " " + std::to_string((noBox[1] + noBox[3]) / 2);

    struct Case {
        std::string what;
        std::string input;
        const char* ok;
        const char* next;
    };
    const char* unset = "<unset>";
    const Case cases[] = {
        {"Enter presses the focused Yes", "8 key enter\n", "1", unset},
        {"Enter, then Enter for the click wait", "8 key enter\n12 key enter\n", "1", "1"},
        {"Space presses Yes", "8 key space\n", "1", unset},
        {"Escape answers No", "8 key escape\n", "0", unset},
        {"Right moves the focus to No", "8 key right\n10 key enter\n", "0", unset},
        {"Tab twice comes back to Yes", "8 key tab\n9 key tab\n10 key enter\n", "1", unset},
        {"N and Y", "8 key n\n", "0", unset},
        {"a click on No", "8 click " + no + "\n", "0", unset},
        {"a click on Yes", "8 click " + yes + "\n", "1", unset},
        {"a press on Yes let go on No", "8 down lbutton " + yes + "\n10 up lbutton " + no + "\n", unset, unset},
        {"a click on the game behind", "8 click 20 20\n", unset, unset},
        {"an answer while the box is open", "8 answer no\n", "0", unset},
        {"an answer before the box opened", "0 answer yes\n", "1", unset},
        {"nothing", "", unset, unset},
    };
    for (const Case& c : cases) {
        WindowRun run;
        WriteImages(run);
        RunGame(run, kQuestion, c.input, true, 20, {}, true);
        EXPECT_EQ(run.process.exitCode, 0) << c.what << "\n" << run.process.err;
        EXPECT_EQ(run.Var("f.ok"), c.ok) << c.what;
        EXPECT_EQ(run.Var("f.after"), std::string(c.ok) == unset ? unset : "1") << c.what;
        EXPECT_EQ(run.Var("f.next"), c.next) << c.what;
        EXPECT_EQ(run.process.err.find("確認"), std::string::npos) << c.what;  // drawn, not printed
    }

    // An OK box: Enter and Escape both close it.
    for (const char* key : {"enter", "escape"}) {
        WindowRun run;
        WriteImages(run);
        RunGame(run, "[dialog title=Info message=Hello][var name=f.after data=1][stop]\n",
                std::string("8 key ") + key + "\n", true, 14, {}, true);
        EXPECT_EQ(run.Var("f.after"), "1") << key;
    }
}

}  // namespace
}  // namespace velmora::test
