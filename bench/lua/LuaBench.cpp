// The Lua host's costs: a frame with the enter-frame hook, calllua with five attributes,
// h:tag{} against running the same tag from the engine, and a plain Lua loop.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "LUA/CKelLua.h"
#include "SCRIPT/CMainScript.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char* const kScenario =
    "[lua]\n"
    "n = 0\n"
    "function tick(h) n = n + 1 end\n"
    "function called(h, a) n = n + #a.value end\n"
    "function tags(h, a)\n"
    "  for i = 1, 1000 do h:tag{'nop', id = 'a', left = 100} end\n"
    "end\n"
    "function loop(h) local n = 0 for i = 1, 1000000 do n = n + i end end\n"
    "[/lua]\n"
    "[stop]\n";

// A game folder with the scenario, an interpreter stopped in it, and the host attached.
class Game {
public:
    Game()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(&pattern[0]))
            m_path = pattern;
        std::ofstream(m_path + "/main.iet") << kScenario;
        m_previous = velmora::GetCurrentFolder();
        velmora::SetCurrentFolder(m_path);
        velmora::CDynamicVariables& registry = velmora::CDynamicVariables::Instance();
        registry.Set("ini.Boot", "main.iet");
        registry.Set("ini.Charset", "utf-8");
        script = std::make_unique<velmora::CMainScript>(m_files);
        script->GetTags().Register("nop", [](velmora::CMainScript&, const velmora::CScriptBlock&, bool) {
            return false;
        });
        lua = velmora::AttachLua(*script, m_files, nullptr);
        failed = script->Init();
        script->Step(1000);  // runs into [stop]
    }
    ~Game()
    {
        lua.reset();
        script.reset();
        velmora::SetCurrentFolder(m_previous);
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }

    std::unique_ptr<velmora::CMainScript> script;
    std::unique_ptr<velmora::CKelLua> lua;
    bool failed = false;

private:
    std::string m_path;
    std::string m_previous;
    velmora::CFileFactory m_files;
};

// One frame step of an interpreter waiting in STOP, with and without the hook: the difference
// is the hook's cost, the host's push included.
void FrameStep(benchmark::State& state, bool hook)
{
    Game game;
    if (game.failed) {
        state.SkipWithError("boot failed");
        return;
    }
    if (hook)
        game.script->SetHookName(velmora::CMainScript::HOOK_ENTER_FRAME, "tick");
    uint32_t now = 1000;
    for (auto _ : state)
        game.script->Step(now += 17);
}
void EnterFrameHook(benchmark::State& state) { FrameStep(state, true); }
void FrameWithoutHook(benchmark::State& state) { FrameStep(state, false); }

// calllua function=called value=... a=.. b=.. c=..: five attributes.
void CallluaFiveAttributes(benchmark::State& state)
{
    Game game;
    velmora::CScriptBlock block(velmora::CScriptBlock::kTag, 1, "calllua");
    block.attributes = {{"function", "called"}, {"value", "42"}, {"a", "1"}, {"b", "two"}, {"c", "3"}};
    for (auto _ : state)
        benchmark::DoNotOptimize(game.script->Execute(block, false));
}

// 1000 calls of h:tag{'nop', id = 'a', left = 100} from one Lua function, per iteration.
void HostTag(benchmark::State& state)
{
    Game game;
    for (auto _ : state) {
        if (game.lua->CallFunction("tags"))
            state.SkipWithError(game.lua->GetLastError().c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The same tag run 1000 times from the engine: the tag's own cost.
void EngineTag(benchmark::State& state)
{
    Game game;
    velmora::CScriptBlock block(velmora::CScriptBlock::kTag, 0, "nop");
    block.attributes = {{"id", "a"}, {"left", "100"}};
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            velmora::CScriptBlock copy = block;  // h:tag builds a block per call
            benchmark::DoNotOptimize(game.script->Execute(copy, false));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// A million turns of a plain Lua loop in one call: what Lua itself costs with the count hook of
// the time limit, which reads the clock every thousand instructions.
void LuaLoop(benchmark::State& state)
{
    Game game;
    for (auto _ : state) {
        if (game.lua->CallFunction("loop"))
            state.SkipWithError(game.lua->GetLastError().c_str());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}

}  // namespace

BENCHMARK(EnterFrameHook);
BENCHMARK(FrameWithoutHook);
BENCHMARK(CallluaFiveAttributes);
BENCHMARK(HostTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineTag)->Unit(benchmark::kMicrosecond);
BENCHMARK(LuaLoop)->Unit(benchmark::kMillisecond);
