// Scripted input files: their syntax, and the key and pointer states they replay.
#include "APPLICATION/Automation.h"
#include "application/FakePlatform.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Parses small input scripts and replays them frame by frame through a real CInput, which uses the
// script object as its input source. For a frame, Advance comes first to apply that frame's
// events, then update samples them, and then the key states are checked. Parse returns true on
// failure and Advance returns true once the script asks to close, so success is tested as false.
// The syntax tests need no CInput and look at the key codes, the error text and the sorted events.
TEST(ScriptedInput, KeyNames)
{
    struct Case {
        const char* name;
        int key;
    } cases[] = {{"enter", 13}, {"Escape", 27}, {"shift", 16}, {"ctrl", 17}, {"space", 32},
                 {"a", 65}, {"Z", 90}, {"5", 53}, {"f1", 112}, {"f24", 135}, {"f25", -1},
                 {"13", 13}, {"137", 137}, {"256", -1}, {"pageup", 33}, {"bogus", -1}, {"", -1}};
    // Names ignore case. A single digit means the key of that digit, so 5 gives 53, while a longer
    // number is taken as the code itself, so 13 gives 13. Codes end below 256, and what is not
    // recognised gives -1.
    for (const Case& c : cases)
        EXPECT_EQ(KeyFromName(c.name), c.key) << c.name;
}

// Authors learn the names from the README: every name the table has is in its scripted input
// section.
TEST(ScriptedInput, EveryKeyNameIsReadAndDocumented)
{
    const std::string readme = test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/../README.md");
    const size_t section = readme.find("\n### Scripted input\n");
    ASSERT_NE(section, std::string::npos);
    const std::string text = readme.substr(section, readme.find("\n#", section + 1) - section);
    ASSERT_FALSE(KeyNames().empty());
    for (const std::string& name : KeyNames()) {
        EXPECT_GE(KeyFromName(name), 0) << name;
        EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name << " is not in the README's scripted input section";
    }
}

TEST(ScriptedInput, RejectsMalformedLinesAndNamesThem)
{
    const char* bad[] = {"x click 1 2", "3 click 1", "3 tap", "3 key nosuchkey", "3 wheel left",
                         "-1 close", "3", "3 down lbutton 10", "3 up lbutton 1 2 3", "3 focus", "3 focus away",
                         "3 wclick 5", "3 resize 800", "3 resize 0 600", "3 resize 800 20000"};
    for (const char* line : bad) {
        CScriptedInput input;
        std::string error;
        EXPECT_TRUE(input.Parse(std::string("# fine\n0 close\n") + line + "\n", error)) << line;
        EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    }
    CScriptedInput input;
    std::string error;
    EXPECT_FALSE(input.Parse("  # comment\n\n5 click 10 20 # trailing\r\n2 text hello # world\n", error)) << error;
    ASSERT_EQ(input.GetEvents().size(), 4u);
    EXPECT_EQ(input.GetEvents()[0].text, "hello # world");  // sorted by frame; text keeps '#'
}

TEST(ScriptedInput, ReplaysPressesReleasesWheelTextAndClose)
{
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.Parse("3 click 100 50\n4 key enter\n4 down 160\n6 up 160\n"
                              "5 wheel down\n5 text かな\n7 close\n",
                              error))
        << error;
    CScriptedInput& source = script;
    CInput input(&source);
    struct Expect {
        bool leftEdge, leftUp, enterEdge, shiftDown, wheelDown;
    } expected[] = {
        {false, false, false, false, false},  // 0
        {false, false, false, false, false},  // 1
        {false, false, false, false, false},  // 2
        {true, false, false, false, false},   // 3
        {false, true, true, true, false},     // 4
        {false, false, false, true, true},    // 5
        {false, false, false, false, false},  // 6
    };
    for (uint32_t frame = 0; frame < 7; ++frame) {
        EXPECT_FALSE(script.Advance(frame, input)) << frame;
        input.update(1000 + frame * 17);
        const Expect& e = expected[frame];
        EXPECT_EQ(input.isDownEdge(vk::kLButton), e.leftEdge) << frame;
        EXPECT_EQ(input.isUpEdge(vk::kLButton), e.leftUp) << frame;
        EXPECT_EQ(input.isDownEdge(vk::kReturn), e.enterEdge) << frame;
        EXPECT_EQ(input.isDown(vk::kShift), e.shiftDown) << frame;
        EXPECT_EQ(input.isDownEdge(vk::kWheelDown), e.wheelDown) << frame;
    }
    EXPECT_EQ(input.getGameMousePoint(), CPoint(100, 50));
    EXPECT_EQ(input.TakeText(), "かな");
    EXPECT_TRUE(script.Advance(7, input));
}

