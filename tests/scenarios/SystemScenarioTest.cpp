// The system tags through the engine executable: dialogs answered by the input file, file
// deletion inside the game folder only, tags of other platforms, and reset from a macro.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> ReadVars(const std::string& path) { return test::ReadVarsFile(path); }

std::string Get(const std::map<std::string, std::string>& vars, const std::string& name)
{
    auto it = vars.find(name);
    return it == vars.end() ? "<unset>" : it->second;
}

TEST(SystemScenario, SystemTagsAndResetFromAMacro)
{
    // A copy of the game beside a file it must not reach.
    test::TempDir work;
    std::string game = work / "game";
    fs::copy(std::string(VELMORA_TEST_DATA) + "/scenarios/system", game, fs::copy_options::recursive);
    work.Write("game/victim.txt", "v");
    work.Write("game/sub/victim2.txt", "v");
    work.Write("outside.txt", "o");
    work.Write("save/slot1.dat", "s");
    work.Write("beside.dat", "b");

    // The first question is answered No, the second Yes, the third gets the default (No).
    // The wait in frame 0 ends with the click of frame 5; reset runs then, and the boot script
    // starts again after its one-second fade.
    std::string input = "0 answer no\n0 answer yes\n5 click 1 1\n";
    std::vector<std::string> args{game, "-frames", "90", "-vars", work / "vars.txt", "-log", "3",
                                  "-savedir", work / "save", "-input", work.Write("input.txt", input),
                                  "-fixedstep", "-headless"};
    test::ProcessResult process = test::RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    EXPECT_EQ(process.exitCode, 0) << process.err;
    std::map<std::string, std::string> vars = ReadVars(work / "vars.txt");

    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"f.first", "0"}, {"f.second", "1"}, {"f.third", "0"},
        {"f.inMacro", "1"},
        // After the reset: the boot script ran again from its first block, without a call
        // stack or scope; temporary and game variables stayed; g.x kept its last value.
        {"t.boots", "2"}, {"f.boots", "2"}, {"f.bootsAtStart", "2"},
        {"f.stackAfterReset", "0"}, {"f.leaked", "<unset>"},
        {"g.x", "2"}, {"f.after", "2"},
        // The window of system.ini's size, not full screen.
        {"f.w", "320"}, {"f.h", "240"}, {"f.fs", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(vars, c.name), c.value) << c.name;

    EXPECT_FALSE(fs::exists(game + "/victim.txt"));
    EXPECT_FALSE(fs::exists(game + "/sub/victim2.txt"));  // a backslash path
    EXPECT_TRUE(fs::exists(work / "outside.txt"));         // outside the game folder
    EXPECT_TRUE(fs::exists(game + "/keep.txt"));           // not a delete command
    EXPECT_FALSE(fs::exists(work / "save/slot1.dat"));     // save=1: in the save folder
    EXPECT_TRUE(fs::exists(work / "beside.dat"));          // save=1, outside it

    EXPECT_NE(process.err.find("Q1: Quit? [yes/no]\n"), std::string::npos) << process.err;
    EXPECT_NE(process.err.find("Info: Hello\n"), std::string::npos) << process.err;
    EXPECT_EQ(process.err.find("未知のタグ"), std::string::npos) << process.err;
    // Headless, the address is logged and nothing is spawned; other schemes are refused.
    EXPECT_NE(process.err.find("openbrowser: https://example.invalid/page"), std::string::npos) << process.err;
    EXPECT_NE(process.err.find("[openbrowser] not opened: file:///etc/passwd"), std::string::npos) << process.err;
    EXPECT_EQ(process.out, "");
}

}  // namespace
}  // namespace velmora
