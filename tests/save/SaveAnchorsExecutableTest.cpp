// Saves across an update of the game, through the engine: positions found again in edited
// scenarios, read marks that follow the text, older saves, and velmora-check --saves.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

const char kSystemIni[] = "[SYSTEM]\nCHARSET=utf-8\n\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n";
// The first run saves in slot.dat and sets g.phase; every later run loads slot.dat at once.
const char kHead[] =
    "[&linetag allow=0]\n"
    "[if estimate=\"g.phase==1\"][load file=slot.dat][/if]\n"
    "[chgmsg id=msg][lyprop id=~msg left=10 top=10][font width=300 height=200 size=16]\n";

// A game in its own folder, with a save folder that outlives single runs.
class Game {
public:
    Game() { m_dir.Write("game/system.ini", kSystemIni); }
    Game& Script(const std::string& name, const std::string& text)
    {
        m_dir.Write("game/" + name, text);
        return *this;
    }
    std::string Path(const std::string& name) const { return m_dir / name; }

    // Runs `frames` frames with scripted `input`; returns the variables at exit.
    std::map<std::string, std::string> Run(int frames, const std::string& input = "",
                                           const std::string& shot = "", ProcessResult* process = nullptr) const
    {
        std::vector<std::string> args{m_dir / "game", "-frames", std::to_string(frames), "-vars", m_dir / "vars.txt",
                                      "-log", "2", "-savedir", m_dir / "saves", "-input",
                                      m_dir.Write("input.txt", input), "-fixedstep", "-headless"};
        if (!shot.empty())
            args.insert(args.end(), {"-shots", std::to_string(frames - 1) + ":" + shot});
        ProcessResult result = RunProcess(VELMORA_EXECUTABLE, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        if (process)
            *process = result;
        return ReadVarsFile(m_dir / "vars.txt");
    }
    // velmora-check --saves on the save folder.
    ProcessResult Report() const
    {
        return RunProcess(VELMORA_CHECK_EXECUTABLE, {"--saves", m_dir / "saves", m_dir / "game"},
                          {"XDG_DATA_HOME=" + m_dir.Path()});
    }

private:
    TempDir m_dir;
};

std::string Get(const std::map<std::string, std::string>& vars, const std::string& name)
{
    auto found = vars.find(name);
    return found == vars.end() ? "<unset>" : found->second;
}

// Twenty lines under a new label, each marking that it ran.
std::string Inserted(const char* label, int count)
{
    std::string text = label ? std::string("*") + label + "\n" : "";
    for (int i = 1; i <= count; ++i)
        text += "[var name=f.wrong data=" + std::to_string(i) + "]Inserted line " + std::to_string(i) + ".@\n";
    return text;
}

const char kSaved[] =
    "[var name=f.at data=1]Line one.@\n"
    "[var name=g.phase data=1][save file=slot.dat]\n"
    "[var name=f.at data=2]Line two.@\n"
    "[var name=f.at data=3]Line three.@\n"
    "[var name=f.end data=1][stop]\n";

TEST(SaveAnchorsExecutable, ASaveResumesAtItsLineAfterLinesAndALabelAreInsertedAboveIt)
{
    Game game;
    game.Script("main.iet", std::string(kHead) + "*scene\n" + kSaved);
    game.Run(10, "3 click 5 5\n");  // saves before line two
    // The unchanged game, loaded: line two is shown.
    auto before = game.Run(10, "", game.Path("unchanged.png"));
    EXPECT_EQ(Get(before, "f.at"), "2");

    game.Script("main.iet", std::string(kHead) + Inserted("prologue", 20) + "*scene\n" + kSaved);
    ProcessResult run;
    auto after = game.Run(10, "", game.Path("edited.png"), &run);
    EXPECT_EQ(Get(after, "f.at"), "2");
    EXPECT_EQ(Get(after, "f.wrong"), "<unset>");
    EXPECT_EQ(ReadFileBytes(game.Path("edited.png")), ReadFileBytes(game.Path("unchanged.png")));
    EXPECT_NE(run.err.find("セーブデータ slot.dat: シナリオ main.iet はこのセーブの後に変更されています。"),
              std::string::npos)
        << run.err;
    // Play goes on from there.
    auto end = game.Run(30, "5 click 5 5\n15 click 5 5\n");
    EXPECT_EQ(Get(end, "f.end"), "1");
    EXPECT_EQ(Get(end, "f.wrong"), "<unset>");
}

TEST(SaveAnchorsExecutable, ADeletedSavedLineResumesAtTheNextLineUnderTheLabel)
{
    Game game;
    game.Script("main.iet", std::string(kHead) + "*scene\n" + kSaved);
    game.Run(10, "3 click 5 5\n");
    std::string edited = std::string(kHead) + "*scene\n" + kSaved;
    const std::string line = "[var name=f.at data=2]Line two.@\n";
    edited.erase(edited.find(line), line.size());
    game.Script("main.iet", edited);
    ProcessResult run;
    auto vars = game.Run(10, "", "", &run);
    EXPECT_EQ(Get(vars, "f.at"), "3");
    EXPECT_NE(run.err.find("(moved, under the same label、保存時はブロック"), std::string::npos) << run.err;
}

TEST(SaveAnchorsExecutable, ASaveInsideACallReturnsToTheRightPlaceInAnEditedCaller)
{
    const std::string sub =
        "*work\n[var name=f.sub data=1]\n[var name=g.phase data=1][save file=slot.dat]\n"
        "[var name=f.resumed data=1]\n[return]\n";
    auto caller = [](const std::string& above) {
        return std::string(kHead) + "*start\n" + above + "[var name=f.before data=1]\n[call file=sub.iet label=work]\n"
               "[var name=f.back data=1]\n[stop]\n";
    };
    Game game;
    game.Script("sub.iet", sub).Script("main.iet", caller(""));
    game.Run(5);
    game.Script("main.iet", caller(Inserted(nullptr, 5) + "[var name=f.more data=1]\n"));
    ProcessResult run;
    auto vars = game.Run(5, "", "", &run);
    EXPECT_EQ(Get(vars, "f.resumed"), "1");
    EXPECT_EQ(Get(vars, "f.back"), "1");
    EXPECT_EQ(Get(vars, "f.wrong"), "<unset>");
    EXPECT_EQ(Get(vars, "f.more"), "<unset>");
    // The callee did not change; the caller's return point moved.
    EXPECT_EQ(run.err.find("シナリオ sub.iet"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("シナリオ main.iet"), std::string::npos) << run.err;
}

TEST(SaveAnchorsExecutable, ASaveFromBeforeAnchorsLoadsAsItDidThen)
{
    // Made by the engine before saves kept anchors, and its saveg.dat before read stamps.
    TempDir dir;
    const std::string fixture = std::string(VELMORA_SOURCE_DIR) + "/tests/save/fixtures/noanchors";
    std::filesystem::copy(fixture, dir.Path(), std::filesystem::copy_options::recursive);
    auto run = RunProcess(VELMORA_EXECUTABLE, {dir / "game", "-savedir", dir / "saves", "-vars", dir / "vars.txt",
                                               "-frames", "10", "-log", "2", "-fixedstep", "-headless"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto vars = ReadVarsFile(dir / "vars.txt");
    EXPECT_EQ(Get(vars, "f.a"), "1");  // from the save
    EXPECT_EQ(Get(vars, "f.resumed"), "1");
    EXPECT_EQ(Get(vars, "f.back"), "1");
    auto report = RunProcess(VELMORA_CHECK_EXECUTABLE, {"--saves", dir / "saves", dir / "game"},
                             {"XDG_DATA_HOME=" + dir.Path()});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.out, "old.dat: unanchored\n");
}

TEST(SaveAnchorsExecutable, ASaveOfShownPagesLoadsAsItWasShownAndTheGameGoesOnInTheLanguageNow)
{
    // Made by the engine before pages kept their lines by id and source, playing the game with
    // LANG=en_US.UTF-8 and a click at frame 5: its page and its backlog hold the words as they
    // were shown, which stay as they are (the game afresh in Japanese reads 二ページ目です。).
    TempDir dir;
    const std::string fixture = std::string(VELMORA_SOURCE_DIR) + "/tests/save/fixtures/shownpages";
    std::filesystem::copy(fixture, dir.Path(), std::filesystem::copy_options::recursive);
    auto run = RunProcess(VELMORA_EXECUTABLE,
                          {dir / "game", "-savedir", dir / "saves", "-vars", dir / "vars.txt", "-input",
                           dir.Write("input.txt", "10 click 5 5\n"), "-frames", "30", "-log", "2", "-fixedstep",
                           "-headless"},
                          {"LANG=C.UTF-8", "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "XDG_DATA_HOME=" + dir.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto vars = ReadVarsFile(dir / "vars.txt");
    EXPECT_EQ(Get(vars, "s.pref.language"), "<unset>");
    EXPECT_EQ(Get(vars, "t.page.0"), "\\,Page two.");
    EXPECT_EQ(Get(vars, "t.log.0"), "\\,Page one.");
    EXPECT_EQ(Get(vars, "t.next.0"), "\\,三ページ目です。");
}

TEST(SaveAnchorsExecutable, ReadMarksSurviveInsertedLinesAndSkipStopsAtTheFirstNewOne)
{
    auto lines = [](int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i)
            text += "[var name=f.at data=" + std::to_string(i) + "]Line " + std::to_string(i) + ".@\n";
        return text;
    };
    const std::string head = "[&linetag allow=0]\n[chgmsg id=msg][lyprop id=~msg left=10 top=10]"
                             "[font width=300 height=200 size=16]\n*start\n";
    const std::string tail = "[var name=f.done data=1][stop]\n";
    // A large file is parsed a piece a frame: its marks are checked once it is whole, and until
    // then nothing of it counts as read.
    std::string filler = "*filler\n";
    while (filler.size() < (400u << 10))
        filler += "A line the game never reaches, there only to make the file large.@\n";
    for (const std::string& padding : {std::string(), filler}) {
        SCOPED_TRACE(padding.empty() ? "a small file" : "a large file");
        Game game;
        game.Script("main.iet", head + lines(1, 10) + tail + padding);
        std::string clicks;
        for (int frame = 3; frame < 60; frame += 5)
            clicks += std::to_string(frame) + " click 5 5\n";
        ASSERT_EQ(Get(game.Run(70, clicks), "f.done"), "1");  // every line read

        std::string inserted;
        for (int i = 1; i <= 5; ++i)
            inserted += "[var name=f.at data=" + std::to_string(100 + i) + "]New " + std::to_string(i) + ".@\n";
        game.Script("main.iet", head + lines(1, 5) + inserted + lines(6, 10) + tail + padding);
        // Skip runs through the read lines and stops at the first new one.
        auto stopped = game.Run(60, "20 key shift\n");
        EXPECT_EQ(Get(stopped, "f.at"), "101");
        // Once the new lines are read, skip goes through the old ones after them to the end.
        std::string input = "20 key shift\n";
        for (int frame = 30; frame < 80; frame += 10)
            input += std::to_string(frame) + " click 5 5\n";
        input += "85 key shift\n";
        auto end = game.Run(120, input);
        EXPECT_EQ(Get(end, "f.done"), "1");
    }
}

TEST(SaveAnchorsExecutable, TheSaveReportSaysWhereEachSaveResumes)
{
    Game game;
    game.Script("main.iet", std::string(kHead) + "*scene\n" + kSaved);
    game.Run(10, "3 click 5 5\n");
    std::filesystem::copy_file(game.Path("saves/slot.dat"), game.Path("saves/other.dat"));
    struct Case {
        const char* edit;
        std::string script;
        int exitCode;
        const char* out;
    } cases[] = {
        {"unchanged", std::string(kHead) + "*scene\n" + kSaved, 0, "other.dat: exact\nslot.dat: exact\n"},
        {"lines above", std::string(kHead) + Inserted("prologue", 20) + "*scene\n" + kSaved, 0,
         "other.dat: moved\n  position main.iet:12 → 73 (moved, same label and offset)\n"
         "slot.dat: moved\n  position main.iet:12 → 73 (moved, same label and offset)\n"},
        {"label and line gone", std::string(kHead) + "*other\nSomething else.@\n[stop]\n", 1,
         "other.dat: lost\n  position main.iet:12: lost (neither the block nor its label is there)\n"
         "slot.dat: lost\n  position main.iet:12: lost (neither the block nor its label is there)\n"},
    };
    for (const Case& c : cases) {
        game.Script("main.iet", c.script);
        ProcessResult report = game.Report();
        EXPECT_EQ(report.exitCode, c.exitCode) << c.edit << "\n" << report.err;
        EXPECT_EQ(report.out, c.out) << c.edit;
    }
    // A save whose file is gone is lost: a load refuses it.
    std::filesystem::remove(game.Path("game/main.iet"));
    ProcessResult gone = game.Report();
    EXPECT_EQ(gone.exitCode, 1);
    EXPECT_NE(gone.out.find("slot.dat: lost\n  position main.iet:12: the file is gone\n"), std::string::npos)
        << gone.out;
}

}  // namespace
}  // namespace velmora::test
