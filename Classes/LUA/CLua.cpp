// The engine's Lua state: chunks and calls from the engine into Lua, and the host object.
#include "LUA/CLua.h"

#include "FILE/CFile.h"
#include "LUA/LuaSupport.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace velmora {

namespace {

// The host userdata's content; cleared when the engine object goes, so that Lua code still
// running while the state closes (a __gc of a newproxy) only gets nil from the methods.
struct HostBox {
    CLua* host;
};

const char* const kHostMetatable = "velmora.CKelLua";

// The budget and the close request are looked at every this many instructions (a few
// microseconds of Lua), the close check's poll of the window system at most this often.
constexpr int kHookInstructions = 1000;
constexpr std::chrono::milliseconds kCloseCheckPeriod{50};

// A panic is an error outside every protected call. Lua would end the process after the
// handler returns; the handler throws this instead, and the engine-side entries catch it.
class CLuaPanic final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Feeds a chunk to lua_load as `lines` line feeds and then the code, so that Lua's line
// numbers are those of the file the code sits in.
struct ChunkReader {
    static constexpr size_t kFeeds = 256;
    const std::string* code;
    size_t linesLeft;
    bool codeGiven = false;
};

const char* ReadChunk(lua_State*, void* data, size_t* size)
{
    static const std::string feeds(ChunkReader::kFeeds, '\n');
    auto* reader = static_cast<ChunkReader*>(data);
    if (reader->linesLeft > 0) {
        *size = std::min(reader->linesLeft, ChunkReader::kFeeds);
        reader->linesLeft -= *size;
        return feeds.data();
    }
    if (reader->codeGiven) {
        *size = 0;
        return nullptr;
    }
    reader->codeGiven = true;
    *size = reader->code->size();
    return reader->code->data();
}

struct CallRequest {
    CLua* self;
    const std::string* function;
    const CAttributeMap* attributes;
};

// Inside lua_cpcall: the global's look-up (which a strict global table may refuse), the
// argument table and the call.
int CallFunctionProtected(lua_State* state)
{
    const auto* request = static_cast<const CallRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    lua_pushlstring(state, request->function->data(), request->function->size());
    lua_gettable(state, LUA_GLOBALSINDEX);
    if (lua_isnil(state, -1))
        return luaL_error(state, "attempt to call global '%s' (a nil value)", request->function->c_str());
    request->self->PushHost(state);
    int arguments = 1;
    if (!request->attributes->empty()) {
        lua_createtable(state, 0, static_cast<int>(request->attributes->size()));
        for (const auto& [name, value] : *request->attributes) {
            lua_pushlstring(state, name.data(), name.size());
            lua_pushlstring(state, value.data(), value.size());
            lua_rawset(state, -3);
        }
        arguments = 2;
    }
    lua_call(state, arguments, 0);
    return 0;
}

struct ChunkRequest {
    const std::string* code;
    const std::string* chunkName;
    int firstLine;
};

int RunProtected(lua_State* state)
{
    const auto* request = static_cast<const ChunkRequest*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    ChunkReader reader{request->code, static_cast<size_t>(std::max(request->firstLine, 1) - 1)};
    if (lua_load(state, ReadChunk, &reader, request->chunkName->c_str()) != 0)
        return lua_error(state);
    lua_call(state, 0, 0);
    return 0;
}

}  // namespace

CLua::CLua(const CFileFactory* files) : m_files(files)
{
    m_state = lua_newstate(&CLua::Allocate, this);
    if (!m_state) {
        m_lastError = "cannot create the Lua state";
        return;
    }
    lua_atpanic(m_state, &CLua::Panic);
    if (lua_cpcall(m_state, &CLua::Open, this) != 0) {
        TakeError();
        lua_close(m_state);
        m_state = nullptr;
        return;
    }
    // Threads (coroutines) copy the hook of the thread that creates them.
    lua_sethook(m_state, &CLua::Hook, LUA_MASKCOUNT, kHookInstructions);
}

CLua::~CLua()
{
    if (!m_state)
        return;
    // Lua code that runs while the state closes finds no engine behind the host.
    lua_rawgeti(m_state, LUA_REGISTRYINDEX, m_hostRef);
    if (auto* box = static_cast<HostBox*>(lua_touserdata(m_state, -1)))
        box->host = nullptr;
    lua_pop(m_state, 1);
    m_closeCheck = nullptr;  // it asks the application, which may be going
    try {
        lua_close(m_state);
    } catch (const CLuaPanic&) {
    }
}

