// The backlog: storing one page, and whole engine runs that skip through many pages with the
// backlog on and off.
#include "TEXT/CBackLog.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using velmora::CBackLog;
using velmora::CFontProperty;
using velmora::CScriptBlock;

// A page as rp hands it over: a font tag, two lines of text, a voice.
CBackLog::Blocks SamplePage()
{
    CScriptBlock font(CScriptBlock::kTag, 1, "font");
    font.attributes["size"] = "28";
    CScriptBlock voice(CScriptBlock::kTag, 2, "voice");
    voice.attributes["id"] = "v";
    voice.attributes["file"] = "voice/0001";
    return {font, CScriptBlock(CScriptBlock::kText, 1, std::string(60, 'a')), CScriptBlock(CScriptBlock::kTag, 1, "rt"),
            voice, CScriptBlock(CScriptBlock::kText, 2, std::string(40, 'b')), CScriptBlock(CScriptBlock::kTag, 2, "/voice")};
}

// addPage on a full backlog (each page pushes out the oldest), with the copy rp makes of its
// history; target 5 µs.
void AddPage(benchmark::State& state)
{
    CBackLog backlog;
    const CBackLog::FontStack fonts{CFontProperty(), CFontProperty()};
    const CBackLog::Blocks page = SamplePage();
    for (int i = 0; i < 101; ++i)
        backlog.addPage(fonts, page, true, "");
    for (auto _ : state) {
        backlog.addPage(fonts, page, true, "Mio");
        benchmark::DoNotOptimize(backlog.Pages().size());
    }
}
BENCHMARK(AddPage)->Unit(benchmark::kMicrosecond);

struct ProcessCost {
    double cpuSeconds = 0;
    long maxResidentKb = 0;
    bool finished = false;  // the scenario reached its end within the frames
};

// A game of `pages` pages of `characters` characters, each waiting for a click, then f.end.
std::string PagesGame(int pages, int characters, bool backlog)
{
    fs::path dir = fs::temp_directory_path() /
                   ("velmora-bench-pages-" + std::to_string(getpid()) + "-" + std::to_string(pages) + "-" +
                    std::to_string(characters) + (backlog ? "-on" : "-off"));
    fs::create_directories(dir);
    std::ofstream(dir / "system.ini") << "[SYSTEM]\nCHARSET=utf-8\n[WINDOW]\nWIDTH=800\nHEIGHT=600\n";
    std::ofstream script(dir / "main.iet");
    script << "[&linetag allow=0]\n[font size=16]\n" << (backlog ? "" : "[writebacklog mode=0]\n");
    std::string text;
    for (int i = 0; i < characters; ++i)
        text += static_cast<char>('a' + i % 26);
    for (int i = 0; i < pages; ++i)
        script << text << "@\n[rp]\n";
    script << "[var name=f.end data=1]\n[stop]\n";
    return dir.string();
}

// The engine with Ctrl held from the first frame, for `frames` frames.
ProcessCost RunSkipping(const std::string& game, uint32_t frames)
{
    const std::string input = game + "/input.txt";
    std::ofstream(input) << "0 down ctrl\n";
    std::vector<std::string> args{VELMORA_EXECUTABLE, game, "-frames", std::to_string(frames), "-input", input,
                                  "-vars", game + "/vars.txt", "-savedir", game + "/save", "-fixedstep", "-headless"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ProcessCost cost;
    pid_t pid = 0;
    if (posix_spawn(&pid, VELMORA_EXECUTABLE, nullptr, nullptr, argv.data(), environ) != 0)
        return cost;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cost.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
                      usage.ru_stime.tv_usec / 1e6;
    cost.maxResidentKb = usage.ru_maxrss;
    std::ifstream vars(game + "/vars.txt");
    for (std::string line; std::getline(vars, line);)
        cost.finished = cost.finished || line == "f.end=1";
    return cost;
}

// Control skip through 1,000 pages of 100 characters: the CPU time beyond an engine run of the
// same frames on one page, and of the whole run with start-up (target 0.3 s), and the frames
// it needs (target 2).
void ControlSkipThousandPages(benchmark::State& state)
{
    const std::string game = PagesGame(1000, 100, true);
    const std::string idle = PagesGame(1, 100, true);
    for (auto _ : state) {
        int frames = 1;
        while (frames < 10 && !RunSkipping(game, static_cast<uint32_t>(frames)).finished)
            ++frames;
        // Start-up dominates both runs: the median of five differences.
        std::vector<double> total, differences;
        for (int run = 0; run < 5; ++run) {
            const double skipping = RunSkipping(game, 3).cpuSeconds;
            total.push_back(skipping);
            differences.push_back(skipping - RunSkipping(idle, 3).cpuSeconds);
        }
        std::sort(total.begin(), total.end());
        std::sort(differences.begin(), differences.end());
        const double cpu = std::max(differences[2], 0.0);
        state.SetIterationTime(cpu > 0 ? cpu : 1e-9);
        state.counters["frames"] = frames;
        state.counters["cpu_skip_s"] = cpu;
        state.counters["cpu_whole_run_s"] = total[2];
    }
    fs::remove_all(game);
    fs::remove_all(idle);
}
BENCHMARK(ControlSkipThousandPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// 20,000 pages skipped with the backlog on and off (target: on at most 10 % slower), and the
// memory of 2,000 against 20,000 pages with it on and off (flat: the backlog stops at 101 pages,
// so on and off grow alike, by the longer script alone).
void TwentyThousandPages(benchmark::State& state)
{
    const std::string on = PagesGame(20000, 20, true);
    const std::string off = PagesGame(20000, 20, false);
    const std::string fewer = PagesGame(2000, 20, true);
    const std::string fewerOff = PagesGame(2000, 20, false);
    for (auto _ : state) {
        const ProcessCost withBacklog = RunSkipping(on, 40);
        const ProcessCost without = RunSkipping(off, 40);
        const ProcessCost smaller = RunSkipping(fewer, 40);
        const ProcessCost smallerOff = RunSkipping(fewerOff, 40);
        if (!withBacklog.finished || !without.finished)
            state.SkipWithError("the skip did not reach the end");
        state.SetIterationTime(withBacklog.cpuSeconds);
        state.counters["cpu_on_s"] = withBacklog.cpuSeconds;
        state.counters["cpu_off_s"] = without.cpuSeconds;
        state.counters["slower_percent"] = (withBacklog.cpuSeconds / without.cpuSeconds - 1.0) * 100.0;
        state.counters["rss_on_2000_kb"] = static_cast<double>(smaller.maxResidentKb);
        state.counters["rss_on_20000_kb"] = static_cast<double>(withBacklog.maxResidentKb);
        state.counters["rss_off_2000_kb"] = static_cast<double>(smallerOff.maxResidentKb);
        state.counters["rss_off_20000_kb"] = static_cast<double>(without.maxResidentKb);
    }
    fs::remove_all(on);
    fs::remove_all(off);
    fs::remove_all(fewer);
    fs::remove_all(fewerOff);
}
BENCHMARK(TwentyThousandPages)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
