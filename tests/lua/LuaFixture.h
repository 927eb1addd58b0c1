// An interpreter with the Lua host attached, in a game folder of its own, for the Lua host's tests.
#pragma once

#include "APPLICATION/Automation.h"
#include "FILE/Folders.h"
#include "APPLICATION/Boot.h"
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "LUA/CKelLua.h"
#include "SCRIPT/CMainScript.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora::test {

// Keys answer the query whose set holds them; the pointer stays where the test puts it.
class FakeInput final : public IInput {
public:
    // No set follows from another, and none is emptied after a frame: a fresh press needs the key
    // in both down and downEdge, and it stays there until the test erases it.
    std::set<int> down, push, downEdge, upEdge;
    int32_t x = 0, y = 0;

    bool isDownEdge(int key) override { return downEdge.count(key) != 0; }
    bool isDown(int key) override { return down.count(key) != 0; }
    bool isPush(int key) override { return push.count(key) != 0; }
    bool isUpEdge(int key) override { return upEdge.count(key) != 0; }
    void GetGameMouseXY(int32_t& px, int32_t& py) override
    {
        px = x;
        py = y;
    }
};

// Describes Lua values as text for comparisons: strings quoted, tables with sorted keys.
inline const char* const kDescribe = R"(
function describe(v)
  local t = type(v)
  if t == "string" then return string.format("%q", v) end
  if t == "number" then return string.format("%.17g", v) end
  if t ~= "table" then return tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. "=" .. describe(v[k]) end
  return "{" .. table.concat(parts, ",") .. "}"
end
function grab(h) H = h end
)";

class LuaHostTest : public ::testing::Test {
protected:
    // A game whose main.iet is `main` (UTF-8), booted with `seed`; the global H is the host.
    void Boot(const std::string& main, uint32_t seed = 1,
              const std::map<std::string, std::string>& files = {})
    {
        // A test may boot more than once. The host goes before the interpreter it was attached to,
        // and the current directory is left before its folder is replaced. The log, the input and
        // the file factory carry over.
        lua.reset();
        script.reset();
        m_cwd.reset();
        m_game = std::make_unique<TempDir>();
        m_game->Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        // The tag is added without a line break, so line numbers in messages still match the text
        // the test passed in.
        m_game->Write("main.iet", "[&linetag allow=0]" + main);
        for (const auto& [name, bytes] : files)
            m_game->Write(name, bytes);
        m_cwd = std::make_unique<ScopedCurrentDir>(m_game->Path());
        // The registry is shared by the whole process, so values from an earlier boot are dropped
        // before the reference is taken.
        CDynamicVariables::Release();
        CDynamicVariables& registry = CDynamicVariables::Instance();
        registry.Set("GameDataPath", m_game->Path());
        registry.Set("SaveDataPath", m_game->Path());
        SetSaveFolder(m_game->Path());
        // A factory given through UseFiles is kept, so that call has to come before Boot.
        if (!m_files)
            m_files = std::make_unique<CFileFactory>();
        ReadConfiguration(*m_files);
        AutomationOptions options;
        options.seed = seed;
        script = std::make_unique<CMainScript>(*m_files, GameSettings::FromRegistry().ScriptStartFor(options));
        script->SetInput(input);
        // Set before Init, so messages from the start of the script are collected too.
        script->GetLog().SetMirror(3, [this](const std::string& line) { log.push_back(line); });
        if (beforeInit)
            beforeInit(*script);
        lua = AttachLua(*script, *m_files, &input);
        // These calls return true on failure. The helpers are defined and the host is stored in H
        // before Init, so both exist when the script starts.
        ASSERT_FALSE(lua->DoString(kDescribe)) << lua->GetLastError();
        ASSERT_FALSE(lua->CallFunction("grab")) << lua->GetLastError();
        ASSERT_FALSE(script->Init());
    }
    void TearDown() override
    {
        // Done by hand because members are destroyed in reverse order of declaration: the file
        // factory and the folder would otherwise go before the host and the interpreter that use
        // them.
        lua.reset();
        script.reset();
        m_cwd.reset();
        CDynamicVariables::Release();
    }

    // Runs `code`; true on failure.
    bool Run(const std::string& code) { return lua->DoString(code); }
    // describe() of the first value of `expression`; "nil" for none.
    std::string Eval(const std::string& expression)
    {
        // The inner parentheses cut the expression down to exactly one value, nil if it yields
        // none. A string comes back in quotes, so the text 1 and the number 1 stay distinct.
        if (lua->DoString("R = describe((" + expression + "))"))
            return "error: " + lua->GetLastError();
        return Global("R");
    }
    // A global's string value, or "<not a string>".
    std::string Global(const char* name)
    {
        // The text belongs to Lua and is copied before the pop, after which it may be collected. A
        // number is converted to text too.
        lua_State* state = lua->GetState();
        lua_getglobal(state, name);
        const char* text = lua_tostring(state, -1);
        std::string value = text ? text : "<not a string>";
        lua_pop(state, 1);
        return value;
    }
    std::string LogText() const
    {
        std::string text;
        for (const std::string& line : log)
            text += line + "\n";
        return text;
    }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        // Counts lines that hold the text, not occurrences: two in one line add 1.
        for (const std::string& line : log)
            n += line.find(text) != std::string::npos;
        return n;
    }
    const std::string& Folder() const { return m_game->Path(); }
    void UseFiles(std::unique_ptr<CFileFactory> files) { m_files = std::move(files); }

    FakeInput input;
    std::vector<std::string> log;
    std::function<void(CMainScript&)> beforeInit;
    std::unique_ptr<CMainScript> script;
    std::unique_ptr<CKelLua> lua;

private:
    std::unique_ptr<TempDir> m_game;
    std::unique_ptr<ScopedCurrentDir> m_cwd;
    std::unique_ptr<CFileFactory> m_files;
};

}  // namespace velmora::test
