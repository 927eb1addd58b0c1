// The checker: a scenario of several sizes in the process (linear growth, 20 MB), and the
// velmora-check process on the demo.
#include "check/CChecker.h"

#include "FILE/CKelPackFile.h"
#include "SCRIPT/CMainScript.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A game whose main.iet (only the interpreter's own tags, which the benchmark's table knows) is about `megabytes` MB of labels, text, click waits, variables and jumps.
std::string ScenarioGame(int megabytes)
{
    fs::path dir = fs::temp_directory_path() / ("velmora-bench-check-" + std::to_string(getpid()) + "-" +
                                                std::to_string(megabytes));
    if (fs::exists(dir / "main.iet"))
        return dir.string();
    fs::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n";
    std::ofstream out(dir / "main.iet");
    out << "[&linetag allow=0]\n";
    const size_t target = static_cast<size_t>(megabytes) << 20;
    size_t written = 0;
    for (int n = 0; written < target; ++n) {
        std::string section = "*s" + std::to_string(n) + "\n[var name=f.n data=\"$f.n + 1\"]\n"
                              "A line of the story, long enough to look like one.[@]\n"
                              "物語の一行、日本語でもそれらしい長さにする。[@]\n"
                              "[if estimate=\"f.n > 3\"][jump label=s" + std::to_string(n) + "][/if]\n";
        out << section;
        written += section.size();
    }
    return dir.string();
}

void BM_CheckScenario(benchmark::State& state)
{
    const std::string game = ScenarioGame(static_cast<int>(state.range(0)));
    const fs::path previous = fs::current_path();
    fs::current_path(game);
    velmora::CKelPackFileFactory files;
    velmora::CMainScript script(files);  // the interpreter's own tags
    for (auto _ : state) {
        velmora::CChecker checker(files, script.GetTags(), velmora::kEncodingUtf8, "main.iet");
        benchmark::DoNotOptimize(checker.Run());
    }
    fs::current_path(previous);
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_CheckScenario)->Arg(2)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole velmora-check process (the engine wired headless) on the bundled demo.
void BM_CheckDemoProcess(benchmark::State& state)
{
    std::string program = VELMORA_CHECK_EXECUTABLE, game = std::string(VELMORA_SOURCE_DIR) + "/demo";
    for (auto _ : state) {
        std::vector<char*> argv{program.data(), game.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start velmora-check");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(BM_CheckDemoProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
