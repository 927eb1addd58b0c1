// Broken and hostile input through the engine executable: the command line, start-up failures
// that name their cause, system.ini warnings, files found ignoring case, expression failures.
#include "FILE/CPackWriter.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Only the sentence itself, without the prefix the engine prints before it, because the tests
// search for it inside the error output instead of comparing the whole.
const char kStartupText[] =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。";

// Runs the engine headless from `startFolder` (the current directory of the process).
test::ProcessResult RunIn(const std::string& startFolder, const std::vector<std::string>& arguments,
                          const std::string& dataHome)
{
    // The current directory belongs to the whole test process and the child inherits it. It is put
    // back after the run, or relative paths in later tests would resolve against a temporary
    // folder.
    const std::string previous = fs::current_path().string();
    fs::current_path(startFolder);
    // The caller's list is constant, so the extra switch goes onto a copy. It is appended last,
    // which keeps the game folder first on the command line.
    std::vector<std::string> args = arguments;
    args.push_back("-headless");
    test::ProcessResult result = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + dataHome});
    fs::current_path(previous);
    return result;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A game with the given system.ini and boot script (by default one that sets f.ran and waits).
void WriteGame(const test::TempDir& work, const std::string& ini = "[SYSTEM]\nCHARSET=utf-8\n",
               const std::string& script = "[var name=f.ran data=1][wait time=100000]\n")
{
    // The game lives in a subfolder of the temporary folder, so a test can tell files written into
    // the game folder from those written next to it or into a start folder of its own.
    work.Write("game/system.ini", ini);
    work.Write("game/main.iet", script);
}

