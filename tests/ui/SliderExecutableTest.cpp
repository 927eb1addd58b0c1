// Sliders through the engine executable: knob placement, grabbing, dragging, bad attributes.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {
namespace {

struct SliderRun {
    TempDir game;
    TempDir work;
    ProcessResult process;

    // Looks a variable up in the dump the process left behind, so RunSlider must have run first.
    // The newline put in front lets the first line match like the others and keeps a name from
    // matching the tail of a longer one.
    std::string Var(const std::string& name)
    {
        const std::string text = "\n" + ReadFileBytes(work / "vars.txt");
        const size_t at = text.find("\n" + name + "=");
        if (at == std::string::npos)
            return "<unset>";
        // Skips the leading newline and the '='. For "\nf.vol=77\n", at is 0 and the name has 5
        // characters, so the value starts at 7 and ends before the newline at 9. A last line
        // without a newline is taken to the end of the text.
        const size_t start = at + name.size() + 2;
        return text.substr(start, text.find('\n', start) - start);
    }
    int Count(const std::string& text) const
    {
        int count = 0;
        for (size_t at = 0; (at = process.err.find(text, at)) != std::string::npos; at += text.size())
            ++count;
        return count;
    }
};

// The pixel is 0xAARRGGBB, so 0xFF00FF00 is opaque green. A failed ASSERT leaves just this helper;
// RunSlider carries on and the test is marked failed.
void WriteImage(TempDir& dir, const std::string& name, int32_t width, int32_t height, uint32_t pixel)
{
    CSurface surface;
    ASSERT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
    surface.fill(pixel);
    std::string png;
    ASSERT_FALSE(CPng().saveSimple(surface, png, -1));
    dir.Write(name + ".png", png);
}

// A 200 x 10 green track at (100, 200) with a 20 x 10 white knob: 180 pixels of travel for
// 0 to 100, so 50 puts the knob at 190, centred on the track. Under it, a black layer with a
// click handler reaches 10 pixels past the track on every side. Two sliders that must be
// refused (no width or height; an empty range) and a uidel of an unknown id come after it.
void RunSlider(SliderRun& run, const std::string& input, int frames, const std::string& shot = "")
{
    run.game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=640\nHEIGHT=480\n");
    run.game.Write("main.iet",
                   "[&linetag allow=0]\n"
                   "[var name=f.vol data=50]\n"
                   "[lyc id=0bg file=black][lyc id=1under file=under][lyprop id=1under left=90 top=195][flip]\n"
                   "[slider id=vol x=100 y=200 width=200 background_path=track controller_path=knob var_min=0 "
                   "var_max=100 var_name=f.vol]\n"
                   "[slider id=bad x=0 y=0 background_path=track controller_path=knob var_min=0 var_max=100 var_name=f.x]\n"
                   "[slider id=flat x=0 y=300 width=200 background_path=track controller_path=knob var_min=5 var_max=5 "
                   "var_name=f.x]\n"
                   "[uidel id=nothing]\n"
                   "[setonclick id=1under handler=var name=f.underclicked data=1]\n"
                   "Wait@[var name=f.advanced data=1][stop]\n");
    WriteImage(run.game, "black", 640, 480, 0xFF000000u);
    WriteImage(run.game, "track", 200, 10, 0xFF00FF00u);
    WriteImage(run.game, "knob", 20, 10, 0xFFFFFFFFu);
    WriteImage(run.game, "under", 220, 30, 0xFF000000u);
    std::vector<std::string> args{run.game.Path(), "-frames", std::to_string(frames), "-vars", run.work / "vars.txt",
                                  "-log", "2", "-savedir", run.work / "save", "-input",
                                  run.work.Write("input.txt", input), "-fsr"};
    if (!shot.empty())
        args.insert(args.end(), {"-shots", shot + ":" + run.work / "shot.png"});
    args.insert(args.end(), {"-fixedstep", "-headless"});
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + run.work.Path()});
}

// 0xRRGGBB, each channel rounded to 0 or 255.
uint32_t Pixel(const std::string& path, int32_t x, int32_t y)
{
    CFile file;
    CSurface surface;
    // Both calls return true on failure. 0x00DEAD can never come out of the rounding below, so an
    // unreadable screenshot fails every colour comparison.
    if (file.Open(path) || CPng().load(&surface, file))
        return 0xDEADu;
    const uint32_t value = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
    uint32_t colour = 0;
    // Alpha is left out. As an example, 0x10F07F becomes 0x00FF00: 0x10 and 0x7F are below 128,
    // 0xF0 is not.
    for (int shift : {16, 8, 0})
        colour |= (((value >> shift) & 0xFFu) >= 128 ? 0xFFu : 0u) << shift;
    return colour;
}

