// The Lua host of the interpreter: lua blocks, the calllua tag, the hooks and the host's methods.
#include "LUA/CKelLua.h"

#include "LUA/LuaSupport.h"
#include "SCRIPT/CMainScript.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace velmora {

namespace {

const char* const kMessagePanic = "[Lua] panic: %s";
const char* const kMessageHookClosing = "[Lua] %s(): stopped, the game is closing";

// Engine key codes: virtual keys 0-255, the wheel's pseudo-keys among them.
constexpr int64_t kLastKey = 255;

using HostMethod = int (*)(CKelLua& host, lua_State* state);

// A method as Lua calls it: argument 1 must be the host (colon syntax), else nil; engine
// exceptions become Lua errors.
template <HostMethod method>
int Bind(lua_State* state)
{
    auto* host = static_cast<CKelLua*>(CLua::ToHost(state, 1));
    if (!host)
        return 0;
    return GuardEngine(state, [&] { return method(*host, state); });
}

// debug(s): a level-0 log line "Lua: s".
int Debug(CKelLua& host, lua_State* state)
{
    if (lua_type(state, 2) == LUA_TSTRING)
        host.GetScript().Log(0, "Lua: %s", lua_tostring(state, 2));
    return 0;
}

// now(): the engine's frame clock in milliseconds (fixed-step runs repeat it exactly).
int Now(CKelLua& host, lua_State* state)
{
    lua_pushnumber(state, host.GetScript().Now());
    return 1;
}

// random(): 0-65535 from the interpreter's generator (seeded by -seed).
int Random(CKelLua& host, lua_State* state)
{
    lua_pushnumber(state, host.GetScript().DrawRandom());
    return 1;
}

// tag("name") or tag{"name", key = "text", key = number}: builds a tag (line 0) and runs it at
// once, not as a replay. Number values are written as decimal integers; a number out of the
// 32-bit range (or NaN, an infinity) refuses the whole tag. Other entries are ignored.
int Tag(CKelLua& host, lua_State* state)
{
    CScriptBlock block(CScriptBlock::kTag, 0, std::string());
    int type = lua_type(state, 2);
    if (type == LUA_TSTRING) {
        block.text = ToString(state, 2);
    } else if (type == LUA_TTABLE) {
        lua_rawgeti(state, 2, 1);
        if (lua_type(state, -1) == LUA_TSTRING)
            block.text = ToString(state, -1);
        lua_pop(state, 1);
        lua_pushnil(state);
        while (lua_next(state, 2) != 0) {
            if (lua_type(state, -2) == LUA_TSTRING) {
                if (lua_type(state, -1) == LUA_TSTRING) {
                    block.attributes[ToString(state, -2)] = ToString(state, -1);
                } else if (lua_type(state, -1) == LUA_TNUMBER) {
                    int64_t value = 0;
                    if (ToInteger(lua_tonumber(state, -1), std::numeric_limits<int32_t>::min(),
                                  std::numeric_limits<int32_t>::max(), false, value))
                        return 0;
                    block.attributes[ToString(state, -2)] = std::to_string(value);
                }
            }
            lua_pop(state, 1);
        }
    }
    if (block.text.empty())
        return 0;
    if (host.GetScript().Execute(block, false))
        host.RequestStop();
    return 0;
}

// var(expression): the expression's value as text.
int Var(CKelLua& host, lua_State* state)
{
    if (lua_type(state, 2) != LUA_TSTRING)
        return 0;
    std::string value = host.GetScript().GetVariables().Dereference(ToString(state, 2));
    lua_pushlstring(state, value.data(), value.size());
    return 1;
}

int GetScriptStatus(CKelLua& host, lua_State* state)
{
    lua_pushnumber(state, host.GetScript().GetCaret().state);
    return 1;
}

// setScriptStatus(n): straight onto the caret, without the side effects of a state change.
// Only the interpreter's states are taken: another number would leave it waiting for good.
int SetScriptStatus(CKelLua& host, lua_State* state)
{
    int64_t value = 0;
    if (IntegerArgument(state, 2, CMainScript::RUN, CMainScript::EXIT, value) || value == 9)
        return 0;
    CMainScript::CCaret& caret = host.GetScript().GetCaret();
    caret.previousState = caret.state;
    caret.state = static_cast<CMainScript::STAT>(value);
    return 0;
}

void PushPosition(lua_State* state, const std::string& file, uint32_t index)
{
    lua_createtable(state, 0, 2);
    lua_pushlstring(state, file.data(), file.size());
    lua_setfield(state, -2, "file");
    lua_pushnumber(state, index);
    lua_setfield(state, -2, "index");
}

// getScriptStack(): {[0] = bottom of the call stack, ..., [n] = the caret}, each {file, index}.
int GetScriptStack(CKelLua& host, lua_State* state)
{
    CMainScript& script = host.GetScript();
    const auto& stack = script.GetCallStack();
    lua_createtable(state, static_cast<int>(stack.size()), 1);
    int i = 0;
    for (const CMainScript::CCaret& caret : stack) {
        PushPosition(state, caret.file, caret.index);
        lua_rawseti(state, -2, i++);
    }
    PushPosition(state, script.GetCaret().file, script.GetCaret().index);
    lua_rawseti(state, -2, i);
    return 1;
}

// setScriptStack{file = s, index = n}: moves the caret; the call stack stays.
int SetScriptStack(CKelLua& host, lua_State* state)
{
    if (lua_type(state, 2) != LUA_TTABLE)
        return 0;
    lua_getfield(state, 2, "index");
    bool hasIndex = lua_type(state, -1) == LUA_TNUMBER;
    int64_t index = 0;
    if (hasIndex && ToInteger(lua_tonumber(state, -1), 0, std::numeric_limits<uint32_t>::max(), true, index))
        return 0;
    lua_getfield(state, 2, "file");
    CMainScript::CCaret& caret = host.GetScript().GetCaret();
    if (lua_type(state, -1) == LUA_TSTRING)
        caret.file = ToString(state, -1);
    if (hasIndex)
        caret.index = static_cast<uint32_t>(index);
    return 0;
}

// getScriptBlock{file = s, index = n}: {type, line, command, parameter = {...}} of a block of a
// file already loaded, else nil.
int GetScriptBlock(CKelLua& host, lua_State* state)
{
    if (lua_type(state, 2) != LUA_TTABLE)
        return 0;
    lua_getfield(state, 2, "file");
    lua_getfield(state, 2, "index");
    int64_t index = 0;
    if (lua_type(state, -2) != LUA_TSTRING ||
        IntegerArgument(state, -1, 0, std::numeric_limits<uint32_t>::max(), index))
        return 0;
    const CScriptCache::Blocks* blocks = host.GetScript().GetScripts().FindBlocks(ToString(state, -2));
    if (!blocks || static_cast<uint64_t>(index) >= blocks->size())
        return 0;
    const CScriptBlock block = blocks->Block(static_cast<size_t>(index));
    lua_createtable(state, 0, 4);
    lua_pushnumber(state, block.type);
    lua_setfield(state, -2, "type");
    lua_pushnumber(state, block.line);
    lua_setfield(state, -2, "line");
    lua_pushlstring(state, block.text.data(), block.text.size());
    lua_setfield(state, -2, "command");
    lua_createtable(state, 0, static_cast<int>(block.attributes.size()));
    for (const auto& [name, value] : block.attributes) {
        lua_pushlstring(state, name.data(), name.size());
        lua_pushlstring(state, value.data(), value.size());
        lua_rawset(state, -3);
    }
    lua_setfield(state, -2, "parameter");
    return 1;
}

// setEventHandler{onEnterFrame = "f", onClickWait = "f" (or onClickWaitIn), onClickWaitOut = "f"}.
int SetEventHandler(CKelLua& host, lua_State* state)
{
    if (lua_type(state, 2) != LUA_TTABLE)
        return 0;
    lua_pushnil(state);
    while (lua_next(state, 2) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_type(state, -1) == LUA_TSTRING) {
            std::string key = ToString(state, -2);
            std::string function = ToString(state, -1);
            CMainScript& script = host.GetScript();
            if (key == "onEnterFrame")
                script.SetHookName(CMainScript::HOOK_ENTER_FRAME, function);
            else if (key == "onClickWait" || key == "onClickWaitIn")
                script.SetHookName(CMainScript::HOOK_CLICK_WAIT_IN, function);
            else if (key == "onClickWaitOut")
                script.SetHookName(CMainScript::HOOK_CLICK_WAIT_OUT, function);
        }
        lua_pop(state, 1);
    }
    return 0;
}

