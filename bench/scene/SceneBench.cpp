// A scene of 100 full-screen 800 x 600 layers, 5 of them tweening, played by the real engine
// headless: the milliseconds each frame takes, on both back ends, with 75 opaque layers (the
// ones under the topmost opaque layer are hidden) and with every layer translucent.
//
// VELMORA_SCENE_GAMES=DIR writes the two games into DIR and keeps them, so that the same games
// can be played by another build (its pictures compared with -shots).
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmora::CPng;
using velmora::CSurface;
using velmora::ISurface;

constexpr int kLayers = 100, kWidth = 800, kHeight = 600;

fs::path WorkFolder()
{
    if (const char* kept = std::getenv("VELMORA_SCENE_GAMES"))
        return kept;
    static const fs::path folder = fs::temp_directory_path() / ("velmora-bench-scene-" + std::to_string(getpid()));
    return folder;
}

void WritePng(const CSurface& image, const fs::path& path)
{
    std::string png;
    CPng encoder;
    encoder.saveSimple(const_cast<CSurface&>(image), png, -1);
    std::ofstream(path, std::ios::binary) << png;
}

// Layer i's image: a gradient of its own colours, opaque (no alpha channel) or translucent
// (alpha falling from 200 to 40 across it).
void MakeImage(int i, bool opaque, const fs::path& path)
{
    CSurface image;
    image.create(kWidth, kHeight, opaque ? ISurface::PIXEL_XRGB32 : ISurface::PIXEL_ARGB32);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* row = image.getRow(y);
        for (int32_t x = 0; x < kWidth; ++x) {
            row[x * 4] = static_cast<uint8_t>(x / 4 + i * 37);
            row[x * 4 + 1] = static_cast<uint8_t>(y / 3 + i * 11);
            row[x * 4 + 2] = static_cast<uint8_t>((x + y) / 6 + i * 53);
            row[x * 4 + 3] = opaque ? 255 : static_cast<uint8_t>(200 - x * 160 / kWidth);
        }
    }
    WritePng(image, path);
}

// Layers 0 to 94 hold the 75 opaque ones (2, 7, 12, ... and 93 are translucent), the topmost of them
// at 94; 95 to 99 are translucent and tween: a turn, a scale, two moves and a fade.
fs::path MakeGame(bool allTranslucent)
{
    const fs::path dir = WorkFolder() / (allTranslucent ? "translucent" : "opaque");
    if (fs::exists(dir / "main.iet"))
        return dir;
    fs::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=800\nHEIGHT=600\n";
    std::ostringstream script;
    script << "[&linetag allow=0]\n";
    for (int i = 0; i < kLayers; ++i) {
        const bool opaque = !allTranslucent && i < 95 && i % 5 != 2 && i != 93;
        const std::string name = "l" + std::to_string(i);
        MakeImage(i, opaque, dir / (name + ".png"));
        script << "[lyc id=" << name << " file=" << name << "]\n";
    }
    script << "[lyprop id=l95 anchorx=400 anchory=300][lytween id=l95 param=rotate from=0 to=360 msec=6000 repeat=-1]\n"
              "[lyprop id=l96 anchorx=400 anchory=300]"
              "[lytween id=l96 param=xscale from=100 to=140 msec=2000 yoyo=-1]"
              "[lytween id=l96 param=yscale from=100 to=140 msec=2000 yoyo=-1]\n"
              "[lytween id=l97 param=left from=-200 to=200 msec=1500 yoyo=-1]\n"
              "[lytween id=l98 param=top from=-150 to=150 msec=1700 yoyo=-1]\n"
              "[lytween id=l99 param=alpha from=60 to=220 msec=1300 yoyo=-1]\n"
              "[flip]\n[wait time=1000000]\n";
    std::ofstream(dir / "main.iet", std::ios::binary) << script.str();
    return dir;
}

// Seconds the engine takes to play `frames` frames of the game headless.
double Play(const fs::path& game, int frames, const std::vector<std::string>& backEnd)
{
    std::vector<std::string> args{VELMORA_EXECUTABLE, game.string(), "-headless", "-fixedstep", "-frames",
                                  std::to_string(frames), "-savedir", (WorkFolder() / "save").string()};
    args.insert(args.end(), backEnd.begin(), backEnd.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, VELMORA_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A frame's cost: a long run less a short one (start-up, image decoding and the first
// frames are in both), over the frames between.
void Scene(benchmark::State& state, bool allTranslucent, bool opengl)
{
    const fs::path game = MakeGame(allTranslucent);
    const std::vector<std::string> backEnd =
        opengl ? std::vector<std::string>{"-renderer", "opengl"} : std::vector<std::string>{"-fsr"};
    constexpr int kShort = 30, kLong = 330;
    for (auto _ : state) {
        const double brief = Play(game, kShort, backEnd), full = Play(game, kLong, backEnd);
        if (brief < 0 || full < 0) {
            state.SkipWithError("the engine did not play the scene");
            return;
        }
        const double perFrame = (full - brief) / (kLong - kShort);
        state.SetIterationTime(perFrame);
        state.counters["ms_per_frame"] = perFrame * 1000.0;
    }
}

}  // namespace

void Repeated(benchmark::internal::Benchmark* b)
{
    b->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(Scene, opaque75_software, false, false)->Apply(Repeated);
BENCHMARK_CAPTURE(Scene, translucent_software, true, false)->Apply(Repeated);
BENCHMARK_CAPTURE(Scene, opaque75_opengl, false, true)->Apply(Repeated);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!std::getenv("VELMORA_SCENE_GAMES")) {
        std::error_code ignored;
        fs::remove_all(WorkFolder(), ignored);
    }
    return 0;
}