// A press on the knob grabs it; one on the track jumps the knob there (centred on the pointer)
// and grabs it. Either press is the slider's: the click wait and the layer under it see none.
TEST(SliderExecutable, DragsAndTrackPressesWriteTheVariableAndThePressIsTheSliders)
{
    struct Case {
        const char* what;
        const char* input;
        const char* vol;
        const char* under;     // the layer under the slider took the press
        const char* advanced;  // the click wait ended
    };
    const char* no = "<unset>";
    const Case cases[] = {
        {"a press on the track beside the knob", "10 move 150 205\n11 down lbutton\n12 up lbutton\n", "22", no, no},
        {"a press on the track, then a drag", "10 move 150 205\n11 down lbutton\n13 move 160 205\n15 up lbutton\n",
         "27", no, no},
        {"a press on the track's far end", "10 click 299 209\n", "100", no, no},
        {"a press on the knob's left edge", "10 move 190 205\n11 down lbutton\n15 up lbutton\n", "50", no, no},
        {"grabbed and released without moving", "10 move 200 205\n11 down lbutton\n15 up lbutton\n", "50", no, no},
        {"dragged by 50 pixels", "10 move 200 205\n11 down lbutton\n13 move 250 205\n15 up lbutton\n", "77", no,
         no},
        {"dragged past the far end", "10 move 205 205\n11 down lbutton\n13 move 500 100\n15 up lbutton\n", "100", no,
         no},
        {"dragged past the start", "10 move 205 205\n11 down lbutton\n13 move 20 205\n15 up lbutton\n", "0", no, no},
        {"moved after the release", "10 move 200 205\n11 down lbutton\n13 move 500 205\n14 up lbutton\n"
                                    "16 move 100 205\n",
         "100", no, no},
        {"a press beside the track, on the layer", "10 move 150 215\n11 down lbutton\n13 move 250 205\n"
                                                   "15 up lbutton\n",
         "50", "1", no},
        {"a press held from before, moved onto the track", "10 move 150 215\n11 down lbutton\n13 move 150 205\n"
                                                           "15 up lbutton\n",
         "50", "1", no},
        {"a press away from both", "10 click 150 300\n", "50", no, "1"},
        {"no input", "", "50", no, no},
    };
    for (const Case& c : cases) {
        SliderRun run;
        RunSlider(run, c.input, 20);
        EXPECT_EQ(run.process.exitCode, 0) << c.what;
        EXPECT_EQ(run.Var("f.vol"), c.vol) << c.what;
        EXPECT_EQ(run.Var("f.underclicked"), c.under) << c.what;
        EXPECT_EQ(run.Var("f.advanced"), c.advanced) << c.what;
    }
}

TEST(SliderExecutable, TheKnobIsDrawnWhereTheValuePutsItOverTheTrack)
{
    SliderRun still;
    RunSlider(still, "", 10, "5");
    const std::string stillShot = still.work / "shot.png";
    // The probes sit on both sides of each edge: the knob covers x 190 to 209 and the track starts
    // at 100, so an error of one pixel shows.
    EXPECT_EQ(Pixel(stillShot, 199, 205), 0xFFFFFFu);  // the knob, mid-track
    EXPECT_EQ(Pixel(stillShot, 190, 205), 0xFFFFFFu);
    EXPECT_EQ(Pixel(stillShot, 189, 205), 0x00FF00u);  // the track around it
    EXPECT_EQ(Pixel(stillShot, 210, 205), 0x00FF00u);
    EXPECT_EQ(Pixel(stillShot, 100, 200), 0x00FF00u);
    EXPECT_EQ(Pixel(stillShot, 99, 205), 0x000000u);
    // The refused sliders drew nothing.
    EXPECT_EQ(Pixel(stillShot, 5, 5), 0x000000u);
    // This point would lie inside the track of the slider with the empty range, which was placed
    // at (0, 300).
    EXPECT_EQ(Pixel(stillShot, 5, 305), 0x000000u);

    SliderRun dragged;
    // The button is never released, so the shot at frame 18 shows the knob during the drag. It is
    // held at 180 pixels of travel and covers x 280 to 299.
    RunSlider(dragged, "10 move 205 205\n11 down lbutton\n13 move 600 205\n", 20, "18");
    const std::string draggedShot = dragged.work / "shot.png";
    EXPECT_EQ(Pixel(draggedShot, 299, 205), 0xFFFFFFu);  // pinned at the far end
    EXPECT_EQ(Pixel(draggedShot, 280, 205), 0xFFFFFFu);
    EXPECT_EQ(Pixel(draggedShot, 279, 205), 0x00FF00u);
    EXPECT_EQ(Pixel(draggedShot, 300, 205), 0x000000u);
}

TEST(SliderExecutable, MissingOrientationAndAnEmptyRangeAreRefusedWithOneMessageEach)
{
    SliderRun run;
    RunSlider(run, "", 10);
    EXPECT_EQ(run.process.exitCode, 0);
    // The first names what it lacks.
    EXPECT_EQ(run.process.err, "main.iet(5): [slider] width も height もありません。横向きなら width、縦向きなら height を"
                               "指定してください。\n"
                               "main.iet(6): [slider] パラメータが不足しているか、間違っています。\n");
    EXPECT_EQ(run.Var("f.vol"), "50");
}

}  // namespace
}  // namespace velmora::test
