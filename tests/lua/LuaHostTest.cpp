// The Lua state and its boundary: chunks, calls, error values, exceptions, panics, lua blocks at
// load, calllua, failing hooks, game modules, and the state's life across reset.
#include "lua/LuaFixture.h"

#include "FILE/ArchivePath.h"
#include "FILE/CKelPackFile.h"
#include "FILE/CPackWriter.h"

#include <stdexcept>

namespace velmora {
namespace {

using test::LuaHostTest;

struct ErrorCase {
    const char* body;
    const char* message;
};

// Whatever a failing call leaves on the stack becomes text; nothing is dereferenced blindly.
TEST_F(LuaHostTest, ErrorValuesBecomeTheLastError)
{
    Boot("[stop]\n");
    const ErrorCase cases[] = {
        {"error({})", "(error object is a table value)"},
        {"error(nil)", "(error object is a nil value)"},
        {"error(true)", "(error object is a boolean value)"},
        {"error(print)", "(error object is a function value)"},
        {"error(setmetatable({}, {__tostring = function() return 'x' end}))", "(error object is a table value)"},
        {"error(42)", "(lua):2: 42"},
        {"error(42, 0)", "42"},
        {"error('plain', 0)", "plain"},
        {"error('where')", "(lua):2: where"},
        {"local t = nil; return t.x", "(lua):2: attempt to index local 't' (a nil value)"},
    };
    for (const ErrorCase& c : cases) {
        ASSERT_FALSE(Run(std::string("function failing(h, a)\n") + c.body + "\nend")) << lua->GetLastError();
        EXPECT_TRUE(lua->CallFunction("failing", {{"function", "failing"}})) << c.body;
        EXPECT_EQ(lua->GetLastError(), c.message) << c.body;
    }
    EXPECT_TRUE(lua->DoString("x = = 1", "chunk.iet", 10));
    EXPECT_EQ(lua->GetLastError(), "chunk.iet:10: unexpected symbol near '='");
    EXPECT_TRUE(lua->DoString("\n\nerror('late')", "chunk.iet", 10));
    EXPECT_EQ(lua->GetLastError(), "chunk.iet:12: late");
    // The state is left balanced after every failure.
    EXPECT_EQ(lua_gettop(lua->GetState()), 0);
}

TEST_F(LuaHostTest, CallFunctionPassesTheHostAndTheAttributes)
{
    Boot("[stop]\n");
    ASSERT_FALSE(Run("function take(h, a) SAME = tostring(rawequal(h, H)) ARGS = describe(a) COUNT = tostring(select('#', h, a)) end"));
    ASSERT_FALSE(lua->CallFunction("take", {{"function", "take"}, {"value", "42"}, {"x", ""}}));
    EXPECT_EQ(Global("SAME"), "true");
    EXPECT_EQ(Global("ARGS"), "{function=\"take\",value=\"42\",x=\"\"}");
    ASSERT_FALSE(lua->CallFunction("take"));  // no attributes: the host alone
    EXPECT_EQ(Global("ARGS"), "nil");
    EXPECT_TRUE(lua->CallFunction("missing"));
    EXPECT_EQ(lua->GetLastError(), "attempt to call global 'missing' (a nil value)");
    ASSERT_FALSE(Run("notfunction = 5"));
    EXPECT_TRUE(lua->CallFunction("notfunction"));
    EXPECT_EQ(lua->GetLastError(), "attempt to call a number value");
}

// A game that makes undeclared globals an error must not be able to stop the engine.
TEST_F(LuaHostTest, AStrictGlobalTableOnlyFailsTheCall)
{
    Boot("[calllua function=strict][calllua function=missing][var name=f.after data=1][stop]\n");
    // Init ran the boot file before the table was strict: make it strict and run the tags again.
    ASSERT_FALSE(Run("function strict(h) setmetatable(_G, {__index = function(t, k) error('undeclared ' .. k, 2) end,"
                     " __newindex = function(t, k) error('assignment to ' .. k, 2) end}) end"));
    script->Step(1000);
    EXPECT_EQ(script->GetVariables().GetString("f.after"), "1");
    EXPECT_EQ(Count("main.iet(1): [Lua] undeclared missing"), 1u) << LogText();
    // Hooks look their function up the same way.
    script->SetHookName(CMainScript::HOOK_ENTER_FRAME, "nohook");
    script->Step(1100);
    script->Step(1200);
    EXPECT_EQ(Count("[Lua] OnEnterFrame -> nohook(): undeclared nohook"), 1u) << LogText();
}

TEST_F(LuaHostTest, CallluaLogsFailuresWithTheTagsLineAndGoesOn)
{
    Boot("[lua]function bad(h) error({}) end function good(h, a) h:tag{'var', name='f.got', data=a.value} end[/lua]\n"
         "[calllua function=bad]\n[calllua function=good value=7]\n[calllua function=missing]\n[stop]\n");
    script->Step(1000);
    EXPECT_EQ(script->GetVariables().GetString("f.got"), "7");
    EXPECT_EQ(LogText(), "main.iet(2): [Lua] (error object is a table value)\n"
                         "main.iet(4): [Lua] attempt to call global 'missing' (a nil value)\n");
}

// calllua that runs calllua of itself without end meets Lua's limit on nested C calls, once,
// at the deepest level; every level above it goes on.
TEST_F(LuaHostTest, EndlessCallluaRecursionEndsInOneError)
{
    Boot("[lua]DEPTH = 0 function again(h) DEPTH = DEPTH + 1 h:tag{'calllua', ['function'] = 'again'} end[/lua]\n"
         "[calllua function=again][var name=f.after data=1][stop]\n");
    script->Step(1000);
    EXPECT_EQ(script->GetVariables().GetString("f.after"), "1");
    EXPECT_EQ(log.size(), 1u) << LogText();
    EXPECT_EQ(Count("[Lua] "), 1u) << LogText();
    EXPECT_EQ(Count("stack overflow"), 1u) << LogText();
    EXPECT_GT(std::stoi(Eval("DEPTH")), 50);
}

// A hook that raises is reported once and forgotten; the game goes on.
TEST_F(LuaHostTest, AFailingHookIsUnregistered)
{
    Boot("[lua]N = 0 function tick(h) N = N + 1 if N == 2 then error('tock') end end"
         " function into(h) error({}) end function out(h) error('out', 0) end[/lua]\n"
         "[calllua function=setup][stop]\n");
    ASSERT_FALSE(Run("function setup(h) h:setEventHandler{onEnterFrame='tick', onClickWait='into', onClickWaitOut='out'} end"));
    for (int frame = 0; frame < 5; ++frame)
        script->Step(1000 + frame * 17);
    EXPECT_EQ(Global("N"), "2");
    for (int i = 0; i < 2; ++i) {
        script->SetState(CMainScript::CLICK);
        script->SetState(CMainScript::STOP);
    }
    EXPECT_EQ(LogText(), "[Lua] OnEnterFrame -> tick(): main.iet:1: tock\n"
                         "[Lua] OnClickWaitIn -> into(): (error object is a table value)\n"
                         "[Lua] OnClickWaitOut -> out(): out\n");
}

// A C++ exception under a host method reaches Lua as an error with its message.
TEST_F(LuaHostTest, EngineExceptionsBecomeLuaErrors)
{
    beforeInit = [](CMainScript& s) {
        s.GetTags().Register("throwing", [](CMainScript&, const CScriptBlock&, bool) -> bool {
            throw std::runtime_error("kaboom");
        });
        s.GetTags().Register("throwingodd", [](CMainScript&, const CScriptBlock&, bool) -> bool { throw 5; });
    };
    Boot("[stop]\n");
    EXPECT_EQ(Eval("select(2, pcall(H.tag, H, 'throwing'))"), "\"kaboom\"");
    EXPECT_EQ(Eval("select(2, pcall(H.tag, H, 'throwingodd'))"), "\"unknown C++ exception\"");
    ASSERT_FALSE(Run("function f(h) h:tag('throwing') end"));
    EXPECT_TRUE(lua->CallFunction("f"));
    EXPECT_EQ(lua->GetLastError(), "(lua):1: kaboom");
    // The state still works, and Lua's own errors still reach pcall as they were raised.
    EXPECT_EQ(Eval("select(2, pcall(error, 'own', 0))"), "\"own\"");
    EXPECT_EQ(Eval("H:var('1+1')"), "\"2\"");
}

// Outside any protected call an error would end the process; it is logged and thrown instead.
TEST_F(LuaHostTest, APanicIsLoggedAndDoesNotEndTheProcess)
{
    Boot("[stop]\n");
    lua_State* state = lua->GetState();
    lua_pushstring(state, "unprotected");
    EXPECT_THROW(lua_error(state), std::exception);
    EXPECT_EQ(Count("[Lua] panic: unprotected"), 1u) << LogText();
    EXPECT_EQ(Eval("H:var('2+2')"), "\"4\"");
}

TEST_F(LuaHostTest, LuaBlocksRunOnceAtLoadWithTheirFilesLines)
{
    Boot("[var name=f.before data=1]\n"
         "[lua]\n"
         "LOADS = (LOADS or 0) + 1\n"
         "[/lua]\n"
         "[lua]\n"
         "x = 1\n"
         "y = = 2\n"
         "[/lua]\n"
         "[lua]function where() error('here') end[/lua]\n"
         "[var name=f.after data=1][jump file=main.iet label=fin]\n*fin\n[stop]\n");
    for (int frame = 0; frame < 3; ++frame)
        script->Step(1000 + frame * 17);
    EXPECT_EQ(Global("LOADS"), "1");
    // The syntax error is reported once, with the line the parser gave the block and the file's
    // own line in Lua's message; the rest of the file loads.
    EXPECT_EQ(LogText(), "main.iet(8): [Lua] main.iet:7: unexpected symbol near '='\n");
    EXPECT_EQ(script->GetVariables().GetString("f.after"), "1");
    EXPECT_TRUE(lua->CallFunction("where"));
    EXPECT_EQ(lua->GetLastError(), "main.iet:9: here");
    // The blocks keep no source, and run no more when they are executed.
    const CScriptCache::Blocks* blocks = script->GetScripts().FindBlocks("main.iet");
    ASSERT_NE(blocks, nullptr);
    int luaBlocks = 0;
    for (const CScriptBlock& block : *blocks) {
        if (block.text == "lua") {
            ++luaBlocks;
            EXPECT_EQ(block.GetAttribute("script"), "");
        }
    }
    EXPECT_EQ(luaBlocks, 3);
}

// Lua that reaches back into the file whose blocks it runs in finds it missing.
TEST_F(LuaHostTest, ALuaBlockCallingIntoItsLoadingFileDoesNotLoadItAgain)
{
    Boot("[call file=sub.iet][var name=f.back data=1][stop]\n", 1,
         {{"sub.iet", "[lua]SUBLOADS = (SUBLOADS or 0) + 1\n"
                      "H:tag{'call', file='sub.iet'} H:tag{'jump', file='sub.iet', label='end'}\n"
                      "BLOCK = describe(H:getScriptBlock{file='sub.iet', index=0})[/lua]\n"
                      "[var name=f.sub data=1]\n*end\n[return]\n"}});
    for (int frame = 0; frame < 3; ++frame)
        script->Step(1000 + frame * 17);
    EXPECT_EQ(Global("SUBLOADS"), "1");
    EXPECT_EQ(Global("BLOCK"), "nil");
    EXPECT_EQ(script->GetVariables().GetString("f.sub"), "1");
    EXPECT_EQ(script->GetVariables().GetString("f.back"), "1");
    // The call and the jump into the loading file fail as any jump to a missing file does.
    EXPECT_EQ(Count("指定された場所は見つかりません。"), 2u) << LogText();
    EXPECT_EQ(script->GetCallStack().size(), 0u);
}

// reset and loading re-run Init: the hooks are forgotten, the state and its globals stay.
TEST_F(LuaHostTest, TheStateOutlivesReinitialisation)
{
    Boot("[lua]BOOTS = (BOOTS or 0) + 1 function tick(h) TICKS = (TICKS or 0) + 1 end[/lua][stop]\n");
    ASSERT_FALSE(Run("H:setEventHandler{onEnterFrame='tick'} KEPT = 'yes'"));
    script->Step(1000);
    EXPECT_EQ(Eval("TICKS"), "1");
    ASSERT_FALSE(script->Init());
    script->Step(1017);
    EXPECT_EQ(Eval("TICKS"), "1");
    EXPECT_EQ(Global("KEPT"), "yes");
    EXPECT_EQ(Eval("BOOTS"), "1");  // the boot file stayed in the cache: its blocks ran once
}

TEST_F(LuaHostTest, GameModulesComeThroughTheFileFactory)
{
    Boot("[stop]\n", 1,
         {{"lib/util.lua", "local M = {} function M.twice(x) return 2 * x end return M"},
          {"plain.lua", "PLAIN = (PLAIN or 0) + 1 return 'done'"},
          {"broken.lua", "return = 1"}});
    EXPECT_EQ(Eval("require('lib.util').twice(21)"), "42");
    EXPECT_EQ(Eval("require('lib.util') == require('lib.util')"), "true");
    EXPECT_EQ(Eval("dofile('plain.lua')"), "\"done\"");
    EXPECT_EQ(Eval("loadfile('plain.lua')()"), "\"done\"");
    EXPECT_EQ(Global("PLAIN"), "2");
    EXPECT_EQ(Eval("select(2, loadfile('broken.lua'))"), "\"broken.lua:1: unexpected symbol near '='\"");
    EXPECT_EQ(Eval("select(2, loadfile('absent.lua'))"), "\"cannot open absent.lua\"");
    EXPECT_EQ(Eval("select(2, pcall(dofile, 'absent.lua'))"), "\"cannot open absent.lua\"");
    EXPECT_NE(Eval("select(2, pcall(require, 'absent'))").find("no game file 'absent.lua'"), std::string::npos);
    // Lua's standard modules are still found where Lua keeps them.
    EXPECT_EQ(Eval("require('string') == string"), "true");
}

TEST_F(LuaHostTest, GameModulesComeFromThePackArchive)
{
    test::TempDir packs;
    CPackWriter writer;
    writer.AddBytes("lib\\packed.lua", "return {where = 'archive'}");
    ASSERT_FALSE(writer.Write(packs / "root.pfs")) << writer.GetError();
    SetPackArchivePath(packs / "root.pfs");
    UseFiles(std::make_unique<CKelPackFileFactory>());
    Boot("[stop]\n", 1, {{"loose.lua", "return 'loose'"}});
    EXPECT_EQ(Eval("require('lib.packed').where"), "\"archive\"");
    EXPECT_EQ(Eval("dofile('lib/packed.lua').where"), "\"archive\"");
    EXPECT_EQ(Eval("dofile('loose.lua')"), "\"loose\"");
    SetPackArchivePath("");
}

// Lua code that runs while the state closes (a proxy's finaliser) meets a host without engine.
TEST_F(LuaHostTest, ClosingTheStateKeepsLuaAwayFromTheEngine)
{
    std::vector<std::string> runs;
    beforeInit = [&runs](CMainScript& s) {
        s.GetTags().Register("probe", [&runs](CMainScript&, const CScriptBlock&, bool) {
            runs.push_back("probe");
            return false;
        });
    };
    Boot("[stop]\n");
    ASSERT_FALSE(Run("P = newproxy(true) getmetatable(P).__gc = function() H:tag('probe') H:debug('late') print('late') end"));
    script.reset();
    lua.reset();
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace velmora
