// The backlog through the engine executable: pages stored at rp, the view opened with the wheel,
// scrolled, left, and what the var functions read of it.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

struct EngineRun {
    ProcessResult process;
    TempDir work;

    // How many stderr lines end with `text`.
    int Count(const std::string& text) const
    {
        int count = 0;
        for (size_t at = 0; (at = process.err.find(text + "\n", at)) != std::string::npos; at += text.size())
            ++count;
        return count;
    }
    std::string Var(const std::string& name)
    {
        auto vars = ReadVarsFile(work / "vars.txt");
        auto found = vars.find(name);
        return found == vars.end() ? "<unset>" : found->second;
    }
};

// A 320 x 240 UTF-8 game with `script` as main.iet.
void RunGame(EngineRun& run, const std::string& script, int frames, const std::string& input,
             const std::vector<std::string>& extra = {})
{
    TempDir& work = run.work;
    work.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    work.Write("game/main.iet", "[&linetag allow=0]\n" + script);
    std::vector<std::string> args{work / "game", "-frames", std::to_string(frames), "-vars", work / "vars.txt",
                                  "-log", "2", "-savedir", work / "save", "-input", work.Write("input.txt", input)};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-fixedstep", "-headless"});
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
}

// The pixels of rows [top, bottom) of a shot that are text-white and text-green.
struct Ink {
    int white = 0, green = 0;
};

Ink CountInk(const std::string& path, int32_t top, int32_t bottom)
{
    CSurface surface;
    CFile file;
    CPng png;
    Ink ink;
    EXPECT_FALSE(file.Open(path) || png.load(&surface, file)) << path;
    for (int32_t y = top; y < bottom && y < surface.getHeight(); ++y) {
        for (int32_t x = 0; x < surface.getWidth(); ++x) {
            const uint32_t p = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
            const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            ink.white += r > 200 && g > 200 && b > 200;
            ink.green += g > 200 && r < 60 && b < 60;
        }
    }
    return ink;
}

// The game layer prints at the top; the backlog view draws its pages from y = 120. The second
// page opens a green font that the third page starts in and closes.
const char* const kFourPages =
    "[chgmsg id=backlog][font left=0 top=120][/chgmsg]\n"
    "[backlog allow=1]\n"
    "[setonbacklogin handler=debugprint data=backlog-in]\n"
    "[setonbacklogout handler=debugprint data=backlog-out]\n"
    "[fontinit]one@\n[rp]\n"
    "two[font color=0x00ff00]@\n[rp]\n"
    "three[/font]@\n[rp]\n"
    "four@\n"
    "[var name=f.after data=1]\n"
    "[var name=f.size system=get_backlog_size]\n"
    "[var name=f.third system=get_backlog_tags page=2 allfont=1]\n"
    "[stop]\n";

// A backlog that keeps no fonts drops those inside a line too, however the line is kept.
TEST(BacklogScenario, WithoutFontsAPageKeepsOnlyItsText)
{
    EngineRun run;
    RunGame(run, "[backlog allow=1 includefont=0]\none[font color=0x00ff00]two[/font]three@\n[rp]\n"
                 "[var name=f.page system=get_backlog_tags page=0]\n[stop]\n", 10, "2 click 5 5\n");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.page.size"), "3");
    EXPECT_EQ(run.Var("f.page.0") + run.Var("f.page.1") + run.Var("f.page.2"), "\\,one\\,two\\,three");
}

TEST(BacklogScenario, TheWheelShowsEarlierPagesInTheirFontsAndDownPastTheNewestLeaves)
{
    EngineRun run;
    RunGame(run, kFourPages, 30,
            "2 click 5 5\n4 click 5 5\n6 click 5 5\n"
            "10 wheel up\n14 wheel up\n"
            "18 key down\n20 key down\n"
            "24 click 5 5\n",
            {"-shots", "7:" + run.work / "game.png" + ",11:" + run.work / "third.png" + ",15:" +
                           run.work / "second.png" + ",23:" + run.work / "left.png"});
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;

    const Ink before = CountInk(run.work / "game.png", 120, 240);
    EXPECT_EQ(before.white + before.green, 0) << "no view before the wheel";
    // The third page begins inside the green font the second page opened.
    const Ink third = CountInk(run.work / "third.png", 120, 240);
    EXPECT_GT(third.green, 20);
    EXPECT_EQ(third.white, 0);
    const Ink second = CountInk(run.work / "second.png", 120, 240);
    EXPECT_GT(second.white, 20);
    EXPECT_EQ(second.green, 0);
    EXPECT_GT(CountInk(run.work / "second.png", 0, 100).white, 20) << "the game's page stays";
    const Ink left = CountInk(run.work / "left.png", 120, 240);
    EXPECT_EQ(left.white + left.green, 0) << "leaving clears the view";

    EXPECT_EQ(run.Count("backlog-in"), 1);
    EXPECT_EQ(run.Count("backlog-out"), 1);
    // Leaving kept the click wait: only the click at frame 24 went on.
    EXPECT_EQ(run.Var("f.after"), "1");
    EXPECT_EQ(run.Var("f.size"), "3");
    EXPECT_EQ(run.Var("f.third.size"), "4");  // two fonts, the text and the /font
    EXPECT_EQ(run.Var("f.third.2"), "\\,three");
    EXPECT_EQ(run.Var("f.third.3"), "/font");
}

