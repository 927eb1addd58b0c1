// The frame loop measured through the whole engine process: paced rate, cost of an idle frame,
// and what the window's size costs a frame, an idle second and a resize.
#include "../WholeProcess.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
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
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProcessCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system of the engine process
    double engineThreadSeconds = 0;  // of its main thread alone, as the engine reports it at -log 3
    long long scaledGlyphs = 0;      // glyphs rasterised at window scales, from the same line
    double sharpAfterMs = 0;         // the last resize until its text was sharp, at -log 3
};

// Where the benchmarks write their games, removed when they end.
fs::path WorkFolder() { return velmora::bench::WorkFolderFor("frames"); }

// A game that shows nothing and waits for a click forever.
std::string IdleGame()
{
    static const std::string folder = [] {
        fs::path dir = WorkFolder() / "idle";
        fs::create_directories(dir);
        std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n";
        std::ofstream(dir / "main.iet") << "[&linetag allow=0]\nHello@\n";
        return dir.string();
    }();
    return folder;
}

// Runs the engine for `frames` frames; `whileRunning` (when given) is called with its process
// id once it has started.
ProcessCost RunEngine(uint32_t frames, bool fixedStep, const std::vector<std::string>& extra = {},
                      std::string game = std::string(), const std::function<void(pid_t)>& whileRunning = nullptr)
{
    if (game.empty())
        game = IdleGame();
    const std::string log = IdleGame() + "/stderr-" + std::to_string(frames) + ".txt";
    std::vector<std::string> args{VELMORA_EXECUTABLE, game, "-frames", std::to_string(frames),
                                  "-savedir", IdleGame() + "/save-" + std::to_string(frames), "-log", "3"};
    if (fixedStep)
        args.push_back("-fixedstep");
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back("-headless");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    ProcessCost cost;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, VELMORA_EXECUTABLE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return cost;
    if (whileRunning)
        whileRunning(pid);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
    // "frames: N run, M drawn; the engine thread's CPU T ms; G glyphs rasterised at window
    // scales", the close's trace line, and "frame N: text sharp at the window's scale T ms
    // after it changed".
    std::ifstream lines(log);
    const std::string mark = "the engine thread's CPU ";
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find(mark);
        if (line.find("frames: ") != std::string::npos && at != std::string::npos)
            cost.engineThreadSeconds = std::atof(line.c_str() + at + mark.size()) / 1e3;
        const size_t glyphs = at == std::string::npos ? at : line.find("; ", at);
        if (glyphs != std::string::npos)
            cost.scaledGlyphs = std::atoll(line.c_str() + glyphs + 2);
        const std::string sharp = "text sharp at the window's scale ";
        const size_t after = line.find(sharp);
        if (after != std::string::npos)
            cost.sharpAfterMs = std::atof(line.c_str() + after + sharp.size());
    }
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