// The key queries: a whole number 0-255, else nil; false without an input object.
template <bool (IInput::*query)(int)>
int KeyQuery(CKelLua& host, lua_State* state)
{
    int64_t key = 0;
    if (IntegerArgument(state, 2, 0, kLastKey, key))
        return 0;
    IInput* input = host.GetInput();
    lua_pushboolean(state, input && (input->*query)(static_cast<int>(key)));
    return 1;
}

// getMousePoint(): {x, y} in game pixels.
int GetMousePoint(CKelLua& host, lua_State* state)
{
    IInput* input = host.GetInput();
    if (!input)
        return 0;
    int32_t x = 0, y = 0;
    input->GetGameMouseXY(x, y);
    lua_createtable(state, 0, 2);
    lua_pushnumber(state, x);
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, y);
    lua_setfield(state, -2, "y");
    return 1;
}

}  // namespace

CKelLua::CKelLua(CMainScript& script, const CFileFactory& files, IInput* input)
    : CLua(&files), m_script(script), m_input(input)
{
    static const Method kMethods[] = {
        {"debug", &Bind<Debug>},
        {"now", &Bind<Now>},
        {"random", &Bind<Random>},
        {"tag", &Bind<Tag>},
        {"var", &Bind<Var>},
        {"getScriptStatus", &Bind<GetScriptStatus>},
        {"setScriptStatus", &Bind<SetScriptStatus>},
        {"getScriptStack", &Bind<GetScriptStack>},
        {"setScriptStack", &Bind<SetScriptStack>},
        {"getScriptBlock", &Bind<GetScriptBlock>},
        {"setEventHandler", &Bind<SetEventHandler>},
        {"isPush", &Bind<KeyQuery<&IInput::isPush>>},
        {"isDown", &Bind<KeyQuery<&IInput::isDown>>},
        {"isDownEdge", &Bind<KeyQuery<&IInput::isDownEdge>>},
        {"isUpEdge", &Bind<KeyQuery<&IInput::isUpEdge>>},
        {"isDecide", &Bind<KeyQuery<&IInput::isDownEdge>>},
        {"getMousePoint", &Bind<GetMousePoint>},
    };
    RegisterMethods(kMethods, sizeof(kMethods) / sizeof(kMethods[0]));
    if (!GetState())
        m_script.Log(1, "[Lua] %s", GetLastError().c_str());
}

