// The frame loop measured through the whole engine process: paced rate, cost of an idle frame.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProcessCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system of the engine process
};

// A game that shows nothing and waits for a click forever.
std::string IdleGame()
{
    static const std::string folder = [] {
        fs::path dir = fs::temp_directory_path() / ("velmora-bench-idle-" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n";
        std::ofstream(dir / "main.iet") << "[&linetag allow=0]\nHello@\n";
        return dir.string();
    }();
    return folder;
}

ProcessCost RunEngine(uint32_t frames, bool fixedStep)
{
    std::string game = IdleGame();
    std::vector<std::string> args{VELMORA_EXECUTABLE, game, "-frames", std::to_string(frames),
                                  "-savedir", game + "/save"};
    if (fixedStep)
        args.push_back("-fixedstep");
    args.push_back("-headless");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    ProcessCost cost;
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, VELMORA_EXECUTABLE, nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
    return cost;
}

// 600 paced frames (ten seconds at 60 per second), measured as the difference between a run of
// 601 frames and a run of one, so that start-up and shutdown cancel out.
void PacedFrames(benchmark::State& state)
{
    const uint32_t frames = 600;
    for (auto _ : state) {
        ProcessCost one = RunEngine(1, false);
        ProcessCost many = RunEngine(frames + 1, false);
        double seconds = many.wallSeconds - one.wallSeconds;
        state.SetIterationTime(seconds);
        state.counters["frames_per_second"] = frames / seconds;
        state.counters["rate_error_percent"] = (frames / seconds / 60.0 - 1.0) * 100.0;
        state.counters["cpu_us_per_idle_frame"] = (many.cpuSeconds - one.cpuSeconds) / frames * 1e6;
        state.counters["cpu_percent_while_idle"] = (many.cpuSeconds - one.cpuSeconds) / seconds * 100.0;
    }
}
BENCHMARK(PacedFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Frames back to back on the fixed-step clock: what one idle frame costs without waiting.
void FixedStepFrames(benchmark::State& state)
{
    const uint32_t frames = 20000;
    for (auto _ : state) {
        ProcessCost one = RunEngine(1, true);
        ProcessCost many = RunEngine(frames + 1, true);
        double seconds = many.wallSeconds - one.wallSeconds;
        state.SetIterationTime(seconds / frames);
        state.counters["frames_per_second"] = frames / seconds;
    }
}
BENCHMARK(FixedStepFrames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