// The demo's title and first scene (text, a moving picture, fireflies) on the fixed-step clock
// in a window of 1280 x 720 and one of 3840 x 2160: the engine thread's CPU time per frame (the
// time), and the whole process's, all its threads (a software GL driver's among them), as a
// counter. Arguments: window height, 1 for the software back end (0: OpenGL, whatever draws it).
void DemoFramesAtWindowSize(benchmark::State& state)
{
    const int32_t height = static_cast<int32_t>(state.range(0));
    const std::string window = std::to_string(height * 16 / 9) + "x" + std::to_string(height);
    std::vector<std::string> extra{"-window", window, "-renderer", state.range(1) ? "software" : "opengl"};
    const uint32_t frames = 600;
    for (auto _ : state) {
        ProcessCost one = RunEngine(1, true, extra, VELMORA_DEMO_DIR);
        ProcessCost many = RunEngine(frames + 1, true, extra, VELMORA_DEMO_DIR);
        state.SetIterationTime((many.engineThreadSeconds - one.engineThreadSeconds) / frames);
        state.counters["all_threads_ms_per_frame"] = (many.cpuSeconds - one.cpuSeconds) / frames * 1e3;
    }
}
BENCHMARK(DemoFramesAtWindowSize)
    ->Args({720, 0})->Args({2160, 0})->Args({720, 1})->Args({2160, 1})
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// An idle page paced at 60 frames a second in a 3840 x 2160 window: the share of a core the
// process takes once the page stands still (read from /proc between its second and its eighth
// second, so start-up and the first pictures are not in it), and its engine thread's share.
// Argument: 1 for the software back end, 0 for OpenGL.
void IdleAt2160(benchmark::State& state)
{
    std::vector<std::string> extra{"-window", "3840x2160", "-renderer", state.range(0) ? "software" : "opengl"};
    const uint32_t frames = 9 * 60;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (auto _ : state) {
        unsigned long long process = 0, thread = 0;
        double seconds = 0;
        RunEngine(frames, false, extra, std::string(), [&](pid_t pid) {
            const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
            const std::string main = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
            std::this_thread::sleep_for(std::chrono::seconds(2));
            const auto from = std::chrono::steady_clock::now();
            const unsigned long long process0 = velmora::bench::CpuTicks(stat);
            const unsigned long long thread0 = velmora::bench::CpuTicks(main);
            std::this_thread::sleep_for(std::chrono::seconds(6));
            process = velmora::bench::CpuTicks(stat) - process0;
            thread = velmora::bench::CpuTicks(main) - thread0;
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        });
        state.SetIterationTime(seconds);
        state.counters["cpu_percent_while_idle"] = static_cast<double>(process) / ticks / seconds * 100.0;
        state.counters["engine_thread_percent"] = static_cast<double>(thread) / ticks / seconds * 100.0;
    }
}
BENCHMARK(IdleAt2160)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// A page of text resized every frame between 2560 x 1440 and 3840 x 2160, against the same
// frames unresized: the wall time one resize frame adds (the back buffer, the fit, a full
// redraw; the text keeps appearing in both runs alike); target 20 ms. The size never holds, so
// the text is drawn from the images it has, stretched, and not rasterised again (the glyphs
// counter says how many were). Counters: the engine thread's CPU and the whole process's (its
// threads and a software GL driver's) per resize.
void ResizeWithAPageOfText(benchmark::State& state)
{
    static const std::string folder = [] {
        fs::path dir = WorkFolder() / "page";
        fs::create_directories(dir);
        std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n[WINDOW]\nWIDTH=1280\nHEIGHT=720\nRESIZABLE=1\n";
        std::string page;
        for (int line = 0; line < 14; ++line)
            page += "The quick brown fox jumps over the lazy dog, and the page fills line by line. ";
        std::ofstream(dir / "main.iet") << "[&linetag allow=0]" << page << "@\n";
        std::ofstream input(dir / "resize.txt");
        for (int frame = 10; frame < 210; ++frame)
            input << frame << " resize " << (frame % 2 ? "3840 2160" : "2560 1440") << "\n";
        return dir.string();
    }();
    const uint32_t frames = 210;
    for (auto _ : state) {
        const std::string backEnd = state.range(0) ? "software" : "opengl";
        ProcessCost still = RunEngine(frames, true, {"-window", "2560x1440", "-renderer", backEnd}, folder);
        ProcessCost resized = RunEngine(
            frames, true, {"-window", "2560x1440", "-renderer", backEnd, "-input", folder + "/resize.txt"}, folder);
        state.SetIterationTime((resized.wallSeconds - still.wallSeconds) / 200);
        state.counters["engine_thread_ms_per_resize"] = (resized.engineThreadSeconds - still.engineThreadSeconds) / 200 * 1e3;
        state.counters["process_cpu_ms_per_resize"] = (resized.cpuSeconds - still.cpuSeconds) / 200 * 1e3;
        state.counters["glyphs_rasterised_again"] = double(resized.scaledGlyphs - still.scaledGlyphs);
    }
}
BENCHMARK(ResizeWithAPageOfText)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A page of distinct kanji (none shares a glyph image) in a 2560 x 1440 window of a 1280 x 720
// game, on OpenGL.
std::string KanjiPage()
{
    static const std::string folder = [] {
        fs::path dir = WorkFolder() / "kanji";
        fs::create_directories(dir);
        std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n[WINDOW]\nWIDTH=1280\nHEIGHT=720\nRESIZABLE=1\n";
        std::string page;
        for (uint32_t code = 0x4E00; code < 0x4E00 + 1000; ++code) {
            page += static_cast<char>(0xE0 | (code >> 12));
            page += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            page += static_cast<char>(0x80 | (code & 0x3F));
        }
        std::ofstream(dir / "main.iet") << "[&linetag allow=0][scetween mode=init type=in][chgmsg id=m]"
                                           "[font size=24 width=1270 height=710 left=5 top=5]"
                                        << page << "[stop]\n";
        std::ofstream one(dir / "one.txt");
        one << "60 resize 3840 2160\n";
        std::ofstream drag(dir / "drag.txt");
        for (int i = 0; i < 30; ++i) {
            const int width = 2560 + (3840 - 2560) * (i + 1) / 30 / 16 * 16;
            drag << 60 + i << " resize " << width << " " << width * 9 / 16 << "\n";
        }
        return dir.string();
    }();
    return folder;
}

