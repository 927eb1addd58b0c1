// Reload keeps the caret at its label and offset, or falls back to the nearest earlier label.
#include "support/TestSupport.h"

#include "FILE/CKelPackFile.h"
#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Blocks are one per line here: labels and tags only.
TEST(Reload, CaretFollowsItsLabel)
{
    // The blocks count from 0: *a is 0, its tag 1, *b is 2 and its three tags 3 to 5.
    const std::string before =
        "*a\n[var name=t.a data=1]\n*b\n[var name=t.b1 data=1]\n[var name=t.b2 data=1]\n[var name=t.b3 data=1]\n";
    struct Case {
        const char* what;
        const char* after;
        uint32_t expected;  // the caret was at *b + 3 (index 5)
    };
    // Caret 5 is label *b at 2 plus offset 3. With a block added above, *b moves to 3 and the
    // caret to 6, one past the last block. When *c follows *b directly, offset 3 would land in
    // another section, so the caret goes back to *b itself at 2.
    const Case cases[] = {
        {"unchanged", "", 5},
        {"blocks added before the label", "*a\n[var name=t.new data=1]\n[var name=t.a data=1]\n*b\n[var name=t.b1 data=1]\n"
                                          "[var name=t.b2 data=1]\n", 6},
        {"the label removed: the nearest earlier one", "*a\n[var name=t.a data=1]\n[var name=t.b1 data=1]\n", 0},
        {"the section now shorter than the offset", "*a\n[var name=t.a data=1]\n*b\n*c\n[var name=t.c data=1]\n", 2},
        {"no label left: the start of the file", "[var name=t.a data=1]\n[var name=t.a data=1]\n[var name=t.a data=1]\n"
                                          "[var name=t.a data=1]\n[var name=t.a data=1]\n[var name=t.a data=1]\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir game;
        // Init takes no path, so the script finds main.iet through the current directory.
        test::ScopedCurrentDir inside(game.Path());
        game.Write("main.iet", before);
        CKelPackFileFactory files;
        CMainScript script(files);
        // Init and Reload return false on success and true on failure.
        ASSERT_FALSE(script.Init());
        script.GetCaret().index = 5;
        script.GetVariables().SetInt("f.kept", 7);
        // An empty text means that the file stays as it is, not that it is emptied.
        if (*c.after)
            game.Write("main.iet", c.after);
        EXPECT_FALSE(script.Reload());
        EXPECT_EQ(script.GetCaret().index, c.expected);
        EXPECT_EQ(script.GetVariables().GetString("f.kept"), "7");
    }
}

TEST(Reload, MissingFileChangesNothing)
{
    test::TempDir game;
    test::ScopedCurrentDir inside(game.Path());
    game.Write("main.iet", "*a\n[var name=t.a data=1]\n");
    CKelPackFileFactory files;
    CMainScript script(files);
    ASSERT_FALSE(script.Init());
    script.GetCaret().index = 1;
    std::remove((game / "main.iet").c_str());
    EXPECT_TRUE(script.Reload());
    // The failed reload must keep the old caret together with the two old blocks, since the index
    // has meaning only for the list it was set on.
    EXPECT_EQ(script.GetCaret().index, 1u);
    ASSERT_NE(script.CurrentBlocks(), nullptr);
    EXPECT_EQ(script.CurrentBlocks()->size(), 2u);
}

}  // namespace
}  // namespace velmora