// Lua asks for every byte here. A request that would pass the ceiling fails, which Lua
// raises as its memory error; shrinking never fails, as Lua requires.
void* CLua::Allocate(void* data, void* block, size_t oldSize, size_t newSize)
{
    CLua& self = *static_cast<CLua*>(data);
    if (newSize == 0) {
        std::free(block);
        self.m_memoryUsed -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize && self.m_memoryLimit != 0 &&
        newSize - oldSize > self.m_memoryLimit - std::min(self.m_memoryUsed, self.m_memoryLimit))
        return nullptr;
    void* grown = std::realloc(block, newSize);
    if (!grown)
        return newSize <= oldSize ? block : nullptr;  // a failed shrink keeps the larger block
    self.m_memoryUsed = self.m_memoryUsed - oldSize + newSize;
    return grown;
}

void CLua::SetLimits(uint32_t timeLimitMs, size_t memoryLimit)
{
    m_timeLimit = std::chrono::milliseconds(timeLimitMs);
    m_memoryLimit = memoryLimit;
}

// The count hook, on every thread: outside the engine's calls (none) it has nothing to do.
void CLua::Hook(lua_State* state, lua_Debug*)
{
    CLua& self = Self(state);
    if (self.m_depth == 0)
        return;
    if (self.m_stop == Stop::kNone) {
        const Clock::time_point now = Clock::now();
        if (self.m_timeLimit.count() != 0 && now - self.m_callStart > self.m_timeLimit) {
            self.m_stop = Stop::kTimeLimit;
        } else if (now >= self.m_nextCloseCheck) {
            self.m_nextCloseCheck = now + kCloseCheckPeriod;
            if (self.m_closeCheck && self.m_closeCheck())
                self.m_stop = Stop::kClosing;
        }
    }
    if (self.m_stop == Stop::kNone) {
        // A thread that was failing every instruction of an earlier call is back to the pace.
        if (lua_gethookcount(state) != kHookInstructions)
            lua_sethook(state, &CLua::Hook, LUA_MASKCOUNT, kHookInstructions);
        return;
    }
    RaiseStop(state, 0);
}

int CLua::RaiseStop(lua_State* state, int level)
{
    CLua& self = Self(state);
    // Every instruction from now on fails, so a pcall that catches this error cannot run on:
    // its caller's next instruction fails in turn, up to the engine's call.
    lua_sethook(state, &CLua::Hook, LUA_MASKCOUNT, 1);
    luaL_where(state, level);
    switch (self.m_stop) {
    case Stop::kTimeLimit:
        lua_pushfstring(state, "stopped after running for more than %d ms",
                        static_cast<int>(self.m_timeLimit.count()));
        break;
    case Stop::kClosing: lua_pushliteral(state, "stopped: the game is closing"); break;
    default: lua_pushliteral(state, "os.exit: the game closes"); break;
    }
    lua_concat(state, 2);
    return lua_error(state);
}

// os.exit([code]): the game closes through the engine, with its automatic save, once the
// engine's call has returned; the code after the call does not run.
int CLua::Exit(lua_State* state)
{
    CLua& self = Self(state);
    if (self.m_stop == Stop::kNone) {
        self.m_stop = Stop::kExit;
        GuardEngine(state, [&] {
            self.OnExit();
            return 0;
        });
    }
    return RaiseStop(state, 1);
}

// xpcall(f, handler) as Lua's own, except that the engine's stop skips the handler: Lua calls
// a handler for an error raised in a hook with the hooks off, where nothing could stop it.
int CLua::XPCall(lua_State* state)
{
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushcclosure(state, &CLua::StopAwareHandler, 1);
    lua_insert(state, 1);  // the handler under the function
    const int status = lua_pcall(state, 0, LUA_MULTRET, 1);
    lua_pushboolean(state, status == 0);
    lua_replace(state, 1);
    return lua_gettop(state);
}