// A long frame hears a close only when it is among the next events: once the click of frame 3
// and its release at 4 are applied, the close of frame 9 (beside a key of the same frame) is
// the player's next act.
TEST(ScriptedInput, ACloseIsNextOnceTheEventsBeforeItAreApplied)
{
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.Parse("3 click 10 10\n9 key a\n9 close\n", error)) << error;
    CScriptedInput& source = script;
    CInput input(&source);
    const bool expected[] = {false, false, false, false, true, true};  // after frames 0-5
    for (uint32_t frame = 0; frame < 6; ++frame) {
        script.Advance(frame, input);
        EXPECT_EQ(script.IsCloseNext(), expected[frame]) << frame;
    }
    EXPECT_TRUE(script.Advance(9, input));
    EXPECT_FALSE(script.IsCloseNext());
}

// A press and its release on the same frame: that frame sees the press, the next the release.
TEST(ScriptedInput, APressReleasedOnItsOwnFrameIsStillAPress)
{
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.Parse("2 down enter\n2 up enter\n2 down 160\n2 up 160\n", error)) << error;
    CInput input(&script);
    for (uint32_t frame = 0; frame < 5; ++frame) {
        script.Advance(frame, input);
        input.update(1000 + frame * 17);
        // The state goes from pressed on frame 2 straight to released on frame 3, with no held
        // frame between, and is up on the others.
        const int32_t expected = frame == 2 ? CInput::kPressed : frame == 3 ? CInput::kReleased : CInput::kUp;
        EXPECT_EQ(input.getState(vk::kReturn), expected) << frame;
        EXPECT_EQ(input.getState(vk::kShift), expected) << "the generic key of a side's, frame " << frame;
    }
}

// A press at a point, moves and a release at a point: the pointer is where each says on the
// frame of the press or release.
TEST(ScriptedInput, APressAndAReleaseWithAPointMoveThePointerFirst)
{
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.Parse("2 down lbutton 30 40\n4 move 60 70\n6 up lbutton 90 100\n7 key a 5 6\n", error))
        << error;
    CInput input(&script);
    struct Expect {
        uint32_t frame;
        int32_t state;
        CPoint pointer;
    } expected[] = {{1, CInput::kUp, CPoint(0, 0)},      {2, CInput::kPressed, CPoint(30, 40)},
                    {4, CInput::kHeld, CPoint(60, 70)},  {6, CInput::kReleased, CPoint(90, 100)},
                    {7, CInput::kUp, CPoint(5, 6)}};
    uint32_t frame = 0;
    for (const Expect& e : expected) {
        for (; frame <= e.frame; ++frame) {
            script.Advance(frame, input);
            input.update(1000 + frame * 17);
        }
        EXPECT_EQ(input.getState(vk::kLButton), e.state) << e.frame;
        EXPECT_EQ(input.getGameMousePoint(), e.pointer) << e.frame;
    }
    EXPECT_EQ(input.getState(vk::kA), CInput::kPressed);
}

TEST(ScriptedInput, GamePointsBecomeClientPointsThroughTheMapping)
{
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.Parse("0 move 400 300\n", error));
    CInput input(&script);
    input.setMapping(600.0f / 720.0f);
    input.setOffset(160.0f, 0.0f);
    script.Advance(0, input);
    input.update(1000);
    EXPECT_EQ(input.getClientMousePoint(), CPoint(640, 360));
    EXPECT_EQ(input.getGameMousePoint(), CPoint(400, 300));
}

}  // namespace
}  // namespace velmora
