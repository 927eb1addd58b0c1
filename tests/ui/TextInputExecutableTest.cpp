// Text input through the engine executable in a Shift_JIS game: the text field and the in-layer
// editor with scripted typing, compositions drawn underlined, and the Enter that finishes.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

struct ImeRun {
    TempDir game;
    TempDir work;
    ProcessResult process;

    std::string Var(const std::string& name)
    {
        const std::string text = "\n" + ReadFileBytes(work / "vars.txt");
        const size_t at = text.find("\n" + name + "=");
        if (at == std::string::npos)
            return "<unset>";
        const size_t start = at + name.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    }
    std::string Shot(int frame) { return work / ("shot" + std::to_string(frame) + ".png"); }
};

// The field (200 x 24 at 100, 100), a click wait, then the in-layer editor on the message layer
// at the top left. A control-skip handler tells whether Ctrl started skipping during the field.
const char* const kScript = "[&linetag allow=0]\n"
                            "[setoncontrolskipin handler=var name=f.skipped data=1]\n"
                            "[ime type=field left=100 top=100 width=200 height=24 varname=f.name]\n"
                            "[var name=f.first data=1]\n"
                            "[@]\n"
                            "[var name=f.passed data=1]\n"
                            "[ime default=ab varname=f.typed]\n"
                            "[var name=f.second data=1]\n"
                            "[stop]\n";

// Frame 0 opens the field. An Enter within its first second does nothing; the one at 100 stores
// the text; the click at 130 passes the click wait and opens the editor.
const char* const kInput = "10 key backspace\n"
                           "12 text abc\n"
                           "20 key enter\n"
                           "30 compose かな\n"
                           "40 compose\n"
                           "50 down ctrl\n"
                           "51 key a\n"
                           "55 up ctrl\n"
                           "100 key enter\n"
                           "130 click 10 10\n"
                           "140 key backspace\n"
                           "141 text あ\n"
                           "150 compose いう\n"
                           "160 compose\n"
                           "170 key enter\n";

void RunIme(ImeRun& run, int frames, const std::vector<int>& shots = {})
{
    run.game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
    run.game.Write("main.iet", kScript);
    std::vector<std::string> args{run.game.Path(), "-frames", std::to_string(frames), "-vars", run.work / "vars.txt",
                                  "-log", "2", "-savedir", run.work / "save", "-input",
                                  run.work.Write("input.txt", kInput), "-fsr"};
    std::string list;
    for (int frame : shots)
        list += (list.empty() ? "" : ",") + std::to_string(frame) + ":" + run.Shot(frame);
    if (!list.empty())
        args.insert(args.end(), {"-shots", list});
    args.insert(args.end(), {"-fixedstep", "-headless"});
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
}

// The longest horizontal run of pixels inside the rectangle whose brightest channel passes
// `ink`.
int LongestRun(const std::string& path, int32_t left, int32_t top, int32_t right, int32_t bottom,
               const std::function<bool(uint32_t level)>& ink)
{
    CFile file;
    CSurface surface;
    if (file.Open(path) || CPng().load(&surface, file))
        return -1;
    int longest = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        int run = 0;
        for (int32_t x = left; x <= right; ++x) {
            const uint32_t value = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
            const uint32_t level = std::max({(value >> 16) & 0xFFu, (value >> 8) & 0xFFu, value & 0xFFu});
            run = ink(level) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

TEST(TextInputExecutable, TheFieldStoresWhatWasTypedAndItsEnterDoesNotPassTheClickWait)
{
    ImeRun run;
    RunIme(run, 125);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.Var("f.name"), "abc");
    EXPECT_EQ(run.Var("f.first"), "1");
    EXPECT_EQ(run.Var("f.passed"), "<unset>");   // the finishing Enter was used up
    EXPECT_EQ(run.Var("f.skipped"), "<unset>");  // Ctrl held in the field started no skip
}

TEST(TextInputExecutable, AnEnterWithinTheFirstSecondDoesNotFinishTheField)
{
    ImeRun run;
    RunIme(run, 60);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.first"), "<unset>");
    EXPECT_EQ(run.Var("f.name"), "abc");  // the variable follows the typing
}

TEST(TextInputExecutable, TheInLayerEditorKeepsWholeCharactersInTheGameEncoding)
{
    ImeRun run;
    RunIme(run, 200);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.process.err, "");
    EXPECT_EQ(run.Var("f.name"), "abc");
    EXPECT_EQ(run.Var("f.passed"), "1");
    EXPECT_EQ(run.Var("f.typed"), "a\x82\xA0");
    EXPECT_EQ(run.Var("f.second"), "1");
}

