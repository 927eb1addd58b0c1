// Reload finds the caret and the callers' places again by their anchors, as a loaded save does.
#include "support/TestSupport.h"

#include "FILE/CKelPackFile.h"
#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Blocks are one per line here: labels and tags only.
TEST(Reload, CaretFollowsItsLabel)
{
    const std::string before =
        "*a\n[var name=t.a data=1]\n*b\n[var name=t.b1 data=1]\n[var name=t.b2 data=1]\n[var name=t.b3 data=1]\n";
    struct Case {
        const char* what;
        const char* after;
        uint32_t expected;  // the caret was at *b + 3 (index 5, [var name=t.b3])
    };
    const Case cases[] = {
        {"unchanged", "", 5},
        {"blocks added before the label", "*a\n[var name=t.new data=1]\n[var name=t.a data=1]\n*b\n[var name=t.b1 data=1]\n"
                                          "[var name=t.b2 data=1]\n", 6},
        {"a block added between the label and the caret", "*a\n[var name=t.a data=1]\n*b\n[var name=t.new data=1]\n"
                                          "[var name=t.b1 data=1]\n[var name=t.b2 data=1]\n[var name=t.b3 data=1]\n", 6},
        {"the label and the block removed: the old index, inside the file",
         "*a\n[var name=t.a data=1]\n[var name=t.b1 data=1]\n", 3},
        {"the section now shorter than the offset", "*a\n[var name=t.a data=1]\n*b\n*c\n[var name=t.c data=1]\n", 2},
        {"the caret's block moved to another label", "*a\n[var name=t.b3 data=1]\n*b\n[var name=t.b1 data=1]\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir game;
        test::ScopedCurrentDir inside(game.Path());
        game.Write("main.iet", before);
        CKelPackFileFactory files;
        CMainScript script(files);
        ASSERT_FALSE(script.Init());
        script.GetCaret().index = 5;
        script.GetVariables().SetInt("f.kept", 7);
        if (*c.after)
            game.Write("main.iet", c.after);
        EXPECT_FALSE(script.Reload());
        EXPECT_EQ(script.GetCaret().index, c.expected);
        EXPECT_EQ(script.GetVariables().GetString("f.kept"), "7");
    }
}

// A call inside the file: the caller's saved place moves with its label as the caret does, so
// the return lands after the call in the new text.
TEST(Reload, CallersInTheReadFilesFollowTheirLabels)
{
    test::TempDir game;
    test::ScopedCurrentDir inside(game.Path());
    const std::string body = "*a\n[call label=sub]\n[var name=f.after data=1]\n[exit]\n*sub\n[var name=t.s data=1]\n[return]\n";
    game.Write("main.iet", body);
    CKelPackFileFactory files;
    CMainScript script(files);
    ASSERT_FALSE(script.Init());
    script.GetCaret().index = 2;  // after the call, where the return comes back to
    ASSERT_FALSE(script.Call("", "sub"));
    script.GetCaret().index = 6;  // at the return
    ASSERT_EQ(script.GetCallStack().size(), 1u);
    script.GetVariables().SetInt("f.kept", 7);
    game.Write("main.iet", "[var name=f.first data=1]\n[var name=f.second data=1]\n" + body);
    EXPECT_FALSE(script.Reload());
    EXPECT_EQ(script.GetCaret().index, 8u);
    EXPECT_EQ(script.GetCallStack()[0].index, 4u);
    EXPECT_EQ(script.GetVariables().GetString("f.kept"), "7");
    const CScriptCache::Blocks* blocks = script.CurrentBlocks();
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->Text(script.GetCallStack()[0].index), "var");
    EXPECT_EQ(blocks->Attribute(script.GetCallStack()[0].index, "name"), "f.after");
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
