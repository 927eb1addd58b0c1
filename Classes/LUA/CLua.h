// The engine's Lua state: chunks and calls from the engine into Lua, and the host object.
#pragma once

#include "BASE/CAttributeMap.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct lua_Debug;
struct lua_State;

namespace velmora {

class CFileFactory;

// One state with every standard library, alive as long as this object. Nothing the engine
// does through it raises: a Lua error, a C++ exception thrown under a Lua call or a panic
// becomes the last error and a true result. Only files of this folder include Lua's headers.
//
// Lua never holds the engine: every call from the engine into Lua has a time budget, a close
// request (a signal, the window's close button) stops it, `os.exit` closes the game the usual
// way instead of ending the process, and the state's memory has a ceiling. A stopped call
// cannot be held on to with pcall or xpcall: once stopped, every instruction fails until the
// engine's outermost call returns, and debug.sethook cannot take the hook away. Lua runs __gc metamethods with its hooks off: a newproxy's __gc that
// never returns is beyond the limit (a second SIGTERM still ends the process).
//
// The host object is one full userdata, made once and kept in the registry, whose metatable
// gives the methods a subclass registers. It is the first argument of every call the engine
// makes into Lua.
class CLua {
public:
    // With `files`, `require`, `dofile` and `loadfile` also find the game's own Lua files
    // through it (loose files first, then the pack archives); `files` must outlive this.
    explicit CLua(const CFileFactory* files = nullptr);
    virtual ~CLua();
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    // Compiles `code` as a chunk and runs it without arguments. `chunkName` names the file the
    // code comes from, so that messages read "file:line:"; the code's first line is line
    // `firstLine` of that file. Returns true on failure (compile or run error, message in
    // GetLastError).
    bool DoString(const std::string& code, const std::string& chunkName = "=(lua)", int firstLine = 1);
    // Calls the global function `function` with the host object, and when `attributes` is not
    // empty a second argument: a new table of every attribute as name = value (strings).
    // The global is looked up inside the protected call, so a strict global table only makes
    // the call fail. Returns true on failure.
    bool CallFunction(const std::string& function, const CAttributeMap& attributes = {});

    // Why the last call from the engine ended early, if it did.
    enum class Stop { kNone, kTimeLimit, kClosing, kExit };
    Stop GetStop() const { return m_lastStop; }

    // The time one call from the engine may run (0: no limit) and the bytes the state may hold
    // (0: no limit). A state already past a lower ceiling only fails its next allocations.
    void SetLimits(uint32_t timeLimitMs, size_t memoryLimit);
    // Asked every few tens of milliseconds while a call runs: true stops it (the game closes).
    void SetCloseCheck(std::function<bool()> check) { m_closeCheck = std::move(check); }
    size_t GetMemoryUsed() const { return m_memoryUsed; }

    const std::string& GetLastError() const { return m_lastError; }
    // Null when the state could not be created (every call then fails).
    lua_State* GetState() const { return m_state; }

    // The object behind the host userdata at `index`, or null (another value, or a host whose
    // engine object is gone).
    static CLua* ToHost(lua_State* state, int index);
    void PushHost(lua_State* state) const;

    // An error value as text: a string or number as it is, anything else named by its type.
    static std::string DescribeError(lua_State* state, int index);

protected:
    struct Method {
        const char* name;
        int (*function)(lua_State* state);
    };
    // Adds methods to the host object (called by a subclass's constructor).
    void RegisterMethods(const Method* methods, size_t count);

    // Lua's `print` (its arguments joined by tabs) and a panic of the state.
    virtual void OnPrint(const std::string& text) {}
    virtual void OnPanic(const std::string& message) {}
    // Lua called os.exit: the engine closes the game when the call has returned.
    virtual void OnExit() {}

private:
    static void* Allocate(void* self, void* block, size_t oldSize, size_t newSize);
    static int Panic(lua_State* state);
    static int Open(lua_State* state);
    static void Hook(lua_State* state, lua_Debug* debug);
    static int Exit(lua_State* state);
    static int RefuseSetHook(lua_State* state);
    static int XPCall(lua_State* state);
    static int StopAwareHandler(lua_State* state);
    // Makes every further instruction of `state` fail and raises the stop's error, placed at
    // the function `level` levels up.
    static int RaiseStop(lua_State* state, int level);
    static int Print(lua_State* state);
    static int Searcher(lua_State* state);
    static int DoFile(lua_State* state);
    static int LoadFile(lua_State* state);
    static CLua& Self(lua_State* state);
    // The bytes of the game file `name`; false when it cannot be opened.
    bool ReadGameFile(lua_State* state, const std::string& name, std::string& text);
    // Pushes the chunk of the game file `name`; false (and nothing pushed) when it cannot be
    // opened; raises a Lua error when it does not compile.
    bool LoadGameFile(lua_State* state, const std::string& name);
    // Takes the error value on top of the stack into the last error.
    void TakeError();
    // Runs `function` with `request` in protected mode; on failure keeps the error (a Lua error
    // or a C++ exception), puts the stack back to `top` and returns true.
    bool CallProtected(int (*function)(lua_State*), void* request, int top);

    using Clock = std::chrono::steady_clock;

    const CFileFactory* m_files;
    // The engine's calls into Lua in progress (a tag Lua runs may call Lua again); the budget
    // and a stop belong to the outermost.
    int m_depth = 0;
    Stop m_stop = Stop::kNone;
    Stop m_lastStop = Stop::kNone;
    Clock::time_point m_callStart;
    Clock::time_point m_nextCloseCheck;
    std::chrono::milliseconds m_timeLimit{5000};
    std::function<bool()> m_closeCheck;
    size_t m_memoryLimit = 256u << 20;
    size_t m_memoryUsed = 0;
    std::string m_lastError;
    lua_State* m_state = nullptr;
    int m_hostRef = -1;
    int m_methodsRef = -1;
};

}  // namespace velmora
