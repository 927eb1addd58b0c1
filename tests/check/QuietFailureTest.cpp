// Run-time lines for what used to end a file without a word: a failed jump the script ran past
// to the end, and an if or loop whose closing tag is missing.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Runs the engine headless on one short script per case and compares its whole stderr and exit
// code with what the case expects. The table pairs scripts that end through a mistake with two
// that reach [exit] properly, which must not produce the end-of-file line. The scripts are written
// without an added [exit], since running off the end is the condition under test.
TEST(QuietFailures, EndingAFileThroughAMistakeIsSaidAtLevelTwo)
{
    // Appended directly to the quoted tag, so it brings its own leading space and line end.
    const std::string notFound = " 指定された場所は見つかりません。\n";
    struct Case {
        const char* name;
        std::string main;  // after the line that turns line tags off
        std::string err;
    };
    const Case cases[] = {
        {"a failed jump, then the end of the file", "[jump label=nowhere]\n[var name=f.after data=1]\n",
         "main.iet(2): [jump file=\"\" label=\"nowhere\"]" + notFound +
             "main.iet(2): [jump] failed, and the script went on to the end of the file\n"},
        {"a failed call, then the end of the file", "[call file=gone.iet label=a]\n",
         "main.iet(2): [call file=\"gone.iet\" label=\"a\"]" + notFound +
             "main.iet(2): [call] failed, and the script went on to the end of the file\n"},
        {"a failed jump the script recovers from", "[jump label=nowhere]\n[jump label=end]\n*end\n[exit]\n",
         "main.iet(2): [jump file=\"\" label=\"nowhere\"]" + notFound},
        {"a false if without its /if", "[if estimate=0]\n[var name=f.x data=1]\n",
         "main.iet(2): [if] has no [/if] after it in this file: the rest of the file is skipped\n"},
        {"a false loop without its /loop", "[loop estimate=0]\n[var name=f.x data=1]\n",
         "main.iet(2): [loop] has no [/loop] after it in this file: the rest of the file is skipped\n"},
        {"an else reached without its /if", "[if estimate=1]\n[else]\n[var name=f.x data=1]\n",
         "main.iet(3): [else] has no [/if] after it in this file: the rest of the file is skipped\n"},
        {"a /loop without its loop", "[/loop]\n", "main.iet(2): [/loop] has no [loop] before it in this file: "
                                                 "the file ends here\n"},
        {"balanced blocks say nothing", "[if estimate=0]\n[var name=f.x data=1]\n[/if]\n[exit]\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("main.iet", "[&linetag allow=0]\n" + c.main);
        test::ProcessResult result = test::RunProcess(
            VELMORA_EXECUTABLE,
            {game.Path(), "-frames", "10", "-log", "2", "-savedir", game / "save", "-fixedstep", "-headless"});
        // A script mistake is only logged; the engine still ends with 0.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, c.err);
    }
}

}  // namespace
}  // namespace velmora
