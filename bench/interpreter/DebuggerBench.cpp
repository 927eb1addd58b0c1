// What an attached debugger without breakpoints costs the interpreter: the same loop of var
// and if blocks run bare and watched. Frames that do nothing but run blocks are the worst case;
// the cost relative to frame time is the watched run's time over the bare run's, minus one.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CScriptDebugger.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kPasses = 300000;

const char* const kScenario =
    "[var name=f.i data=0]\n"
    "[loop estimate=\"f.i < 300000\"]\n"
    "  [var name=f.i data=$f.i+1]\n"
    "  [if estimate=\"f.i % 2 == 0\"]\n"
    "    [var name=f.even data=$f.even+1]\n"
    "  [else]\n"
    "    [var name=f.odd data=1]\n"
    "  [/if]\n"
    "[/loop]\n"
    "[exit]\n";
constexpr int64_t kBlocksPerPass = 6;

void RunLoop(benchmark::State& state, bool watched)
{
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
    if (!::mkdtemp(&folder[0])) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::ofstream(folder + "/main.iet") << kScenario;
    const std::string previous = velmora::GetCurrentFolder();
    velmora::SetCurrentFolder(folder);
    velmora::ScriptStart start;
    start.encoding = velmora::kEncodingUtf8;
    velmora::CFileFactory files;
    int64_t blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velmora::CMainScript script(files, start);
        std::unique_ptr<velmora::CScriptDebugger> debugger;
        if (watched) {
            debugger = std::make_unique<velmora::CScriptDebugger>(script);
            debugger->Start();  // configured, with no breakpoint set
        }
        if (script.Init()) {
            state.SkipWithError("boot script missing");
            break;
        }
        state.ResumeTiming();
        for (uint32_t frame = 0; script.GetState() != velmora::CMainScript::EXIT; ++frame)
            script.Step(1000 + frame * 17);
        state.PauseTiming();
        if (script.GetVariables().GetInt("f.i") != kPasses)
            state.SkipWithError("the loop did not run to its end");
        blocks += kBlocksPerPass * kPasses + 3;
        debugger.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(blocks);
    velmora::SetCurrentFolder(previous);
    velmora::CDynamicVariables::Release();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

void BareLoop(benchmark::State& state) { RunLoop(state, false); }
void WatchedLoopWithoutBreakpoints(benchmark::State& state) { RunLoop(state, true); }
BENCHMARK(BareLoop)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WatchedLoopWithoutBreakpoints)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
