// A 720p movie as a player watches it: the real engine in a 1280 x 720 window under Xvfb plays
// a generated H.264 movie at its own pace; the CPU of every thread is read from /proc while it
// plays. The engine's own threads (main, decoder, sound) and the threads of a software GL
// driver (llvmpipe's workers) are counted apart: the first is the engine's cost, the second
// what a machine without a GPU pays on top.
#include "../WholeProcess.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kMovieSeconds = 12;
constexpr int kSettleSeconds = 2;
constexpr int kSampleSeconds = 6;

fs::path WorkFolder() { return velmora::bench::WorkFolderFor("movie"); }

pid_t Spawn(std::vector<std::string> args, const fs::path& errors)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// A game of 1280 x 720 that plays the movie and ends.
fs::path MakeGame()
{
    const fs::path dir = WorkFolder() / "game";
    if (fs::exists(dir / "movie.mp4"))
        return dir;
    fs::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n\n[WINDOW]\nWIDTH=1280\nHEIGHT=720\n";
    std::ofstream(dir / "main.iet") << "[video file=movie.mp4][exit]\n";
    // Moving colour and text on every frame: no picture is cheap to decode.
    const pid_t pid = Spawn({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=s=1280x720:r=30:d=" + std::to_string(kMovieSeconds), "-c:v", "libx264",
                             "-preset", "veryfast", "-pix_fmt", "yuv420p", (dir / "movie.mp4").string()},
                            WorkFolder() / "ffmpeg.txt");
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return dir;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Ticks per thread, by thread id, with whether the thread is the GL driver's.
struct ThreadTicks {
    unsigned long long ticks = 0;
    bool driver = false;
};

std::map<std::string, ThreadTicks> Sample(pid_t pid)
{
    std::map<std::string, ThreadTicks> threads;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : fs::directory_iterator(tasks, error)) {
        ThreadTicks t;
        t.ticks = velmora::bench::CpuTicks((task.path() / "stat").string());
        const std::string comm = ReadAll(task.path() / "comm");
        t.driver = comm.rfind("llvmpipe", 0) == 0 || comm.rfind("softpipe", 0) == 0 || comm.rfind("gallium", 0) == 0;
        threads[task.path().filename().string()] = t;
    }
    return threads;
}

struct Measure {
    double enginePercent = -1;  // of one core
    double driverPercent = -1;
};

Measure Play(const std::string& backEnd)
{
    const fs::path game = MakeGame();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the previous window is gone
    Measure measure;
    const pid_t pid = Spawn({VELMORA_EXECUTABLE, game.string(), "-log", "2", "-savedir",
                             (WorkFolder() / "save").string(), "-renderer", backEnd},
                            WorkFolder() / "stderr.txt");
    if (pid <= 0)
        return measure;
    std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
    const auto before = Sample(pid);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kSampleSeconds));
    const auto after = Sample(pid);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsigned long long engine = 0, driver = 0;
    for (const auto& [tid, t] : after) {
        auto was = before.find(tid);
        const unsigned long long used = t.ticks - (was == before.end() ? 0 : was->second.ticks);
        (t.driver ? driver : engine) += used;
    }
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    // A process that ended early has no threads left to read: no figure.
    if (!after.empty()) {
        measure.enginePercent = static_cast<double>(engine) / tick / seconds * 100.0;
        measure.driverPercent = static_cast<double>(driver) / tick / seconds * 100.0;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return measure;
}

void Movie720p(benchmark::State& state, const std::string& backEnd)
{
    for (auto _ : state) {
        const Measure m = Play(backEnd);
        if (m.enginePercent < 0) {
            state.SkipWithError("the engine ended before the movie was measured (see stderr.txt in the work folder)");
            return;
        }
        state.SetIterationTime(kSampleSeconds);
        state.counters["engine_cpu_percent"] = m.enginePercent;
        state.counters["gl_driver_cpu_percent"] = m.driverPercent;
    }
}

}  // namespace

void Repeated(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kSecond);
}

BENCHMARK_CAPTURE(Movie720p, opengl, "opengl")->Apply(Repeated);
BENCHMARK_CAPTURE(Movie720p, software, "software")->Apply(Repeated);

int main(int argc, char** argv)
{
    return velmora::bench::RunOnDisplay(argc, argv, "1920x1080x24", WorkFolder());
}
