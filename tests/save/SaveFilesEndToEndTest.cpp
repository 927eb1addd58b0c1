// The engine keeps g. and s. variables across runs through "saveg.dat" and "system.dat".
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

test::ProcessResult RunGame(const std::string& game, const std::string& saves, const std::string& vars,
                            const char* frames)
{
    return test::RunProcess(VELMORA_EXECUTABLE, {game, "-savedir", saves, "-vars", vars, "-frames", frames,
                                                 "-log", "2", "-fixedstep", "-headless"});
}

TEST(SaveFiles, GlobalAndSystemVariablesSurviveTheNextRun)
{
    test::TempDir dir;
    dir.Write("first/system.ini", "[SYSTEM]\nCHARSET=utf-8\n");
    dir.Write("first/main.iet", "[var name=g.seen data=yes][var name=s.option data=3][var name=f.game data=1]\n[exit]\n");
    dir.Write("second/system.ini", "[SYSTEM]\nCHARSET=utf-8\n");
    // Waits for a click that never comes: the run ends at the frame limit, as a closed window.
    dir.Write("second/main.iet", "[var name=g.more data=2]@\n");

    auto first = RunGame(dir / "first", dir / "saves", dir / "vars1.txt", "60");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/saveg.dat"));
    EXPECT_TRUE(std::filesystem::exists(dir / "saves/system.dat"));

    auto second = RunGame(dir / "second", dir / "saves", dir / "vars2.txt", "10");
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const std::string vars = test::ReadFileBytes(dir / "vars2.txt");
    EXPECT_NE(vars.find("g.seen=yes\n"), std::string::npos) << vars;
    EXPECT_NE(vars.find("s.option=3\n"), std::string::npos) << vars;
    EXPECT_EQ(vars.find("f.game="), std::string::npos) << vars;

    // Closing at the frame limit wrote the new g. variable too.
    auto third = RunGame(dir / "first", dir / "saves", dir / "vars3.txt", "60");
    EXPECT_NE(test::ReadFileBytes(dir / "vars3.txt").find("g.more=2\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora
