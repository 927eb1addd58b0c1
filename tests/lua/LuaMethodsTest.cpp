// The host object's methods with good and bad arguments: results, effects, refused numbers.
#include "lua/LuaFixture.h"

#include <random>

namespace velmora {
namespace {

using test::LuaHostTest;

// `expected` is the text of describe(), so a string result carries quotes and a number does not:
// H:var gives "\"7\"", H:now gives "0".
struct ResultCase {
    const char* expression;
    const char* expected;
};

// Pure queries: what each returns for good arguments, and nil for wrong types and refused numbers.
TEST_F(LuaHostTest, QueriesReturnTheirValuesAndNilForBadArguments)
{
    // Gives three blocks: 0 is the stop tag, 1 the label, 2 the var tag, so index 3 is the first
    // one past the end. The script is never stepped, which is why the clock and the status are
    // expected to be 0 and the caret to stand at index 0.
    Boot("[stop]\n*two\n[var name=f.x data=hello]\n");
    // No key is in two sets, so a query that looked in the wrong set would give a wrong answer.
    // Key 67 is only in `downEdge`, which makes isDecide(67) show that a decision follows the down
    // edge.
    input.down = {65, 1};
    input.push = {66};
    input.downEdge = {67, 136};
    input.upEdge = {68};
    input.x = 12;
    input.y = -34;
    const ResultCase cases[] = {
        {"H:var('1+2*3')", "\"7\""},
        {"H:var('10/3')", "\"3\""},
        {"H:var(5)", "nil"},
        {"H:var()", "nil"},
        {"H:getScriptStatus()", "0"},
        {"H:now()", "0"},
        {"H:getScriptStack()", "{0={file=\"main.iet\",index=0}}"},
        {"H:getScriptBlock{file='main.iet', index=0}", "{command=\"stop\",line=1,parameter={},type=2}"},
        {"H:getScriptBlock{file='main.iet', index=2}", "{command=\"var\",line=3,parameter={data=\"hello\",name=\"f.x\"},type=2}"},
        {"H:getScriptBlock{file='main.iet', index=3}", "nil"},  // one past the end
        {"H:getScriptBlock{file='main.iet', index=-1}", "nil"},
        {"H:getScriptBlock{file='main.iet', index=0.5}", "nil"},
        {"H:getScriptBlock{file='main.iet', index=0/0}", "nil"},
        {"H:getScriptBlock{file='main.iet', index='0'}", "nil"},
        {"H:getScriptBlock{file='nowhere.iet', index=0}", "nil"},
        {"H:getScriptBlock{file=7, index=0}", "nil"},
        {"H:getScriptBlock{index=0}", "nil"},
        {"H:getScriptBlock('main.iet')", "nil"},
        {"H:isDown(65)", "true"},
        {"H:isDown(1)", "true"},
        {"H:isDown(66)", "false"},
        {"H:isPush(66)", "true"},
        {"H:isPush(65)", "false"},
        {"H:isDownEdge(67)", "true"},
        {"H:isDownEdge(136)", "true"},
        {"H:isDecide(67)", "true"},
        {"H:isDecide(68)", "false"},
        {"H:isUpEdge(68)", "true"},
        {"H:isUpEdge(67)", "false"},
        {"H:isDown('65')", "nil"},
        {"H:isDown()", "nil"},
        {"H:isDown(65.5)", "nil"},
        {"H:isDown(-1)", "nil"},
        {"H:isDown(256)", "nil"},
        {"H:isDown(0/0)", "nil"},
        {"H:isDown(1/0)", "nil"},
        {"H:isPush(2^53)", "nil"},
        {"H:getMousePoint()", "{x=12,y=-34}"},
        // Without the colon the first argument is not the host.
        {"H.now()", "nil"},
        {"H.getScriptStatus(5)", "nil"},
        {"H.var({}, '1')", "nil"},
        {"tostring(getmetatable(H))", "\"CKelLua\""},
    };
    for (const ResultCase& c : cases)
        EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    // A label, with the line the parser gave it.
    const CScriptCache::Blocks* blocks = script->GetScripts().FindBlocks("main.iet");
    // Stops the test here, since the next check dereferences the pointer.
    ASSERT_NE(blocks, nullptr);
    // The line is taken from the parsed blocks rather than written out. A label has type 1, where
    // the tags above have type 2.
    EXPECT_EQ(Eval("H:getScriptBlock{file='main.iet', index=1}"),
              "{command=\"two\",line=" + std::to_string(blocks->Line(1)) + ",parameter={},type=1}");
}

// The time handed to Step must come back unchanged; without a step the clock reads 0, as the query
// cases expect.
TEST_F(LuaHostTest, NowIsTheFrameClock)
{
    Boot("[stop]\n");
    script->Step(123456);
    EXPECT_EQ(Eval("H:now()"), "123456");
}

TEST_F(LuaHostTest, RandomStaysInRangeAndFollowsTheSeed)
{
    // Boots a new game for each seed, so the generator starts over and the Lua globals of the draw
    // before are gone. The checks inside are EXPECT because ASSERT returns without a value, which
    // a lambda returning a string does not allow.
    auto draws = [this](uint32_t seed) {
        Boot("[stop]\n", seed);
        // All 2000 draws must be whole numbers from 0 to 65535; the first five, joined with
        // commas, become the sequence that is compared.
        EXPECT_FALSE(Run("T = {} for i = 1, 2000 do T[i] = H:random() end"
                         " S = '' for i = 1, 5 do S = S .. T[i] .. ',' end"
                         " BAD = 0 for i = 1, 2000 do local v = T[i]"
                         "   if v < 0 or v > 65535 or v ~= math.floor(v) then BAD = BAD + 1 end end"
                         " BAD = tostring(BAD)"));
        EXPECT_EQ(Global("BAD"), "0") << seed;
        return Global("S");
    };
    std::string first = draws(7);
    EXPECT_EQ(draws(7), first);
    EXPECT_NE(draws(8), first);
    // The interpreter's generator, drawn as the interpreter draws.
    std::mt19937 generator(7);
    std::string expected;
    // The generator gives 32 bits; the shift leaves 17 and the remainder keeps the low 16 of
    // those, so the top bit is dropped: 2147483648 >> 15 is 65536, which becomes 0. Matching from
    // the first draw also shows that booting uses up none.
    for (int i = 0; i < 5; ++i)
        expected += std::to_string((generator() >> 15) % 65536) + ",";
    EXPECT_EQ(first, expected);
}

TEST_F(LuaHostTest, DebugAndPrintWriteLevelZeroLogLines)
{
    Boot("[stop]\n");
    // Only the string argument to debug and the print call leave a line; a number, no argument or
    // a missing host is ignored without an error. print joins its values with tabs.
    EXPECT_FALSE(Run("H:debug('one') H:debug(2) H:debug() H.debug('no host') print('a', 1, nil, true)"));
    EXPECT_EQ(LogText(), "Lua: one\nLua: a\t1\tnil\ttrue\n");
}

// `argument` is pasted between the parentheses of H:tag, so it is Lua source, not a value.
struct TagCase {
    const char* argument;
    const char* expected;  // the probe's record, or "" when no tag runs
};

TEST_F(LuaHostTest, TagBuildsATagAndRunsItAtOnce)
{
    std::vector<std::string> runs;
    beforeInit = [&runs](CMainScript& s) {
        s.GetTags().Register("lyc", [&runs](CMainScript&, const CScriptBlock& block, bool replay) {
            std::string record = block.text + "@" + std::to_string(block.line) + (replay ? " replay" : "");
            for (const auto& [key, value] : block.attributes)
                record += " " + key + "=" + value;
            runs.push_back(record);
            return false;
        });
    };
    Boot("[var name=f.x data=resolved][stop]\n");
    // Runs the var tag, so that f.x holds its value before the case that passes $f.x.
    script->Step(1000);
    // Numbers are cut toward zero (1.9 gives 1, -2.5 gives -2) and must fit a signed 32-bit
    // integer. One that does not, such as 2147483648, stops the whole tag, while an entry of a
    // wrong type is merely left out. The name must be a string at position 1, so a `name` key does
    // not count.
    const TagCase cases[] = {
        {"'lyc'", "lyc@0"},
        {"{'lyc', id='a', file='x', left=100}", "lyc@0 file=x id=a left=100"},
        {"{'lyc', a=1.9, b=-2.5, c=-2147483648, d=2147483647}", "lyc@0 a=1 b=-2 c=-2147483648 d=2147483647"},
        {"{'lyc', v='$f.x'}", "lyc@0 v=resolved"},
        // Entries that are neither string = string nor string = number are left out.
        {"{'lyc', 'second', t={}, b=true, [3]=4}", "lyc@0"},
        {"{'lyc', n=2147483648}", ""},
        {"{'lyc', n=-2147483649}", ""},
        {"{'lyc', n=0/0}", ""},
        {"{'lyc', n=1/0}", ""},
        {"{'lyc', n=-1/0}", ""},
        {"{name='lyc'}", ""},
        {"{5}", ""},
        {"{}", ""},
        {"5", ""},
        {"nil", ""},
        {"true", ""},
    };
    for (const TagCase& c : cases) {
        // Emptied for each case, so a refused tag shows as an empty list and a tag run twice as
        // two records.
        runs.clear();
        EXPECT_EQ(Eval(std::string("H:tag(") + c.argument + ")"), "nil") << c.argument;
        EXPECT_EQ(runs, c.expected[0] ? std::vector<std::string>{c.expected} : std::vector<std::string>{})
            << c.argument;
    }
}

TEST_F(LuaHostTest, TagRunsScriptTags)
{
    Boot("[stop]\n");
    script->Step(1000);
    // A number given as data is stored as text, so 42 reads back as "42".
    EXPECT_FALSE(Run("H:tag{'var', name='f.v', data=42} H:tag{'var', name='f.s', data='text'}"));
    EXPECT_EQ(script->GetVariables().GetString("f.v"), "42");
    EXPECT_EQ(script->GetVariables().GetString("f.s"), "text");
    // The state changes within the call itself; no Step is needed to see it.
    EXPECT_FALSE(Run("H:tag('@')"));
    EXPECT_EQ(script->GetState(), CMainScript::CLICK);
    // An unknown tag is the interpreter's to report.
    EXPECT_FALSE(Run("H:tag('nosuchtag')"));
    EXPECT_EQ(Count("[nosuchtag] 未知のタグ、または未定義のマクロです。"), 1u) << LogText();
}

// A negative `state` marks an argument that must be refused.
struct StatusCase {
    const char* argument;
    int state;
};

TEST_F(LuaHostTest, SetScriptStatusTakesOnlyTheInterpretersStates)
{
    Boot("[stop]\n");
    // The accepted numbers are not one range: 8, 10 and 11 pass but 9 does not. A string holding a
    // digit is refused as well.
    const StatusCase cases[] = {
        {"3", 3}, {"0", 0}, {"8", 8}, {"11", 11}, {"10", 10},
        {"'3'", -1}, {"9", -1}, {"12", -1}, {"-1", -1}, {"2.5", -1}, {"0/0", -1}, {"1/0", -1}, {"", -1},
    };
    for (const StatusCase& c : cases) {
        // Both fields get known, different values first. An accepted status must move WAIT into
        // `previousState`, and a refused one must leave the pair as it was.
        script->GetCaret().state = CMainScript::WAIT;
        script->GetCaret().previousState = CMainScript::RUN;
        EXPECT_EQ(Eval(std::string("H:setScriptStatus(") + c.argument + ")"), "nil");
        if (c.state < 0) {
            EXPECT_EQ(script->GetCaret().state, CMainScript::WAIT) << c.argument;
            EXPECT_EQ(script->GetCaret().previousState, CMainScript::RUN) << c.argument;
        } else {
            EXPECT_EQ(script->GetCaret().state, c.state) << c.argument;
            EXPECT_EQ(script->GetCaret().previousState, CMainScript::WAIT) << c.argument;
            EXPECT_EQ(Eval("H:getScriptStatus()"), std::to_string(c.state)) << c.argument;
        }
    }
}

// `file` and `index` are where the caret must stand after a call that began at main.iet, index 5.
struct StackCase {
    const char* argument;
    const char* file;
    uint32_t index;
};

TEST_F(LuaHostTest, SetScriptStackMovesTheCaretOnly)
{
    Boot("[stop]\n", 1, {{"sub.iet", "*here\n[return]\n"}});
    // A missing or wrongly typed entry keeps the caret's own value, so a file alone leaves index
    // 5. A number that is no unsigned 32-bit integer refuses the whole call, file included:
    // 4294967295 is taken, 4294967296 is not. The index is not checked against the file's blocks.
    const StackCase cases[] = {
        {"{file='sub.iet', index=1}", "sub.iet", 1},
        {"{file='sub.iet'}", "sub.iet", 5},
        {"{index=2}", "main.iet", 2},
        {"{index=4294967295}", "main.iet", 4294967295u},
        {"{file=3, index='1', other=true}", "main.iet", 5},
        {"{file='sub.iet', index=-1}", "main.iet", 5},
        {"{file='sub.iet', index=1.5}", "main.iet", 5},
        {"{file='sub.iet', index=4294967296}", "main.iet", 5},
        {"{file='sub.iet', index=0/0}", "main.iet", 5},
        {"'sub.iet'", "main.iet", 5},
        {"", "main.iet", 5},
    };
    // Leaves one entry on the call stack, so the size check in the loop would notice a caret move
    // that pushed or popped.
    ASSERT_FALSE(script->Call("sub.iet", "here"));
    for (const StackCase& c : cases) {
        script->GetCaret().file = "main.iet";
        script->GetCaret().index = 5;
        EXPECT_EQ(Eval(std::string("H:setScriptStack(") + c.argument + ")"), "nil");
        EXPECT_EQ(script->GetCaret().file, c.file) << c.argument;
        EXPECT_EQ(script->GetCaret().index, c.index) << c.argument;
        EXPECT_EQ(script->GetCallStack().size(), 1u) << c.argument;
    }
    script->GetCaret().index = 1;
    // Entry 0 is the position the call was made from; the last entry is the caret itself, set to
    // index 1 just above.
    EXPECT_EQ(Eval("H:getScriptStack()"), "{0={file=\"main.iet\",index=0},1={file=\"main.iet\",index=1}}");
}

// Each letter in `calls` names the Lua function that ran, in the order the hooks fired.
struct HandlerCase {
    const char* table;
    const char* calls;  // hooks called by a frame, a click wait's start and its end
};

TEST_F(LuaHostTest, SetEventHandlerNamesTheHooks)
{
    Boot("[stop]\n");
    ASSERT_FALSE(Run("CALLS = '' function f(h) CALLS = CALLS .. 'f' end function g(h) CALLS = CALLS .. 'g' end"));
    // onClickWait and onClickWaitIn both name the hook at the start of a click wait. Keys are
    // matched with their case, and values that are not strings are ignored.
    const HandlerCase cases[] = {
        {"{onEnterFrame='f'}", "f"},
        {"{onClickWait='f'}", "f"},
        {"{onClickWaitIn='f'}", "f"},
        {"{onClickWaitOut='g'}", "g"},
        {"{onEnterFrame='f', onClickWaitIn='g', onClickWaitOut='f'}", "fgf"},
        {"{onEnterFrame=5, onenterframe='f', [1]='f', other='g'}", ""},
        {"'f'", ""},
    };
    for (const HandlerCase& c : cases) {
        // Clears all three hooks, so a name from the case before cannot add a letter to this one.
        for (auto hook : {CMainScript::HOOK_ENTER_FRAME, CMainScript::HOOK_CLICK_WAIT_IN, CMainScript::HOOK_CLICK_WAIT_OUT})
            script->SetHookName(hook, "");
        ASSERT_FALSE(Run(std::string("CALLS = '' H:setEventHandler(") + c.table + ")"));
        script->Step(1000);  // in STOP: the hook, then nothing
        // Entering CLICK fires the start hook and leaving it fires the end hook. With all three
        // set, the frame adds f, the start g and the end f, giving "fgf".
        script->SetState(CMainScript::CLICK);
        script->SetState(CMainScript::STOP);
        EXPECT_EQ(Global("CALLS"), c.calls) << c.table;
    }
}

}  // namespace
}  // namespace velmora