TEST(TextInputExecutable, CompositionsAreDrawnUnderlined)
{
    ImeRun run;
    RunIme(run, 165, {32, 42, 152, 162});
    ASSERT_EQ(run.process.exitCode, 0);
    auto dark = [](uint32_t level) { return level < 96; };
    auto bright = [](uint32_t level) { return level > 160; };
    // In the field (black text on white): the composition's underline is a long dark line; the
    // committed text alone has none.
    EXPECT_GE(LongestRun(run.Shot(32), 102, 102, 297, 121, dark), 30);
    EXPECT_LT(LongestRun(run.Shot(42), 102, 102, 297, 121, dark), 20);
    // In the message layer (white text on black): likewise a long bright line.
    EXPECT_GE(LongestRun(run.Shot(152), 0, 0, 300, 40, bright), 30);
    EXPECT_LT(LongestRun(run.Shot(162), 0, 0, 300, 40, bright), 20);
}

// A field whose default starts selected: what the player does first decides whether the
// default stays, goes or is kept to write on. The band behind the selected default (blue-grey
// on the white box) shows until then.
TEST(TextInputExecutable, ASelectedDefaultIsReplacedByTypingAndKeptByEnter)
{
    struct Case {
        const char* name;
        const char* input;
        const char* stored;
    } cases[] = {
        {"typing replaces it", "10 text Mio\n70 key enter\n", "Mio"},
        {"Enter keeps it", "70 key enter\n", "Hal"},
        {"Backspace empties it", "10 key backspace\n12 text K\n70 key enter\n", "K"},
        {"a caret key keeps it to write on", "10 key end\n12 text u\n70 key enter\n", "Halu"},
        {"a paste replaces it", "10 down ctrl\n11 key v\n12 up ctrl\n70 key enter\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImeRun run;
        run.game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
        run.game.Write("main.iet", "[&linetag allow=0]\n[var name=f.name data=Hal]\n"
                                   "[ime type=field left=100 top=100 width=200 height=24 default=$f.name select=1 "
                                   "varname=f.name]\n[var name=f.done data=1]\n[stop]\n");
        run.process = RunProcess(VELMORA_EXECUTABLE,
                                 {run.game.Path(), "-frames", "80", "-vars", run.work / "vars.txt", "-log", "2",
                                  "-savedir", run.work / "save", "-input", run.work.Write("input.txt", c.input),
                                  "-shots", "5:" + run.Shot(5) + ",30:" + run.Shot(30), "-fsr", "-fixedstep",
                                  "-headless"},
                                 {"XDG_DATA_HOME=" + run.work.Path()});
        EXPECT_EQ(run.process.exitCode, 0);
        EXPECT_EQ(run.Var("f.done"), "1");
        EXPECT_EQ(run.Var("f.name"), c.stored);
        auto band = [](uint32_t level) { return level > 200 && level < 250; };
        EXPECT_GE(LongestRun(run.Shot(5), 102, 104, 297, 104, band), 20) << "the default shows selected";
        if (std::string(c.name) != "Enter keeps it") {
            EXPECT_LT(LongestRun(run.Shot(30), 102, 104, 297, 104, band), 5) << "the selection has ended";
        }
    }
}

}  // namespace
}  // namespace velmora::test
