// Self-voicing through the engine executable: the V key, what each click wait and a stop's links
// say (in order, once, ruby read as its reading) in the -tts transcript, the notice without a
// speech service, and Shift+C's copy of the page.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

const char kThreePages[] =
    "[&linetag allow=0]\n"
    "[rp]First line.[rt][ruby text=かんじ]漢字[/ruby]を読む。@\n"
    "More of page one.@\n"
    "[rp]Second page.@\n"
    "[rp]Third page.@\n"
    "[stop]\n";

struct SpeechRun {
    std::vector<std::string> lines;  // the transcript
    std::map<std::string, std::string> vars;
    ProcessResult process;
};

// A page, then a choice of two links at a stop; each link leads to a page of its own.
const char kChoice[] =
    "[&linetag allow=0]\n"
    "[rp]The road forks.@\n"
    "[rp]Which way?[rt][link label=L]左へ[/link][link label=R]右へ[/link][stop]\n"
    "*L\n[rp]Went left.@\n[stop]\n"
    "*R\n[rp]Went right.@\n[stop]\n";

SpeechRun RunGame(TempDir& dir, const std::string& input, bool transcript, const char* script = kThreePages)
{
    dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    dir.Write("game/main.iet", script);
    std::vector<std::string> args{dir / "game", "-frames", "24", "-vars", dir / "vars.txt", "-log", "1",
                                  "-savedir", dir / "save", "-input", dir.Write("input.txt", input),
                                  "-fixedstep", "-headless"};
    if (transcript)
        args.insert(args.end(), {"-tts", dir / "tts.txt"});
    SpeechRun run;
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + dir.Path()});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    run.vars = ReadVarsFile(dir / "vars.txt");
    std::istringstream text(transcript ? ReadFileBytes(dir / "tts.txt") : std::string());
    for (std::string line; std::getline(text, line);)
        run.lines.push_back(line);
    return run;
}

TEST(SpeechExecutable, EachWaitSaysWhatAppearedOnceAndInOrder)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> lines;
        const char* setting;
    };
    const Case cases[] = {
        {"off by default: nothing is said", "3 click 5 5\n6 click 5 5\n", {}, ""},
        {"on from the first wait: every wait once, ruby as its reading",
         "1 key v\n4 click 5 5\n7 click 5 5\n10 click 5 5\n",
         {"First line. かんじを読む。", "[cancel]", "More of page one.", "[cancel]", "Second page.", "[cancel]",
          "Third page."},
         "1"},
        {"turned off, then on again in a wait: that wait's page is said then",
         "1 key v\n4 click 5 5\n6 key v\n8 click 5 5\n10 click 5 5\n12 key v\n",
         {"First line. かんじを読む。", "[cancel]", "More of page one.", "[cancel]", "Third page."}, "1"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SpeechRun run = RunGame(dir, c.input, true);
        EXPECT_EQ(run.lines, c.lines) << c.name;
        EXPECT_EQ(run.vars["s.pref.selfvoicing"], c.setting) << c.name;
    }
}

TEST(SpeechExecutable, AStopSaysItsLinksOnceTheyHaveAppeared)
{
    TempDir dir;
    SpeechRun run = RunGame(dir, "1 key v\n4 click 5 5\n", true, kChoice);
    const std::vector<std::string> lines{"The road forks.", "[cancel]", "Which way? 左へ 右へ"};
    EXPECT_EQ(run.lines, lines);
}

// Shift+C copies the whole page (the transcript records each copy), self-voicing on or off; the
// chord leaves skipping off, and C alone copies nothing.
TEST(SpeechExecutable, ShiftCCopiesTheCurrentPage)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"self-voicing off: the page so far, ruby as its reading",
         "3 click 5 5\n6 down shift\n6 key c\n7 up shift\n",
         {"[clipboard] First line. かんじを読む。More of page one."}},
        {"self-voicing on: what is said, then the copy",
         "1 key v\n5 down shift\n5 key c\n6 up shift\n8 click 5 5\n",
         {"First line. かんじを読む。", "[clipboard] First line. かんじを読む。", "[cancel]", "More of page one."}},
        {"C without Shift copies nothing", "3 key c\n", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SpeechRun run = RunGame(dir, c.input, true);
        EXPECT_EQ(run.lines, c.lines) << c.name;
    }
}

TEST(SpeechExecutable, WithoutASpeechServiceTurningItOnSaysWhyOnce)
{
    TempDir dir;
    SpeechRun run = RunGame(dir, "1 key v\n3 key v\n5 key v\n", false);
    const std::string notice = "no speech service is available";
    const size_t first = run.process.err.find(notice);
    ASSERT_NE(first, std::string::npos) << run.process.err;
    EXPECT_EQ(run.process.err.find(notice, first + 1), std::string::npos) << run.process.err;
    EXPECT_EQ(run.vars["s.pref.selfvoicing"], "1");
}

}  // namespace
}  // namespace velmora::test