CKelLua::~CKelLua() = default;

bool CKelLua::CallHook(const std::string& function, std::string& error)
{
    if (!CallFunction(function))
        return false;
    // A hook stopped by the close did nothing wrong: it stays registered in the save the
    // close writes.
    if (GetStop() == Stop::kClosing) {
        m_script.Log(2, kMessageHookClosing, function.c_str());
        return false;
    }
    error = GetLastError();
    return true;
}

bool CKelLua::RunBlock(const std::string& file, const CScriptBlock& block, std::string& error)
{
    // The parser dates a block at its closing tag: the code began as many lines earlier as it
    // holds line feeds.
    const std::string& code = block.GetAttribute("script");
    int feeds = 0;
    for (char c : code)
        feeds += c == '\n';
    if (!DoString(code, file, block.line - feeds))
        return false;
    error = GetLastError();
    return true;
}

void CKelLua::RegisterTags(CTagTable& table)
{
    static const TagMethod<CKelLua> kTags[] = {
        {"calllua", &CKelLua::CallLua, "Calls a Lua function with the tag's attributes as a table",
         {{"function", "the name of a global Lua function", kRequired},
          {"*", "every attribute, function included, goes to the function in its table"}}},
        {"lua", &CKelLua::LuaBlock, "A block of Lua code, run once when its file is read (not when the script reaches it)",
         {{"script", "the Lua code between [lua] and [/lua], put here by the parser"}}},
    };
    table.Register(*this, kTags, "LUA");
}

// calllua function=NAME ...: NAME(host, {every attribute, function included}). A tag the
// function ran that stops execution for the frame (`@`, `wait`) stops it as if it stood here.
bool CKelLua::CallLua(const CScriptBlock& block, bool)
{
    bool outer = m_stopRequested;
    m_stopRequested = false;
    if (CallFunction(block.GetAttribute("function"), block.attributes))
        m_script.Log(1, kMessageLuaError, m_script.FileName(), block.line, GetLastError().c_str());
    bool stop = m_stopRequested;
    m_stopRequested = outer;
    return stop;
}

// The code of a lua block ran when its file was loaded.
bool CKelLua::LuaBlock(const CScriptBlock&, bool)
{
    return false;
}

void CKelLua::OnPrint(const std::string& text)
{
    m_script.Log(0, "Lua: %s", text.c_str());
}

void CKelLua::OnPanic(const std::string& message)
{
    m_script.Log(1, kMessagePanic, message.c_str());
}

// Not the exit tag's end, after which nothing is saved: the game closes as its window does,
// after the frame, which a calllua's os.exit stops where it stands.
void CKelLua::OnExit()
{
    RequestStop();
    if (m_onExit)
        m_onExit();
}

std::unique_ptr<CKelLua> AttachLua(CMainScript& script, const CFileFactory& files, IInput* input)
{
    auto host = std::make_unique<CKelLua>(script, files, input);
    CKelLua* raw = host.get();
    script.SetHooks(*raw);
    script.GetScripts().SetLuaRunner([raw](const std::string& file, const CScriptBlock& block, std::string& error) {
        return raw->RunBlock(file, block, error);
    });
    host->RegisterTags(script.GetTags());
    return host;
}

}  // namespace velmora