int CLua::StopAwareHandler(lua_State* state)
{
    if (Self(state).m_stop != Stop::kNone)
        return 1;  // the stop's message as it is
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// The engine's hook keeps the time limit and the close request: Lua may not replace it.
int CLua::RefuseSetHook(lua_State* state)
{
    return luaL_error(state, "debug.sethook is not available: the engine's hook keeps Lua's time limit");
}

int CLua::Panic(lua_State* state)
{
    std::string message = DescribeError(state, -1);
    Self(state).OnPanic(message);
    throw CLuaPanic(message);
}

CLua& CLua::Self(lua_State* state)
{
    void* self = nullptr;
    lua_getallocf(state, &self);
    return *static_cast<CLua*>(self);
}

// Inside lua_cpcall: the libraries, the host userdata and the engine's replacements of
// print, dofile and loadfile, and the game-file searcher of require.
int CLua::Open(lua_State* state)
{
    CLua& self = *static_cast<CLua*>(lua_touserdata(state, 1));
    lua_settop(state, 0);
    luaL_openlibs(state);

    lua_newtable(state);  // the methods
    lua_pushvalue(state, -1);
    self.m_methodsRef = luaL_ref(state, LUA_REGISTRYINDEX);
    auto* box = static_cast<HostBox*>(lua_newuserdata(state, sizeof(HostBox)));
    box->host = &self;
    luaL_newmetatable(state, kHostMetatable);
    lua_pushvalue(state, 1);
    lua_setfield(state, -2, "__index");
    lua_pushliteral(state, "CKelLua");
    lua_setfield(state, -2, "__metatable");  // Lua code can neither read nor replace it
    lua_setmetatable(state, -2);
    self.m_hostRef = luaL_ref(state, LUA_REGISTRYINDEX);
    lua_pop(state, 1);

    lua_register(state, "print", &CLua::Print);
    lua_register(state, "xpcall", &CLua::XPCall);
    lua_getglobal(state, "os");
    lua_pushcfunction(state, &CLua::Exit);
    lua_setfield(state, -2, "exit");
    lua_getglobal(state, "debug");
    lua_pushcfunction(state, &CLua::RefuseSetHook);
    lua_setfield(state, -2, "sethook");
    lua_pop(state, 2);
    if (self.m_files) {
        lua_register(state, "dofile", &CLua::DoFile);
        lua_register(state, "loadfile", &CLua::LoadFile);
        // The game's searcher goes right after the preload table, before the file system's.
        lua_getglobal(state, "package");
        lua_getfield(state, -1, "loaders");
        int count = static_cast<int>(lua_objlen(state, -1));
        for (int i = count; i >= 2; --i) {
            lua_rawgeti(state, -1, i);
            lua_rawseti(state, -2, i + 1);
        }
        lua_pushcfunction(state, &CLua::Searcher);
        lua_rawseti(state, -2, 2);
        lua_pop(state, 2);
    }
    return 0;
}

void CLua::RegisterMethods(const Method* methods, size_t count)
{
    if (!m_state)
        return;
    // Plain table writes with functions that exist: nothing here can raise but memory.
    struct Request {
        CLua* self;
        const Method* methods;
        size_t count;
    } request{this, methods, count};
    auto add = [](lua_State* state) -> int {
        const auto* r = static_cast<const Request*>(lua_touserdata(state, 1));
        lua_rawgeti(state, LUA_REGISTRYINDEX, r->self->m_methodsRef);
        for (size_t i = 0; i < r->count; ++i) {
            lua_pushcfunction(state, r->methods[i].function);
            lua_setfield(state, -2, r->methods[i].name);
        }
        return 0;
    };
    if (lua_cpcall(m_state, add, &request) != 0)
        TakeError();
}

CLua* CLua::ToHost(lua_State* state, int index)
{
    auto* box = static_cast<HostBox*>(lua_touserdata(state, index));
    if (!box || !lua_getmetatable(state, index))
        return nullptr;
    lua_getfield(state, LUA_REGISTRYINDEX, kHostMetatable);
    bool host = lua_rawequal(state, -1, -2) != 0;
    lua_pop(state, 2);
    return host ? box->host : nullptr;
}

void CLua::PushHost(lua_State* state) const
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, m_hostRef);
}

std::string CLua::DescribeError(lua_State* state, int index)
{
    // lua_isstring is true for numbers too, which convert without metamethods.
    if (lua_type(state, index) == LUA_TSTRING || lua_type(state, index) == LUA_TNUMBER) {
        size_t size = 0;
        const char* text = lua_tolstring(state, index, &size);
        return std::string(text, size);
    }
    return std::string("(error object is a ") + luaL_typename(state, index) + " value)";
}

void CLua::TakeError()
{
    m_lastError = DescribeError(m_state, -1);
    lua_pop(m_state, 1);
}

bool CLua::DoString(const std::string& code, const std::string& chunkName, int firstLine)
{
    if (!m_state)
        return true;
    int top = lua_gettop(m_state);
    std::string name = chunkName.empty() || chunkName[0] == '=' || chunkName[0] == '@' ? chunkName : "@" + chunkName;
    ChunkRequest request{&code, &name, firstLine};
    return CallProtected(RunProtected, &request, top);
}

namespace {

int CollectGarbage(lua_State* state)
{
    lua_gc(state, LUA_GCCOLLECT, 0);
    return 0;
}

}  // namespace