TEST(CommandLine, HelpAndVersionPrintAndExitAtOnce)
{
    test::TempDir work;
    for (const char* help : {"-h", "--help", "-help"}) {
        SCOPED_TRACE(help);
        // No game folder is given and the run goes straight through RunProcess, so the help text
        // has to come without any game to boot.
        test::ProcessResult run = test::RunProcess(VELMORA_EXECUTABLE, {help});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(Contains(run.out, "usage: velmora [GAME] [switches]")) << run.out;
        EXPECT_TRUE(Contains(run.out, "-shots LIST")) << run.out;
        EXPECT_EQ(run.err, "");
    }
    test::ProcessResult version = test::RunProcess(VELMORA_EXECUTABLE, {"-version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 can match only at the very start, so the result is 0 when the output
    // begins with this text and npos otherwise.
    EXPECT_EQ(version.out.rfind("velmora 0.", 0), 0u) << version.out;
    EXPECT_TRUE(Contains(version.out, "(build ")) << version.out;
    EXPECT_FALSE(Contains(version.out, "1.40.0.1169")) << "the version scripts see is not the engine's";
}

TEST(CommandLine, RefusedSwitchesExitWithTwoBeforeBooting)
{
    // All cases share this one game folder. That works because a refused command line leaves
    // nothing behind in it, which each round checks through saveg.dat.
    test::TempDir work;
    WriteGame(work);
    struct Case {
        // The words follow the game folder on the command line. The message is only a part of the
        // expected error output, so several cases give just its beginning where another case of
        // the same switch spells out the whole.
        std::vector<std::string> words;
        const char* message;
    } cases[] = {
        {{"-nosuch"}, "unknown switch -nosuch"},
        {{"-frames", "ten"}, "-frames takes a number"},
        {{"-frames", "12x"}, "-frames takes a number"},
        {{"-frames", "-5"}, "-frames takes a number"},  // "-5" is a switch: -frames has no value
        {{"-frames", "99999999999"}, "-frames takes a number"},
        {{"-seed", "-1"}, "-seed takes a number"},
        {{"-seed", "x"}, "-seed takes a number"},
        {{"-shots", "5"}, "-shots entry \"5\""},
        {{"-shots", "a:x.png"}, "-shots entry \"a:x.png\""},
        {{"-shots", "3:a.png,7:"}, "-shots entry \"7:\""},
        {{"-shots", "3:a.png,,4:b.png"}, "-shots entry \"\""},
        {{"-debugport", "0"}, "-debugport takes a port from 1 to 65535, not \"0\""},
        {{"-debugport", "65536"}, "-debugport takes a port from 1 to 65535, not \"65536\""},
        {{"-debugport", "4294967296"}, "-debugport takes a port"},
        {{"-debugport", "80x"}, "-debugport takes a port"},
        {{"-debugport", "-1"}, "-debugport takes a port from 1 to 65535, not \"\""},  // "-1" is a switch
        {{"-httptimeout", "fast"}, "-httptimeout takes milliseconds from 1 to 2147483647, not \"fast\""},
        {{"-httptimeout", "0"}, "-httptimeout takes milliseconds"},
        {{"-httptimeout", "3000000000"}, "-httptimeout takes milliseconds"},
        {{"-renderer", "gl"}, "-renderer takes auto, opengl or software, not \"gl\""},
        {{"-window", "800"}, "-window takes a size WIDTHxHEIGHT from 1x1 to 16384x16384, not \"800\""},
        {{"-window", "0x600"}, "-window takes a size"},
        {{"-window", "800x20000"}, "-window takes a size"},
        {{"-window", "800X600"}, "-window takes a size"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{work / "game"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        // The last word is the refused value, or the switch itself when it stands alone, so a
        // failure names its case.
        SCOPED_TRACE(args.back());
        test::ProcessResult run = RunIn(work.Path(), args, work.Path());
        // A refused command line exits with 2, which sets it apart from the 1 that the tests below
        // expect when start-up fails or an output file cannot be written.
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
        EXPECT_EQ(run.out, "");
        // The accepted run after the loop does create this file, so its absence here shows that
        // the engine stopped before booting. The accepted run must stay last, since the file it
        // leaves would fail this check in every round.
        EXPECT_FALSE(fs::exists(work / "game/saveg.dat")) << "nothing booted, nothing was saved";
    }
    // The switches that are known pass, with values of every accepted form.
    test::ProcessResult ok = RunIn(work.Path(),
                                   {work / "game", "-frames", "3", "-seed", "4294967295", "-shots", "0:s.png",
                                    "-debugport", "65535", "-window", "640x481", "-log", "1", "-fixedstep"},
                                   work.Path());
    // The values sit on the edges of their ranges: 4294967295 is the largest unsigned 32-bit
    // number, 65535 the highest port and 0 the first frame, so a limit set one too low would show
    // here.
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_TRUE(fs::exists(work / "game/saveg.dat"));
}

TEST(CommandLine, FilePathsResolveAgainstTheStartFolderNotTheGameFolder)
{
    test::TempDir work;
    WriteGame(work);
    // The input file exists only in the start folder. If the engine looked for it in the game
    // folder, it would not be found there.
    work.Write("start/input.txt", "0 key enter\n");
    test::ProcessResult run =
        RunIn(work / "start",
              {work / "game", "-frames", "3", "-input", "input.txt", "-vars", "out/vars.txt", "-shots", "1:shot.png",
               "-audio", "mix.wav", "-fixedstep"},
              work.Path());
    // out/ does not exist: the vars file cannot be written, which fails the run.
    EXPECT_EQ(run.exitCode, 1);
    // The switch gave a relative path, but the message carries the full one, which shows the
    // folder it was resolved against.
    EXPECT_TRUE(Contains(run.err, "velmora: cannot write the variables to " + work / "start/out/vars.txt"))
        << run.err;
    // The shot and the sound file are written although the variables could not be, so one failed
    // output does not hold back the others.
    EXPECT_TRUE(fs::exists(work / "start/shot.png"));
    EXPECT_TRUE(fs::exists(work / "start/mix.wav"));
    EXPECT_FALSE(fs::exists(work / "game/shot.png"));

    // Creating the folder is the one change on the disk that the same relative path needs: the run
    // now exits with 0, so the missing folder was what failed the first one.
    fs::create_directories(work / "start/out");
    run = RunIn(work / "start", {work / "game", "-frames", "2", "-vars", "out/vars.txt", "-fixedstep"}, work.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::ReadVarsFile(work / "start/out/vars.txt")["f.ran"], "1");
}

TEST(CommandLine, AShotThatCannotBeWrittenFailsTheRun)
{
    test::TempDir work;
    WriteGame(work);
    test::ProcessResult run =
        RunIn(work.Path(), {work / "game", "-frames", "3", "-shots", "1:missing/dir/shot.png", "-fixedstep"},
              work.Path());
    // The folder missing/dir is never created. The game itself runs as usual, so the exit code
    // comes from the shot alone.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(Contains(run.err, "velmora: cannot write the shot " + work / "missing/dir/shot.png")) << run.err;
}

// The start-up message stays as it is; the line before it tells the author what is wrong.
TEST(StartupFailure, TheLineBeforeTheMessageNamesTheCause)
{
    test::TempDir work;
    // The ini names start.iet, which is not written, and there is no archive in the folder either.
    // The folder "nowhere" used below is likewise never created.
    work.Write("nomain/system.ini", "[SYSTEM]\nBOOT=start.iet\n");
    work.Write("afile", "not a folder");
    // An archive whose index claims more than the file holds.
    work.Write("damaged/system.ini", "[SYSTEM]\nBOOT=main.iet\n");
    // The length 7 is given because the literal holds zero bytes: three letters and four bytes.
    // Without it the string would end at the first zero.
    work.Write("damaged/root.pfs", std::string("pf2\xff\xff\x00\x00", 7) + "short");
    work.Write("badinput/system.ini", "[SYSTEM]\nCHARSET=utf-8\n");
    work.Write("badinput/main.iet", "[s]\n");
    const std::string badInput = work.Write("input.txt", "0 click 1 1\n5 jump 3\n");

    struct Case {
        std::vector<std::string> args;
        std::string cause;
    } cases[] = {
        {{work / "nomain"},
         "velmora: the boot script start.iet was found neither in the game folder " + work / "nomain" +
             " nor in an archive"},
        {{work / "nowhere"}, "velmora: the game folder " + work / "nowhere" + " does not exist\n"},
        {{work / "afile"}, "velmora: the game folder " + work / "afile" + " is a file, not a folder\n"},
        {{work / "damaged"},
         "velmora: the boot script main.iet was found neither in the game folder " + work / "damaged" +
             " nor in the archive " + work / "damaged/root.pfs" + ", whose index is damaged\n"},
        {{work / "badinput", "-input", badInput}, "velmora: input line 2: 5 jump 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        test::ProcessResult run = RunIn(work.Path(), c.args, work.Path());
        EXPECT_EQ(run.exitCode, 1);
        // Both positions are checked against npos before they are compared. npos is the largest
        // size_t, so with the message missing the comparison alone would still pass.
        const size_t cause = run.err.find(c.cause);
        const size_t message = run.err.find(kStartupText);
        EXPECT_NE(cause, std::string::npos) << run.err;
        EXPECT_NE(message, std::string::npos) << run.err;
        EXPECT_LT(cause, message) << run.err;
    }
}

TEST(Configuration, UnusableSettingsAreWarnedAbout)
{
    struct Case {
        const char* ini;
        const char* warning;  // null: none
    } cases[] = {
        {"[SYSTEM]\nCHARSET=latin1\n", "system.ini: CHARSET \"latin1\" is neither utf-8 nor Shift_JIS"},
        {"[SYSTEM]\nCHARSET=UTF-8\n", nullptr},
        {"[SYSTEM]\nCHARSET=shift_jis\n", nullptr},
        {"[WINDOW]\nWIDTH=wide\n", "system.ini: WIDTH \"wide\" is not a size; the desktop's is used"},
        {"[WINDOW]\nHEIGHT=-240\n", "system.ini: HEIGHT \"-240\" is not a size"},
        {"[WINDOW]\nWIDTH=320\n[WINDOWS]\nWIDTH=x\n", "system.ini: WIDTH \"x\" is not a size"},
        {"[WINDOW]\nWIDTH=320\nHEIGHT=0\n", nullptr},  // 0 asks for the desktop's size
        {"[TEXT]\nSPACE_WIDTH=narrow\n", "system.ini: SPACE_WIDTH \"narrow\" is neither font nor average"},
        {"[TEXT]\nSPACE_WIDTH=Font\n", nullptr},
        {"[SYSTEM]\nRENDERER=vulkan\n", "system.ini: RENDERER \"vulkan\" is none of auto, opengl and software"},
        {"[SYSTEM]\nRENDERER=OpenGL\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        test::TempDir work;
        // The boot script is empty, since only the reading of system.ini matters here. Exit code 0
        // is expected in every case: an unusable value is reported but does not stop the engine
        // from starting.
        WriteGame(work, c.ini, "");
        test::ProcessResult run = RunIn(work.Path(), {work / "game", "-frames", "2", "-log", "2"}, work.Path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // A case without a warning must print no line about system.ini at all, so a warning about
        // some other setting fails it too.
        if (c.warning)
            EXPECT_TRUE(Contains(run.err, c.warning)) << run.err;
        else
            EXPECT_FALSE(Contains(run.err, "system.ini:")) << run.err;
    }
}

TEST(LetterCase, AFileFoundOnlyIgnoringCaseIsTraced)
{
    test::TempDir work;
    // The three calls cover a loose file whose case differs, a file in an archive whose case
    // differs, and a loose file with the exact name, which must leave no trace.
    WriteGame(work, "[SYSTEM]\nCHARSET=utf-8\n", "[call file=Sub.IET][call file=pack.iet][call file=exact.iet]\n");
    work.Write("game/sub.iet", "[var name=f.sub data=1][return]\n");
    work.Write("game/exact.iet", "[var name=f.exact data=1][return]\n");
    CPackWriter writer(PackFormat::kPf2);
    writer.AddBytes("PACK.IET", "[var name=f.pack data=1][return]\n");
    // Write gives a value that tests as false on success. The assertion ends the test at once,
    // because the call of pack.iet depends on this archive.
    ASSERT_FALSE(writer.Write(work / "game/root.pfs"));

    test::ProcessResult run =
        RunIn(work.Path(), {work / "game", "-frames", "2", "-log", "3", "-vars", work / "vars.txt"}, work.Path());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Indexing a map adds an empty entry for a missing name, so a variable that was never set
    // fails the comparison below instead of throwing.
    auto vars = test::ReadVarsFile(work / "vars.txt");
    EXPECT_EQ(vars["f.sub"], "1");
    EXPECT_EQ(vars["f.pack"], "1");
    EXPECT_TRUE(Contains(run.err, "Sub.IET: found as sub.iet, ignoring letter case")) << run.err;
    EXPECT_TRUE(Contains(run.err, "pack.iet: found as " + work / "game/root.pfs" + ": PACK.IET, ignoring letter case"))
        << run.err;
    EXPECT_FALSE(Contains(run.err, "exact.iet: found")) << run.err;

    // At level 2 the trace is not shown.
    run = RunIn(work.Path(), {work / "game", "-frames", "2", "-log", "2"}, work.Path());
    EXPECT_FALSE(Contains(run.err, "ignoring letter case")) << run.err;
}

TEST(ExpressionFailures, AreWarnedWithTheExpressionAndRepeatsAreCounted)
{
    test::TempDir work;
    // The 300 brackets are closed again after the 1, so the expression is well formed and fails
    // for its depth alone, unlike "(1+" in the script below.
    std::string deep(300, '(');
    deep += "1" + std::string(300, ')');
    // The loop counts f.i from 0 to 999 and evaluates 5%0 once a round, which makes 1000 identical
    // failures in a row. The three failures before it differ from each other, so each has a line
    // of its own.
    WriteGame(work, "[SYSTEM]\nCHARSET=utf-8\n",
              "[var name=f.a data=$1/0]\n"
              "[var name=f.b data=\"$(1+\"]\n"
              "[var name=f.c data=$" + deep + "]\n"
              "[var name=f.i data=0]\n"
              "[loop estimate=\"f.i<1000\"]\n"
              "[var name=f.i data=$f.i+1][var name=f.x data=$5%0]\n"
              "[/loop]\n"
              "[var name=f.done data=1]\n");
    test::ProcessResult run =
        RunIn(work.Path(), {work / "game", "-frames", "2", "-log", "2", "-vars", work / "vars.txt", "-fixedstep"},
              work.Path());  // the thousand rounds in one frame however long they take
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // f.done is set after the loop, so it shows that no failed expression stopped the script.
    EXPECT_EQ(test::ReadVarsFile(work / "vars.txt")["f.done"], "1");
    // The last entry holds the message and its count in one string, so the count must follow
    // directly. One printed line and 999 repeats make up the 1000 rounds.
    for (const std::string& line : std::vector<std::string>{"main.iet: the expression \"1/0\" has no value (division by zero)\n",
                                   "main.iet: the expression \"(1+\" has no value (malformed)\n",
                                   "main.iet: the expression \"" + deep + "\" has no value (nested too deeply)\n",
                                   "main.iet: the expression \"5%0\" has no value (division by zero)\n"
                                   "(the line above repeated 999 more times)\n"})
        EXPECT_TRUE(Contains(run.err, line)) << line << "\nin\n" << run.err;
    // The message for 5%0 is about 60 bytes long, so a thousand copies would take some 60000. The
    // limit still leaves room for the deep expression, which is 601 characters by itself.
    EXPECT_LT(run.err.size(), 2000u) << "a thousand failures are one line and a count";
}

}  // namespace
}  // namespace velmora
