// Blocks executed per second by the interpreter on a loop of var and if blocks, bare and with
// a debugger attached that has no breakpoint: frames that do nothing but run blocks are the
// worst case of what the debugger costs a frame, the watched time over the bare one minus one.
// And lines of text printed per second, in the script's language and translated: each is kept
// in the page by its id and source.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CScriptDebugger.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kPasses = 1000000;

// Six blocks run per pass: loop, var, if, then either var and else (which skips to after
// /if) or var and /if (after the false if skipped to the else), and /loop.
const char* const kScenario =
    "[var name=f.i data=0]\n"
    "[loop estimate=\"f.i < 1000000\"]\n"
    "  [var name=f.i data=$f.i+1]\n"
    "  [if estimate=\"f.i % 2 == 0\"]\n"
    "    [var name=f.even data=$f.even+1]\n"
    "  [else]\n"
    "    [var name=f.odd data=1]\n"
    "  [/if]\n"
    "[/loop]\n"
    "[exit]\n";
constexpr int64_t kBlocksPerPass = 6;

// A line with a printed value, run as many times. (Without message layers the interpreter has no
// ruby or font tags: they would be looked for as macros.)
constexpr int kLines = 100000;
const char* const kLineScenario =
    "[&linetag allow=0]\n"
    "[var name=f.i data=0]\n"
    "[loop estimate=\"f.i < 100000\"]\n"
    "[var name=f.i data=$f.i+1]\n"
    "「今日は[print data=$f.i]番目の行です。」\n"
    "[/loop]\n"
    "[exit]\n";
const char* const kLineTranslation =
    "msgid \"「今日は[print data=$f.i]番目の行です。」\"\n"
    "msgstr \"\\\"Today is line [print data=$f.i].\\\"\"\n";

class GameFolder {
public:
    explicit GameFolder(const std::string& scenario = kScenario, const std::string& translation = std::string())
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(&pattern[0]))
            m_path = pattern;
        std::ofstream(m_path + "/main.iet") << scenario;
        if (!translation.empty()) {
            std::filesystem::create_directory(m_path + "/tl");
            std::ofstream(m_path + "/tl/en.po") << translation;
        }
    }
    ~GameFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Plays the game's main.iet to its exit in a fresh interpreter each iteration: `attach` runs
// before Init (what it returns lives as long as the run), `check` afterwards names what went
// wrong (null: nothing). Timed: the frames only.
void Play(benchmark::State& state, const GameFolder& game,
          const std::function<std::shared_ptr<void>(velmora::CMainScript&)>& attach,
          const std::function<const char*(velmora::CMainScript&)>& check, int64_t itemsPerRun)
{
    std::string previous = velmora::GetCurrentFolder();
    velmora::SetCurrentFolder(game.Path());
    velmora::ScriptStart start;
    start.encoding = velmora::kEncodingUtf8;
    velmora::CFileFactory files;
    int64_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        velmora::CMainScript script(files, start);
        std::shared_ptr<void> attached = attach(script);
        if (script.Init()) {
            state.SkipWithError("boot script missing");
            break;
        }
        state.ResumeTiming();
        // A frame ends after a bounded number of blocks; step until the scenario exits.
        for (uint32_t frame = 0; script.GetState() != velmora::CMainScript::EXIT; ++frame)
            script.Step(1000 + frame * 17);
        state.PauseTiming();
        if (const char* wrong = check(script))
            state.SkipWithError(wrong);
        items += itemsPerRun;
        attached.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(items);
    velmora::SetCurrentFolder(previous);
    velmora::CDynamicVariables::Release();
}

void RunLoop(benchmark::State& state, bool watched)
{
    GameFolder game;
    auto attach = [watched](velmora::CMainScript& script) -> std::shared_ptr<void> {
        if (!watched)
            return nullptr;
        auto debugger = std::make_shared<velmora::CScriptDebugger>(script);
        debugger->Start();  // configured, with no breakpoint set
        return debugger;
    };
    Play(state, game, attach, [](velmora::CMainScript& script) {
        return script.GetVariables().GetInt("f.i") != kPasses ? "the loop did not run to its end" : nullptr;
    }, kBlocksPerPass * kPasses + 3);
}
void LoopOfVarAndIfBlocks(benchmark::State& state) { RunLoop(state, false); }
void WatchedLoopWithoutBreakpoints(benchmark::State& state) { RunLoop(state, true); }
BENCHMARK(LoopOfVarAndIfBlocks)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(WatchedLoopWithoutBreakpoints)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The lines go to the interpreter's own text recorder: what is measured is the interpreter's
// work for a line (finding it, keeping it, translating it), not laying the text out.
void PrintLines(benchmark::State& state, bool translated)
{
    GameFolder game(kLineScenario, translated ? kLineTranslation : "");
    auto attach = [translated](velmora::CMainScript& script) -> std::shared_ptr<void> {
        if (translated)
            script.GetVariables().SetString(velmora::kLanguageVariable, "en");
        return nullptr;
    };
    Play(state, game, attach, [translated](velmora::CMainScript& script) -> const char* {
        if (script.GetVariables().GetInt("f.i") != kLines)
            return "the loop did not run to its end";
        auto* recorder = dynamic_cast<velmora::CTextRecorder*>(&script.GetTextOutput());
        if (!recorder || recorder->Printed().empty() || (recorder->Printed().back() == ".\"") != translated)
            return "the lines were not printed in the language asked for";
        return nullptr;
    }, kLines);
}
void LinesOfText(benchmark::State& state) { PrintLines(state, false); }
void TranslatedLinesOfText(benchmark::State& state) { PrintLines(state, true); }
BENCHMARK(LinesOfText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(TranslatedLinesOfText)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
