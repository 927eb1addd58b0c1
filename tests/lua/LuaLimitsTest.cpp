// What keeps Lua from holding the game: the time limit of a call, the close request, the memory
// ceiling, os.exit as a close of the game, and the engine's hook that Lua cannot replace.
#include "lua/LuaFixture.h"

#include <string>

namespace velmora {
namespace {

using test::LuaHostTest;

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Every way Lua could run on past an error is stopped: once a call is over its time, each
// further instruction fails, so pcall, xpcall, coroutines and metamethods cannot hold on. The
// next call starts afresh.
TEST(LuaLimits, EveryWayOfRunningOnEndsAtTheTimeLimit)
{
    const char* const loops[] = {
        "while true do end",
        "for i = 1, math.huge do local s = tostring(i) end",
        "while true do pcall(function() while true do end end) end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "while true do pcall(coroutine.wrap(function() while true do end end)) end",
        "local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end",
        "local t = setmetatable({}, {__index = function() while true do end end}) "
        "while true do pcall(function() return t.x end) end",
        "string.gsub(string.rep('a', 100), '.', function() while true do pcall(error) end end)",
        "while true do pcall(string.rep, 'x', 10) end",
    };
    CLua lua;
    lua.SetLimits(50, 0);
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        EXPECT_TRUE(lua.DoString(loop));
        EXPECT_TRUE(Contains(lua.GetLastError(), "stopped after running for more than 50 ms")) << lua.GetLastError();
        EXPECT_EQ(lua.GetStop(), CLua::Stop::kTimeLimit);
        // Nothing of the stop is left for the next call.
        EXPECT_FALSE(lua.DoString("local n = 0 for i = 1, 100000 do n = n + i end")) << lua.GetLastError();
        EXPECT_EQ(lua.GetStop(), CLua::Stop::kNone);
    }
    // xpcall's handler still sees ordinary errors, and its results are Lua's.
    ASSERT_FALSE(lua.DoString("A, B = xpcall(function() error('e', 0) end, function(m) return 'handled ' .. m end) "
                              "C, D = xpcall(function() return 'fine' end, print)"));
    EXPECT_EQ(lua.GetStop(), CLua::Stop::kNone);
    lua_State* state = lua.GetState();
    lua_getglobal(state, "B");
    lua_getglobal(state, "D");
    EXPECT_STREQ(lua_tostring(state, -2), "handled e");
    EXPECT_STREQ(lua_tostring(state, -1), "fine");
    lua_pop(state, 2);
    EXPECT_TRUE(lua.DoString("while true do end", "main.iet", 7));
    EXPECT_EQ(lua.GetLastError(), "main.iet:7: stopped after running for more than 50 ms");
    EXPECT_EQ(lua_gettop(lua.GetState()), 0);
}

// The budget belongs to each call from the engine: many short calls outlast it together.
TEST(LuaLimits, TheTimeLimitIsPerCall)
{
    CLua lua;
    lua.SetLimits(400, 0);
    ASSERT_FALSE(lua.DoString("function busy() local t0 = os.clock() while os.clock() - t0 < 0.08 do end end"));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(lua.CallFunction("busy")) << lua.GetLastError();
}

// Debug's hook setter would take the limit away; the rest of the debug library stays.
TEST(LuaLimits, LuaCannotReplaceTheEnginesHook)
{
    CLua lua;
    lua.SetLimits(50, 0);
    ASSERT_FALSE(lua.DoString("OK, WHY = pcall(debug.sethook) INFO = type(debug.getinfo(1))"));
    lua_State* state = lua.GetState();
    lua_getglobal(state, "OK");
    EXPECT_FALSE(lua_toboolean(state, -1));
    lua_getglobal(state, "WHY");
    EXPECT_TRUE(Contains(lua_tostring(state, -1), "debug.sethook is not available"));
    lua_getglobal(state, "INFO");
    EXPECT_STREQ(lua_tostring(state, -1), "table");
    lua_pop(state, 3);
    EXPECT_TRUE(lua.DoString("pcall(debug.sethook) while true do end"));
    EXPECT_EQ(lua.GetStop(), CLua::Stop::kTimeLimit);
}

// The close check is asked now and then while a call runs, never by a short call; a yes stops
// the call even without a time limit.
TEST(LuaLimits, ACloseRequestStopsACallWithoutATimeLimit)
{
    CLua lua;
    lua.SetLimits(0, 0);
    int asked = 0;
    lua.SetCloseCheck([&asked] { return ++asked == 3; });
    EXPECT_FALSE(lua.DoString("local n = 0 for i = 1, 1000 do n = n + i end"));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(lua.DoString("while true do pcall(function() while true do end end) end"));
    EXPECT_TRUE(Contains(lua.GetLastError(), "stopped: the game is closing")) << lua.GetLastError();
    EXPECT_EQ(lua.GetStop(), CLua::Stop::kClosing);
    EXPECT_EQ(asked, 3);
}

// A memory bomb ends in a Lua error naming the ceiling; what it built is given back and the
// state goes on.
TEST(LuaLimits, TheMemoryCeilingEndsABombAndTheStateGoesOn)
{
    const char* const bombs[] = {
        "local t = {} while true do t[#t + 1] = string.rep('x', 100000) .. #t end",
        "local t = {} for i = 1, 1e9 do t[i] = i end",
        "local s = string.rep('x', 2^30)",
        "local s = 'x' while true do s = s .. s end",
    };
    CLua lua;
    lua.SetLimits(0, 8u << 20);
    const size_t before = lua.GetMemoryUsed();
    for (const char* bomb : bombs) {
        SCOPED_TRACE(bomb);
        EXPECT_TRUE(lua.DoString(bomb));
        EXPECT_EQ(lua.GetLastError(), "not enough memory (Lua may use 8 MiB)");
        EXPECT_LT(lua.GetMemoryUsed(), before + (1u << 20));
        EXPECT_FALSE(lua.DoString("KEEP = string.rep('y', 100000)")) << lua.GetLastError();
    }
}

// os.exit closes the game through the engine: the call ends there as a success (not logged,
// the hook stays), nothing after it runs even under pcall, and a calllua stops the frame.
TEST_F(LuaHostTest, OsExitAsksTheApplicationToCloseAndEndsTheCall)
{
    Boot("[stop]\n");
    int exits = 0;
    lua->SetExitHandler([&exits] { ++exits; });
    ASSERT_FALSE(Run("function quit(h) BEFORE = 'yes' pcall(os.exit, 3) AFTER = 'yes' end"));
    EXPECT_FALSE(lua->CallFunction("quit"));
    EXPECT_EQ(lua->GetLastError(), "");
    EXPECT_EQ(lua->GetStop(), CLua::Stop::kExit);
    EXPECT_EQ(Global("BEFORE"), "yes");
    EXPECT_EQ(Global("AFTER"), "<not a string>");
    EXPECT_EQ(exits, 1);

    std::string error;
    EXPECT_FALSE(lua->CallHook("quit", error));
    EXPECT_EQ(exits, 2);
    CScriptBlock calllua(CScriptBlock::kTag, 4, "calllua");
    calllua.attributes["function"] = "quit";
    EXPECT_TRUE(lua->CallLua(calllua, false));  // the frame stops at the tag
    EXPECT_EQ(exits, 3);
    EXPECT_EQ(LogText(), "");
}

// A hook the close stopped did nothing wrong: it is told at level 2 and stays registered. One
// over its time failed and is dropped as any failing hook.
TEST_F(LuaHostTest, AHookStoppedByTheCloseStaysRegistered)
{
    Boot("[stop]\n");
    lua->SetLimits(100, 0);
    bool closing = false;
    lua->SetCloseCheck([&closing] { return closing; });
    ASSERT_FALSE(Run("function spin(h) while true do end end"));
    std::string error;
    closing = true;
    EXPECT_FALSE(lua->CallHook("spin", error));
    EXPECT_EQ(LogText(), "[Lua] spin(): stopped, the game is closing\n");
    closing = false;
    EXPECT_TRUE(lua->CallHook("spin", error));
    EXPECT_TRUE(Contains(error, "stopped after running for more than 100 ms")) << error;
}

}  // namespace
}  // namespace velmora
