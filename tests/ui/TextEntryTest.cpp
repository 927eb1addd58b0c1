// Text entry logic: whole-character editing, typed text in the game's encoding, the text field's
// keys and Enter delay, and the input object's hold on the keyboard.
#include "APPLICATION/Automation.h"
#include "APPLICATION/CInput.h"
#include "UI/CLineEditor.h"
#include "UI/CTextField.h"
#include "UI/ITextInput.h"
#include "UI/TypedText.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Shift_JIS: 亜 is 88 9F (its trail byte is in the lead range), ソ is 83 5C (trail is '\'),
// あ is 82 A0.
const std::string kA = "\x88\x9F";
const std::string kSo = "\x83\x5C";
const std::string kHiraA = "\x82\xA0";

// Each case sets a text, runs its steps and checks text and caret. SetText leaves the caret behind
// the last character, which is why a case can begin with a backspace. The caret is a byte offset,
// not a character count: "x" plus one kanji puts it at 3.
TEST(LineEditor, EditsWholeCharactersFoundFromTheStart)
{
    enum Op { kInsert, kBack, kDelete, kLeft, kRight, kHome, kEnd };
    struct Step {
        Op op;
        // Only kInsert reads the text; the default lets the other steps be written as {kBack}.
        std::string text = "";
    };
    struct Case {
        const char* what;
        EncodingKind kind;
        std::string start;
        std::vector<Step> steps;
        std::string text;
        size_t caret;
    };
    // The first case holds the bytes x 88 9F 88 9F. Looking back from the end, 9F could itself be
    // a lead byte, so the bounds are certain only when counted from the start: x, 88 9F, 88 9F.
    // Backspace then takes the last pair and leaves the caret at 3. In the second, taking 5C alone
    // would leave a stray 83 behind.
    const Case cases[] = {
        {"backspace after a kanji whose trail looks like a lead", kEncodingShiftJis, "x" + kA + kA, {{kBack}},
         "x" + kA, 3},
        {"backspace after a trail byte that is a backslash", kEncodingShiftJis, "a" + kSo, {{kBack}}, "a", 1},
        {"backspace on empty text", kEncodingShiftJis, "", {{kBack}}, "", 0},
        {"delete at the end does nothing", kEncodingShiftJis, "ab", {{kDelete}}, "ab", 2},
        {"left over a kanji then delete it", kEncodingShiftJis, "a" + kA + "b", {{kLeft}, {kLeft}, {kDelete}}, "ab", 1},
        {"right past the end stays at the end", kEncodingShiftJis, "a" + kA, {{kHome}, {kRight}, {kRight}, {kRight}},
         "a" + kA, 3},
        {"left at the start stays", kEncodingShiftJis, "ab", {{kHome}, {kLeft}}, "ab", 0},
        {"insert in the middle", kEncodingShiftJis, "ac", {{kLeft}, {kInsert, "b" + kHiraA}}, "ab" + kHiraA + "c", 4},
        {"home, insert, end", kEncodingShiftJis, "b", {{kHome}, {kInsert, "a"}, {kEnd}, {kInsert, "c"}}, "abc", 3},
        {"utf-8: backspace removes three bytes", kEncodingUtf8, "a\xE3\x81\x82", {{kBack}}, "a", 1},
        {"utf-8: left then backspace", kEncodingUtf8, "\xE3\x81\x82z", {{kLeft}, {kBack}}, "z", 0},
    };
    for (const Case& c : cases) {
        CLineEditor editor(c.kind);
        editor.SetText(c.start);
        for (const Step& step : c.steps) {
            switch (step.op) {
            case kInsert: editor.Insert(step.text); break;
            case kBack: editor.Backspace(); break;
            case kDelete: editor.Delete(); break;
            case kLeft: editor.Left(); break;
            case kRight: editor.Right(); break;
            case kHome: editor.Home(); break;
            case kEnd: editor.End(); break;
            }
        }
        EXPECT_EQ(editor.GetText(), c.text) << c.what;
        EXPECT_EQ(editor.GetCaret(), c.caret) << c.what;
    }
}

TEST(LineEditor, HoldsAtMostTheLimitAndNeverHalfACharacter)
{
    CLineEditor editor(kEncodingShiftJis);
    // One byte is free and the last character needs two, so it is left out whole rather than
    // stored as a lone lead byte.
    editor.SetText(std::string(CLineEditor::kMaxBytes - 1, 'a') + kHiraA);
    EXPECT_EQ(editor.GetText().size(), CLineEditor::kMaxBytes - 1);  // the two-byte character did not fit
    // Insertion stops at the first character that does not fit: the "b" behind it would fill the
    // one free byte, but is not taken either, so the size stays the same.
    editor.Insert(kHiraA + "b");
    EXPECT_EQ(editor.GetText().size(), CLineEditor::kMaxBytes - 1);
    // Here "b" takes the last byte and "c" is cut, hence the check on the final character.
    editor.Insert("bc");
    EXPECT_EQ(editor.GetText().size(), CLineEditor::kMaxBytes);
    EXPECT_EQ(editor.GetText().back(), 'b');
}

