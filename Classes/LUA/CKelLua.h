// The Lua host of the interpreter: lua blocks, the calllua tag, the hooks and the host's methods.
#pragma once

#include "LUA/CLua.h"
#include "SCRIPT/ScriptServices.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CFileFactory;
class CMainScript;
class CScriptBlock;
class CTagTable;

// One per interpreter, for its lifetime: the state survives `reset` and loading a game (which
// restore only the hook names), so what lua blocks define stays. The host object's methods
// (debug, now, random, tag, var, getScriptStatus, setScriptStatus, getScriptStack,
// setScriptStack, getScriptBlock, setEventHandler, isPush, isDown, isDownEdge, isUpEdge,
// isDecide, getMousePoint) act on the interpreter and the input. A method called with an
// argument of the wrong type, or a number it refuses (NaN, an infinity, out of range), does
// nothing and returns nil.
class CKelLua final : public CLua, public IScriptHooks {
public:
    // Logged at level 1 with file, line and the Lua message.
    static constexpr const char* kMessageLuaError = "%s(%d): [Lua] %s";

    // `script`, `files` and `input` (may be null) must outlive this object's use.
    CKelLua(CMainScript& script, const CFileFactory& files, IInput* input);
    ~CKelLua() override;

    // IScriptHooks: the global `function` with the host as its only argument.
    bool CallHook(const std::string& function, std::string& error) override;
    // A lua block of `file` as it loads (the script cache's Lua runner).
    bool RunBlock(const std::string& file, const CScriptBlock& block, std::string& error);
    // calllua and lua.
    void RegisterTags(CTagTable& table);

    bool CallLua(const CScriptBlock& block, bool replay);
    bool LuaBlock(const CScriptBlock& block, bool replay);

    CMainScript& GetScript() { return m_script; }
    IInput* GetInput() { return m_input; }
    // A tag run by the host's `tag` asked to stop execution for this frame.
    void RequestStop() { m_stopRequested = true; }
    // What os.exit asks of the application: to close the game through its closing path.
    void SetExitHandler(std::function<void()> onExit) { m_onExit = std::move(onExit); }

protected:
    void OnPrint(const std::string& text) override;
    void OnPanic(const std::string& message) override;
    void OnExit() override;

private:
    CMainScript& m_script;
    IInput* m_input;
    bool m_stopRequested = false;  // during a calllua
    std::function<void()> m_onExit;
};

// Creates the host, makes it the interpreter's hooks and the script cache's Lua runner, and
// registers its tags. The host must outlive the interpreter's use of it.
std::unique_ptr<CKelLua> AttachLua(CMainScript& script, const CFileFactory& files, IInput* input);

}  // namespace velmora
