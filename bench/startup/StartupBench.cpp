// Start-up as a player feels it: the real engine in a window under Xvfb, on the back end the
// machine chooses and on each back end forced, with a small game and one whose boot script is
// 20 MB: time to the first frame, idle CPU, peak RSS.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include "../WholeProcess.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmora::CPng;
using velmora::CSurface;
using velmora::ISurface;

constexpr size_t kBigScript = 20u * 1024u * 1024u;
constexpr int kIdleSeconds = 10;

fs::path WorkFolder() { return velmora::bench::WorkFolderFor("startup"); }

// One background, a message window and one line, then a click wait; the big game's boot script
// goes on with 20 MB of scenes the first frame never reaches.
fs::path MakeGame(bool big)
{
    const fs::path dir = WorkFolder() / (big ? "big" : "small");
    if (fs::exists(dir / "main.iet"))
        return dir;
    fs::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n\n[WINDOW]\nWIDTH=800\nHEIGHT=600\n";
    CSurface bg;
    bg.create(800, 600, ISurface::PIXEL_XRGB32);
    for (int32_t y = 0; y < 600; ++y) {
        uint8_t* row = bg.getRow(y);
        for (int32_t x = 0; x < 800; ++x) {
            row[x * 4] = static_cast<uint8_t>(x / 4);
            row[x * 4 + 1] = static_cast<uint8_t>(y / 3);
            row[x * 4 + 2] = 0x60;
            row[x * 4 + 3] = 0xFF;
        }
    }
    std::string png;
    CPng encoder;
    encoder.saveSimple(bg, png, -1);
    std::ofstream(dir / "bg.png", std::ios::binary) << png;

    std::ostringstream script;
    script << "[&linetag allow=0]\n[lyc id=bg file=bg][flip]\n[chgmsg id=msg][lyprop id=~msg left=40 top=440]\n"
              "[font width=720 height=120 size=28]\nThe first line of the game, waiting for a click.@\n";
    if (big) {
        std::string text = script.str();
        for (uint32_t scene = 0; text.size() < kBigScript; ++scene) {
            text += "*scene" + std::to_string(scene) + "\n[var name=f.scene data=" + std::to_string(scene) +
                    "]\n[lyprop id=bg left=0 top=0 alpha=255]\n";
            for (int line = 0; line < 8; ++line)
                text += "A line of the long story, scene " + std::to_string(scene) + ", line " +
                        std::to_string(line) + ", said and waited for.@\n";
        }
        std::ofstream(dir / "main.iet", std::ios::binary) << text;
    } else {
        std::ofstream(dir / "main.iet", std::ios::binary) << script.str();
    }
    return dir;
}

double CpuSeconds(pid_t pid)
{
    return static_cast<double>(velmora::bench::CpuTicks("/proc/" + std::to_string(pid) + "/stat")) /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Measure {
    double firstFrameSeconds = -1;  // from the spawn to the first frame shown (the engine's trace)
    double idlePercent = -1;        // of one core, over kIdleSeconds of waiting for the click
    double peakRssMiB = -1;
};

// Whether the start-up trace the engine prints at -log 3 reached the first frame shown. The
// frame is presented just before the line is written.
bool FirstFrameShown(const fs::path& log)
{
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (line.find("first frame shown") != std::string::npos)
            return true;
    }
    return false;
}

// backEnd: "software" or "opengl" forces one; empty lets the machine choose.
Measure RunEngine(bool big, const std::string& backEnd)
{
    const fs::path game = MakeGame(big);
    const fs::path log = WorkFolder() / "stderr.txt";
    std::vector<std::string> args{VELMORA_EXECUTABLE, game.string(), "-log", "3", "-savedir",
                                  (WorkFolder() / "save").string()};
    if (!backEnd.empty())
        args.insert(args.end(), {"-renderer", backEnd});
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    // A real window on the X server; no sound device is needed to wait for a click.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);

    // The X server spends about 40 ms of its own time tearing down the previous run's window
    // and connection; a start in that time waits on it, which no player's first start does.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    Measure measure;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, VELMORA_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return measure;
    const auto deadline = start + std::chrono::seconds(30);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (FirstFrameShown(log)) {
            measure.firstFrameSeconds = std::chrono::duration<double>(now - start).count();
            break;
        }
        if (now > deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (measure.firstFrameSeconds >= 0) {
        std::this_thread::sleep_for(std::chrono::seconds(1));  // the first frames settle
        const double before = CpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
        measure.idlePercent = (CpuSeconds(pid) - before) / kIdleSeconds * 100.0;
    }
    kill(pid, SIGTERM);  // closes the window the usual way
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    measure.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return measure;
}

void Startup(benchmark::State& state, bool big, const std::string& backEnd)
{
    for (auto _ : state) {
        const Measure m = RunEngine(big, backEnd);
        if (m.firstFrameSeconds < 0) {
            state.SkipWithError("no first frame within 30 s (see the engine's stderr in the work folder)");
            return;
        }
        state.SetIterationTime(m.firstFrameSeconds);
        state.counters["first_frame_s"] = m.firstFrameSeconds;
        state.counters["idle_cpu_percent"] = m.idlePercent;
        state.counters["peak_rss_MiB"] = m.peakRssMiB;
    }
}

}  // namespace

// One start per repetition; a single start swings by tens of milliseconds with what else the
// machine does, so three are run and their median is the figure.
void Repeated(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Startup, small_default, false, "")->Apply(Repeated);
BENCHMARK_CAPTURE(Startup, small_software, false, "software")->Apply(Repeated);
BENCHMARK_CAPTURE(Startup, small_opengl, false, "opengl")->Apply(Repeated);
BENCHMARK_CAPTURE(Startup, big_software, true, "software")->Apply(Repeated);
BENCHMARK_CAPTURE(Startup, big_opengl, true, "opengl")->Apply(Repeated);

int main(int argc, char** argv)
{
    return velmora::bench::RunOnDisplay(argc, argv, "1280x720x24", WorkFolder());
}
