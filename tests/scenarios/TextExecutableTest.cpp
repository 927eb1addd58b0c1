// Message layers through the engine executable: where text goes when the page or the layer
// has no room for it, and the text syntax a scenario's first lines meet.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace velmora {
namespace {

struct TextRun {
    test::ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

TextRun RunGame(const test::TempDir& game, int frames, const std::string& input)
{
    test::TempDir work;
    TextRun run;
    run.process = test::RunProcess(VELMORA_EXECUTABLE,
                                   {game.Path(), "-frames", std::to_string(frames), "-input",
                                    work.Write("input.txt", input), "-vars", work / "vars.txt", "-log", "2",
                                    "-savedir", work / "save", "-fixedstep", "-headless"},
                                   {"XDG_DATA_HOME=" + work.Path()});
    run.vars = test::ReadVarsFile(work / "vars.txt");
    return run;
}

// A layer holding two lines of four full-width characters: a block that meets the full page
// waits for the first click and goes on the next page; the second click reaches a layer lower
// than one line, which drops its text at once and says how high a line is.
TEST(TextExecutable, TextGoesOnTheNextPageUnlessNoPageCanHoldIt)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet",
               "[&linetag allow=0][chgmsg id=m][font width=96 height=70]\n"
               "あいうえかきくけ[var name=f.first data=1]さしすせ[var name=f.second data=1]@\n"
               "[chgmsg id=low][font height=20]\n"
               "あ[var name=f.low data=1]\n[stop]\n");
    struct Case {
        int frames;
        const char* second;
        const char* low;
        std::string err;
    } cases[] = {
        {10, "<unset>", "<unset>", "main.iet(2): メッセージレイヤがあふれました。(さしすせ)\n"},
        {20, "1", "<unset>", "main.iet(2): メッセージレイヤがあふれました。(さしすせ)\n"},
        {30, "1", "1",
         "main.iet(2): メッセージレイヤがあふれました。(さしすせ)\n"
         "main.iet(4): the message layer is 20 px high; a line of this font needs 32 px (あ)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        TextRun run = RunGame(game, c.frames, "10 click 5 5\n20 click 5 5\n");
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("f.first"), "1");
        EXPECT_EQ(run.Var("f.second"), c.second);
        EXPECT_EQ(run.Var("f.low"), c.low);
        EXPECT_EQ(run.Var("s.overflowed"), "1");
        EXPECT_EQ(run.process.err, c.err);
    }
}

// Ten characters, each staggered 100 ms by the game and taking 100 ms: the last one is in place
// 1,000 ms after the first starts. The player's text speed s.pref.textspeed paces them instead:
// at 20 characters a second 500 ms, at -1 (instant) the first frame. The wait for the
// appearance ends in the frame predicted from the setting (frames are 1024/17066 ms apart),
// not two frames before it.
// What the page records of a few lines (get_message_tags): the blanks after a tag are dropped
// unless a backslash keeps them; a line that ends in a tag gets no line break from the line-end
// insertion; print prints its value as text; a bare @ waits for a click in the middle of a run
// (the blank after it stays), and an @ inside a tag's value is text.
TEST(TextExecutable, TheTextSyntaxANewcomerMeets)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet",
               "[&linetag allow=0]\n[&autoinsert target=lineend command=\"[rt]\"]\n[var name=f.x data=7]\n"
               "[chgmsg id=m]\n"
               "[font size=20]   one\n"
               "[font size=20]\\   two\n"
               "three [print data=$f.x]\n"
               "four@five\n"
               "Look!@ There.[print data=\"$'me' + '@' + 'example.org'\"]\n"
               "[/chgmsg]\n"
               "[var name=f.m system=get_message_tags id=m]\n[exit]\n");
    TextRun run = RunGame(game, 60, "20 click 1 1\n30 click 1 1\n");
    EXPECT_EQ(run.process.err, "");
    const char* expected[] = {"font,size,20", "\\,one", "rt",      "font,size,20", "\\,   two",
                              "rt",           "\\,three ", "\\,7", "\\,four",      "\\,five", "rt",
                              "\\,Look!",   "\\, There.", "\\,me@example.org"};
    ASSERT_EQ(run.Var("f.m.size"), std::to_string(std::size(expected)));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(run.Var("f.m." + std::to_string(i)), expected[i]) << i;
}

TEST(TextExecutable, ThePlayersTextSpeedPacesTheAppearance)
{
    struct Case {
        const char* speed;
        uint32_t ms;  // from the first frame's run to the last character in place
    } cases[] = {{"0", 1000}, {"20", 500}, {"50", 200}, {"-1", 0}};
    for (const Case& c : cases) {
        test::TempDir game;
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("main.iet", std::string("[&linetag allow=0][var name=s.pref.textspeed data=") + c.speed +
                                   "][chgmsg id=m][font width=300 height=40]\n"
                                   "[scetween mode=add type=in param=alpha diff=-255 msec=100 delay=100]\n"
                                   "abcdefghij[wait scenario=1][var name=f.done data=1]\n[stop]\n");
        // Frame n runs at n x 17066 / 1024 ms after frame 0: the first after the end is when the
        // wait sees the tweens done.
        int due = 0;
        while (static_cast<uint32_t>(due) * 17066u / 1024u < c.ms)
            ++due;
        const int early = due - 2;
        if (early >= 1) {
            EXPECT_EQ(RunGame(game, early, "").Var("f.done"), "<unset>") << c.speed << " at frame " << early;
        }
        EXPECT_EQ(RunGame(game, due + 2, "").Var("f.done"), "1") << c.speed << " at frame " << due + 2;
    }
}

}  // namespace
}  // namespace velmora