bool CLua::CallProtected(int (*function)(lua_State*), void* request, int top)
{
    if (m_depth++ == 0) {
        m_stop = Stop::kNone;
        m_callStart = Clock::now();
        m_nextCloseCheck = m_callStart + kCloseCheckPeriod;
    }
    bool failed = true;
    bool outOfMemory = false;
    try {
        int status = lua_cpcall(m_state, function, request);
        failed = status != 0;
        outOfMemory = status == LUA_ERRMEM;
        if (failed)
            TakeError();
    } catch (const std::exception& failure) {
        m_lastError = failure.what();
    }
    if (failed)
        lua_settop(m_state, top);
    if (outOfMemory && m_memoryLimit != 0)
        m_lastError += " (Lua may use " + std::to_string(m_memoryLimit >> 20) + " MiB)";
    const Stop stop = m_stop;
    if (--m_depth == 0) {
        m_stop = Stop::kNone;
        lua_sethook(m_state, &CLua::Hook, LUA_MASKCOUNT, kHookInstructions);
        // What a failed call built is garbage now: give it back before the game goes on.
        if (outOfMemory && function != CollectGarbage) {
            std::string error = m_lastError;
            CallProtected(CollectGarbage, nullptr, lua_gettop(m_state));
            m_lastError = error;
        }
    }
    m_lastStop = stop;
    // os.exit is no failure: the game closes as it asked.
    if (stop == Stop::kExit) {
        m_lastError.clear();
        return false;
    }
    return failed;
}

bool CLua::CallFunction(const std::string& function, const CAttributeMap& attributes)
{
    if (!m_state)
        return true;
    int top = lua_gettop(m_state);
    CallRequest request{this, &function, &attributes};
    return CallProtected(CallFunctionProtected, &request, top);
}

// print(...): tostring of each argument, joined by tabs, as one line of the engine's log.
int CLua::Print(lua_State* state)
{
    int count = lua_gettop(state);
    std::string line;
    lua_getglobal(state, "tostring");
    for (int i = 1; i <= count; ++i) {
        lua_pushvalue(state, -1);
        lua_pushvalue(state, i);
        lua_call(state, 1, 1);
        if (!lua_isstring(state, -1))
            return luaL_error(state, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        size_t size = 0;
        const char* text = lua_tolstring(state, -1, &size);
        GuardEngine(state, [&] {
            if (i > 1)
                line += '\t';
            line.append(text, size);
            return 0;
        });
        lua_pop(state, 1);
    }
    return GuardEngine(state, [&] {
        Self(state).OnPrint(line);
        return 0;
    });
}

bool CLua::ReadGameFile(lua_State* state, const std::string& name, std::string& text)
{
    bool missing = true;
    GuardEngine(state, [&] {
        std::unique_ptr<CFile> file = m_files ? m_files->Create() : nullptr;
        if (!file || file->Open(name))
            return 0;
        missing = ReadAll(*file, text);
        file->Close();
        return 0;
    });
    return !missing;
}

bool CLua::LoadGameFile(lua_State* state, const std::string& name)
{
    std::string text;
    if (!ReadGameFile(state, name, text))
        return false;
    std::string chunkName = "@" + name;
    if (luaL_loadbuffer(state, text.data(), text.size(), chunkName.c_str()) != 0)
        lua_error(state);
    return true;
}

// package.loaders[2]: module "a.b" is the game file "a/b.lua".
int CLua::Searcher(lua_State* state)
{
    std::string name = luaL_checkstring(state, 1);
    for (char& c : name) {
        if (c == '.')
            c = '/';
    }
    name += ".lua";
    if (!Self(state).LoadGameFile(state, name))
        lua_pushfstring(state, "\n\tno game file '%s'", name.c_str());
    return 1;
}

int CLua::DoFile(lua_State* state)
{
    std::string name = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    if (!Self(state).LoadGameFile(state, name))
        return luaL_error(state, "cannot open %s", name.c_str());
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 1;
}

// loadfile(name): the chunk, or nil and the message (a compile error is a result, not an error).
int CLua::LoadFile(lua_State* state)
{
    std::string name = luaL_checkstring(state, 1);
    lua_settop(state, 1);
    std::string text;
    if (!Self(state).ReadGameFile(state, name, text)) {
        lua_pushnil(state);
        lua_pushfstring(state, "cannot open %s", name.c_str());
        return 2;
    }
    std::string chunkName = "@" + name;
    if (luaL_loadbuffer(state, text.data(), text.size(), chunkName.c_str()) != 0) {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    return 1;
}

}  // namespace velmora