TEST(BacklogScenario, OpensFromAStopAsFromAClickWait)
{
    EngineRun run;
    RunGame(run,
            "[backlog allow=1]\n[setonbacklogin handler=debugprint data=backlog-in]\n"
            "[setonbacklogout handler=debugprint data=backlog-out]\none\n[rp]\n[stop]\n",
            12, "4 key up\n8 key escape\n");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Count("backlog-in"), 1);
    EXPECT_EQ(run.Count("backlog-out"), 1);
}

TEST(BacklogScenario, TheViewStaysShutUntilAllowedAndWhileEmpty)
{
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        {"not allowed", "one@\n[rp]\ntwo@\n[var name=f.after data=1]\n[stop]\n"},
        {"nothing stored", "[backlog allow=1]\none@\n[var name=f.after data=1]\n[stop]\n"},
        {"not stored", "[backlog allow=1]\n[writebacklog]\none@\n[rp]\ntwo@\n[var name=f.after data=1]\n[stop]\n"},
    };
    for (const Case& c : cases) {
        EngineRun run;
        RunGame(run, std::string("[setonbacklogin handler=debugprint data=backlog-in]\n") + c.script, 12,
                "2 click 5 5\n5 wheel up\n8 click 5 5\n");
        EXPECT_EQ(run.Count("backlog-in"), 0) << c.name;
        EXPECT_EQ(run.Var("f.after"), "1") << c.name << ": the click wait went on";
    }
}

// `seconds` of 8 kHz 16-bit mono silence as a RIFF WAVE file.
std::string SilentWave(int seconds)
{
    const uint32_t data = 16000u * static_cast<uint32_t>(seconds);
    auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + u32(36 + data) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

TEST(BacklogScenario, ClickingAVoicedLineInTheViewPlaysTheVoiceAgain)
{
    // The voice is stopped before the view opens; the backlog-out handler sees the effect
    // channels as the view leaves them.
    const std::string script = "[chgmsg id=backlog][font left=0 top=120][/chgmsg]\n"
                               "[backlog allow=1]\n"
                               "[setonbacklogout handler=var name=f.sound system=get_sound_info]\n"
                               "[voice id=v file=hello]Hello[/voice]@\n[sestop id=v]\n[rp]\nnext@\n[stop]\n";
    struct Case {
        const char* name;
        const char* click;
        const char* playing;
    } cases[] = {{"clicked", "255 click 20 130\n", "1"}, {"not clicked", "", "<unset>"}};
    for (const Case& c : cases) {
        EngineRun run;
        run.work.Write("game/hello.wav", SilentWave(3));
        RunGame(run, script, 280, std::string("2 click 5 5\n250 wheel up\n") + c.click + "265 key escape\n");
        ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("f.sound.0.playing"), c.playing) << c.name;
    }
}

TEST(BacklogScenario, KeepsTheNewestHundredAndOnePagesWithTextAndTheirAnnotation)
{
    std::string script = "[var name=s.backlog.annotation data=Mio]\n";
    for (int i = 0; i < 102; ++i)
        script += "p" + std::to_string(i) + "\n[rp]\n";
    script += "[rt]\n[rp]\n"                        // tags alone: no page
              "q\n[rp backlog=0]\n"                  // kept out by its tag
              "[writebacklog mode=0]\nr\n[rp]\n"     // kept out by the switch
              "s\n[rp backlog=1]\n"                  // the tag wins over the switch
              "[var name=f.size system=get_backlog_size]\n"
              "[var name=f.oldest system=get_backlog_tags page=0]\n"
              "[var name=f.newest system=get_backlog_tags page=100]\n"
              "[stop]\n";
    EngineRun run;
    RunGame(run, script, 3, "");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.size"), "101");
    EXPECT_EQ(run.Var("f.oldest.0"), "\\,p2,annotation,Mio");
    EXPECT_EQ(run.Var("f.newest.0"), "\\,s,annotation,Mio");
}

// A history screen's reading of a page: its lines as the player read them (a ruby's base, not
// its reading; no empty last line), and the first of its voices to replay; a page without a
// voice, and one the backlog does not hold.
TEST(BacklogScenario, ThePageTextComesLineByLineWithItsFirstVoice)
{
    const char* const script =
        "[voice id=hana file=v1]one [ruby text=yomi]kan[/ruby]ji[/voice][rt]\n"
        "[voice id=ren file=v2]two[/voice][rt]\n[rp]\n"
        "plain[rt]\n[rt]\n[rp]\n"
        "[var name=f.a system=get_backlog_text page=0]\n"
        "[var name=f.b system=get_backlog_text page=1]\n"
        "[var name=f.c system=get_backlog_text page=2]\n"
        "[stop]\n";
    EngineRun run;
    RunGame(run, script, 3, "");
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    const std::pair<const char*, const char*> expected[] = {
        {"f.a.size", "2"}, {"f.a.0", "one kanji"}, {"f.a.1", "two"}, {"f.a.voice", "v1"}, {"f.a.voiceid", "hana"},
        {"f.b.size", "1"}, {"f.b.0", "plain"}, {"f.b.voice", ""}, {"f.b.voiceid", ""}, {"f.c.size", "<unset>"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(run.Var(name), value) << name;
}

}  // namespace
}  // namespace velmora::test