TEST(TypedText, ConvertsToTheGameEncodingDroppingWhatItCannotHold)
{
    struct Case {
        const char* what;
        std::string utf8;
        EncodingKind kind;
        std::string expected;
    };
    // Some literals are split, as in "\x80" "b", because a hex escape would otherwise take the
    // following letter as another digit. The control-character case passes length 10 for nine
    // written characters, so the literal's closing NUL goes in as well and must be dropped too. In
    // the broken UTF-8 case only C3 goes; the "(" after it is a character of its own and stays.
    const Case cases[] = {
        {"ascii", "abc", kEncodingShiftJis, "abc"},
        {"hiragana to cp932", "\xE3\x81\x82", kEncodingShiftJis, kHiraA},
        {"a circled digit cp932 has", "\xE2\x91\xA0", kEncodingShiftJis, "\x87\x40"},
        {"an emoji cp932 lacks is dropped", "a\xF0\x9F\x98\x80" "b", kEncodingShiftJis, "ab"},
        {"a character cp932 lacks is dropped", "x\xC3\xA9y", kEncodingShiftJis, "xy"},
        {"control characters are dropped", std::string("a\0b\tc\nd\x7F" "e", 10), kEncodingShiftJis, "abcde"},
        {"bytes that are not utf-8 are dropped", "a\xFF\x80" "b", kEncodingShiftJis, "ab"},
        {"a character cut off at the end is dropped", "a\xE3\x81", kEncodingShiftJis, "a"},
        {"utf-8 games keep utf-8", "\xE3\x81\x82\xF0\x9F\x98\x80", kEncodingUtf8, "\xE3\x81\x82\xF0\x9F\x98\x80"},
        {"utf-8 games drop broken sequences", "a\xC3(b", kEncodingUtf8, "a(b"},
        {"euc-jp", "\xE3\x81\x82", kEncodingEucJp, "\xA4\xA2"},
        {"nothing", "", kEncodingShiftJis, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypedTextToGame(c.utf8, c.kind), c.expected) << c.what;
}

// Typing scripted per frame: the keys pushed and held, and the text events.
class CFakeTextInput final : public ITextInput {
public:
    void Begin(const CRect& area) override
    {
        ++begun;
        this->area = area;
    }
    void End() override { ++ended; }
    // The swap empties the queue, so each event is handed out once even if the field polls again.
    std::vector<Event> TakeEvents() override
    {
        std::vector<Event> taken;
        taken.swap(events);
        return taken;
    }
    // A key in `pushed` answers all three tests, while one in `held` answers only IsKeyDown, like
    // a key that went down in an earlier frame.
    bool IsKeyPush(int key) override { return pushed.count(key) != 0; }
    bool IsKeyDownEdge(int key) override { return pushed.count(key) != 0; }
    bool IsKeyDown(int key) override { return pushed.count(key) != 0 || held.count(key) != 0; }
    // Only recorded for the test to look at: a consumed key still answers as pushed until the
    // frame ends.
    void ConsumeKey(int key) override { consumed.insert(key); }
    std::string GetClipboardText() override { return clipboard; }

    int begun = 0, ended = 0;
    CRect area;
    std::vector<Event> events;
    std::set<int> pushed, held, consumed;
    std::string clipboard;
};

// The field works on `input` by reference and its callbacks write to the members above it. `field`
// is declared last so that it is destroyed first, while all of these still exist. The callbacks
// capture `this`, so a run must stay where it was built.
struct FieldRun {
    CFakeTextInput input;
    // A clock in milliseconds that moves only through Frame; the field is created at 5000 and
    // reads the current value through the lambda.
    uint32_t now = 5000;
    std::vector<std::string> changes;
    int enters = 0;
    std::unique_ptr<CTextField> field;

    explicit FieldRun(const std::string& text = "")
    {
        field = std::make_unique<CTextField>(input, [this] { return now; }, kEncodingShiftJis);
        field->setOnChange([this](const std::string& t) { changes.push_back(t); });
        field->setOnEnter([this] { ++enters; });
        field->create(10, 20, 200, 24, text);
    }
    // One frame `ms` after the last with these keys pushed and this typing.
    void Frame(uint32_t ms, std::set<int> keys, std::vector<ITextInput::Event> events = {})
    {
        now += ms;
        input.pushed = std::move(keys);
        input.events = std::move(events);
        field->poll();
        // Pushes last a single frame, whereas `held` stays until the test changes it.
        input.pushed.clear();
    }
};

TEST(TextField, EditsWithTheKeysAndTellsEveryChange)
{
    FieldRun run("ab");
    EXPECT_EQ(run.input.begun, 1);
    EXPECT_EQ(run.input.area, CRect(10, 20, 200, 24, true));
    run.Frame(17, {vk::kBack});
    // The false marks committed text, as opposed to a composition still in progress.
    run.Frame(17, {}, {{false, "x\xE3\x81\x82"}});
    run.Frame(17, {vk::kHome});
    run.Frame(17, {vk::kDelete});
    run.Frame(17, {vk::kEnd});
    run.Frame(17, {vk::kLeft});
    EXPECT_EQ(run.field->getText(), "x" + kHiraA);
    EXPECT_EQ(run.field->GetEditor().GetCaret(), 1u);
    // Six frames but three changes: Backspace gives "a", typing gives "ax" and あ, and Delete at
    // the start removes the "a". Home, End and Left move the caret without a report.
    const std::vector<std::string> expected{"a", "ax" + kHiraA, "x" + kHiraA};
    EXPECT_EQ(run.changes, expected);
}

TEST(TextField, KeysAreTheInputMethodsWhileItComposes)
{
    FieldRun run("ab");
    run.Frame(17, {}, {{true, "\xE3\x81\x8B"}});
    EXPECT_EQ(run.field->GetComposition(), "\x82\xA9");
    // The composition from the last frame is still open, so Backspace must not shorten the
    // committed "ab".
    run.Frame(17, {vk::kBack, vk::kReturn});
    EXPECT_EQ(run.field->getText(), "ab");
    // An empty composition closes the old one before the committed か arrives in the same frame;
    // the text then follows "ab" as 82 A9.
    run.Frame(17, {}, {{true, ""}, {false, "\xE3\x81\x8B"}});
    EXPECT_EQ(run.field->GetComposition(), "");
    EXPECT_EQ(run.field->getText(), "ab\x82\xA9");
    EXPECT_EQ(run.enters, 0);
}

TEST(TextField, PastesTheClipboardWithCtrlV)
{
    FieldRun run;
    // Pasted text goes through the same filter as typing: the line break vanishes without leaving
    // a space, and the emoji has no Shift_JIS form.
    run.input.clipboard = "line one\nline two\xF0\x9F\x98\x80";
    run.input.held = {vk::kControl};
    run.Frame(17, {vk::kA + ('V' - 'A')});
    EXPECT_EQ(run.field->getText(), "line oneline two");
    run.input.held.clear();
    run.Frame(17, {vk::kA + ('V' - 'A')});  // V without Ctrl comes as text, not as a paste
    EXPECT_EQ(run.field->getText(), "line oneline two");
}

// A paste that does not fit whole keeps its start (whole characters) and says how much was cut;
// one that fits says nothing.
TEST(TextField, APasteCutToTheFieldTellsOnce)
{
    struct Case {
        const char* what;
        std::string text, clipboard;
        size_t kept, pasted;  // 0, 0: no cut told
    };
    const size_t max = CLineEditor::kMaxBytes;
    std::string kana511;
    for (int i = 0; i < 511; ++i)
        kana511 += "\xE3\x81\x82";
    const Case cases[] = {
        {"fits", "ab", "cd", 0, 0},
        {"fills the field exactly", "", std::string(max, 'x'), 0, 0},
        {"longer than the field", "", std::string(max + 10, 'x'), max, max + 10},
        {"longer than the room left", "abc", std::string(max, 'x'), max - 3, max},
        // あ is two bytes in Shift_JIS: of 511 (1,022 bytes), 510 fit in the 1,021 left.
        {"a character is not split", "ab", kana511, max - 3, 1022},
        {"a full field", std::string(max, 'x'), "y", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldRun run(c.text);
        std::vector<std::pair<size_t, size_t>> cuts;
        // Both sizes count bytes in the game's encoding, after conversion: the 511 kana report
        // 1,022 pasted, not the 1,533 bytes they take as UTF-8.
        run.field->setOnPasteCut([&](size_t kept, size_t pasted) { cuts.emplace_back(kept, pasted); });
        run.input.clipboard = c.clipboard;
        run.input.held = {vk::kControl};
        run.Frame(17, {vk::kA + ('V' - 'A')});
        // `pasted` is the marker, not `kept`, because a full field keeps 0 bytes and must still
        // report the cut.
        if (c.pasted == 0) {
            EXPECT_TRUE(cuts.empty());
        } else {
            ASSERT_EQ(cuts.size(), 1u);
            EXPECT_EQ(cuts[0], std::make_pair(c.kept, c.pasted));
        }
        // The clipboard's own size is right for the uncut cases only because they are ASCII, whose
        // length the conversion does not change. A new uncut case with kana would need its
        // converted size here.
        const size_t inserted = c.pasted == 0 ? c.clipboard.size() : c.kept;
        EXPECT_EQ(run.field->getText().size(), c.text.size() + inserted);
    }
}

// The field opens at 5000, so the Enters fall at 5500, 6000 and 6001. Only the last is more than
// 1,000 ms after opening and finishes the field.
TEST(TextField, EnterCountsOnlyAfterASecondAndIsUsedUpEitherWay)
{
    FieldRun run("name");
    run.Frame(500, {vk::kReturn});
    EXPECT_EQ(run.enters, 0);
    // An Enter that comes too early is consumed as well, so that it does not go on to act
    // elsewhere.
    EXPECT_EQ(run.input.consumed.count(vk::kReturn), 1u);
    run.Frame(500, {vk::kReturn});  // exactly one second: not yet
    EXPECT_EQ(run.enters, 0);
    run.Frame(1, {vk::kReturn});
    EXPECT_EQ(run.enters, 1);
    // Nothing was typed, yet the variable is told the text that Enter finished with.
    ASSERT_FALSE(run.changes.empty());
    EXPECT_EQ(run.changes.back(), "name");
    run.Frame(17, {vk::kReturn}, {{false, "z"}});  // finished: nothing more is read
    EXPECT_EQ(run.enters, 1);
    EXPECT_EQ(run.field->getText(), "name");
    run.field.reset();
    // Exactly one End for the one Begin, although the field was first finished and then destroyed.
    EXPECT_EQ(run.input.ended, 1);
}

// The test edits `down` directly; CInput holds a pointer to this source and sees the new set at
// its next update.
class CKeySource final : public IInputSource {
public:
    bool IsKeyDown(int key) const override { return down.count(key) != 0; }
    void GetPointer(int32_t& x, int32_t& y) const override { x = y = 10; }
    WindowSize GetClientSize() const override { return WindowSize{640, 480}; }
    bool HasFocus() const override { return true; }
    std::set<int> down;
};

TEST(TextEntryInput, AHeldKeyboardAnswersOnlyTheTypingTestsButLeavesTheMouseAndThePad)
{
    CKeySource source;
    CInput input(&source);
    source.down = {vk::kA, vk::kControl, vk::kReturn, vk::kLButton, vk::kPadDown};
    // Held before the update, so these presses arrive while the keyboard already belongs to the
    // entry.
    input.SetKeyboardHeld(true);
    input.update(100);
    EXPECT_FALSE(input.isDownEdge(vk::kA));
    EXPECT_FALSE(input.isDown(vk::kControl));
    EXPECT_FALSE(input.peekDownEdge(vk::kReturn));
    // Mouse buttons and pad directions come from the same key set as the letters, yet the hold
    // must let them through.
    EXPECT_TRUE(input.isDownEdge(vk::kLButton));
    EXPECT_TRUE(input.isDownEdge(vk::kPadDown));
    EXPECT_TRUE(input.isTypingPush(vk::kA));
    EXPECT_TRUE(input.isTypingDown(vk::kControl));
    EXPECT_TRUE(input.isTypingDownEdge(vk::kReturn));
    // A press used up by the entry is not an edge for anyone once the keyboard is free.
    input.ConsumePress(vk::kReturn);
    // No update follows the release, so the checks below still see the presses of the same frame.
    input.SetKeyboardHeld(false);
    EXPECT_FALSE(input.isDownEdge(vk::kReturn));
    // Using up the press removes its edge, not the state: Enter is still physically down. The edge
    // of A survives, since asking isTypingPush did not use it up.
    EXPECT_TRUE(input.isDown(vk::kReturn));
    EXPECT_TRUE(input.isDownEdge(vk::kA));
}

TEST(TextEntryInput, ScriptedCompositionsAndTextKeepTheirOrder)
{
    CScriptedInput script;
    std::string error;
    // Parse returns true on failure. The "#" inside the composition is part of its text and starts
    // no comment.
    ASSERT_FALSE(script.Parse("2 compose か # kept\n2 text か\n3 compose\n", error)) << error;
    CKeySource source;
    CInput input(&source);
    // One call runs the entries of frames 2 and 3 together, so their order must come from the
    // script. A "compose" without text arrives as an empty composition, the sign that it has
    // ended.
    script.Advance(3, input);
    const std::vector<CInput::TextEvent> events = input.TakeTextEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_TRUE(events[0].composition);
    EXPECT_EQ(events[0].utf8, "か # kept");
    EXPECT_FALSE(events[1].composition);
    EXPECT_EQ(events[1].utf8, "か");
    EXPECT_TRUE(events[2].composition);
    EXPECT_EQ(events[2].utf8, "");
}

}  // namespace
}  // namespace velmora