// The kanji page resized once to 3840 x 2160 on the paced clock: the time is the wall time
// from the resize until every glyph shown is sharp again at the new scale (the size must hold
// for 120 ms first; the rasterisation then takes at most 6 ms of the engine thread per frame).
// Counters: the glyphs rasterised again and the engine thread's CPU that the resize and its
// rasterisation added to the same run unresized.
void PageSharpAgain(benchmark::State& state)
{
    const std::string game = KanjiPage();
    const std::vector<std::string> window{"-window", "2560x1440", "-renderer", "opengl"};
    std::vector<std::string> resized = window;
    resized.insert(resized.end(), {"-input", game + "/one.txt"});
    for (auto _ : state) {
        ProcessCost still = RunEngine(150, false, window, game);
        ProcessCost once = RunEngine(150, false, resized, game);
        state.SetIterationTime(once.sharpAfterMs / 1e3);
        state.counters["glyphs_rasterised_again"] = double(once.scaledGlyphs - still.scaledGlyphs);
        state.counters["engine_thread_ms_added"] = (once.engineThreadSeconds - still.engineThreadSeconds) * 1e3;
    }
}
BENCHMARK(PageSharpAgain)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A drag of the kanji page through 30 sizes from 2560 x 1440 to 3840 x 2160, one a frame on
// the fixed-step clock, then held: the glyphs it rasterises against those one resize straight
// to 3840 x 2160 rasterises (re-rasterisations: their ratio, target 1), the engine thread's
// CPU the whole drag added (the time), and what each size beyond one resize's added.
void DragThroughThirtySizes(benchmark::State& state)
{
    const std::string game = KanjiPage();
    const std::vector<std::string> window{"-window", "2560x1440", "-renderer", "opengl"};
    std::vector<std::string> once = window, drag = window;
    once.insert(once.end(), {"-input", game + "/one.txt"});
    drag.insert(drag.end(), {"-input", game + "/drag.txt"});
    for (auto _ : state) {
        ProcessCost still = RunEngine(130, true, window, game);
        ProcessCost single = RunEngine(130, true, once, game);
        ProcessCost dragged = RunEngine(130, true, drag, game);
        const double page = double(single.scaledGlyphs - still.scaledGlyphs);
        const double glyphs = double(dragged.scaledGlyphs - still.scaledGlyphs);
        state.SetIterationTime(dragged.engineThreadSeconds - still.engineThreadSeconds);
        state.counters["page_glyphs"] = page;
        state.counters["drag_glyphs"] = glyphs;
        state.counters["re_rasterisations"] = page > 0 ? glyphs / page : 0;
        state.counters["sharp_after_ms"] = dragged.sharpAfterMs;
        // The 29 sizes the drag passes through beyond the one resize's: each a resize frame.
        state.counters["wall_ms_per_size"] = (dragged.wallSeconds - single.wallSeconds) / 29 * 1e3;
        state.counters["engine_thread_ms_per_size"] =
            (dragged.engineThreadSeconds - single.engineThreadSeconds) / 29 * 1e3;
    }
}
BENCHMARK(DragThroughThirtySizes)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return velmora::bench::RunOnDisplay(argc, argv, nullptr, WorkFolder());
}
