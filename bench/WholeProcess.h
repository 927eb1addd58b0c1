// What the whole-process benchmarks share: an X display to run the engine on, the CPU time a
// process or thread used, read from /proc, and their main.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::bench {

// Returns when DISPLAY is set; otherwise replaces the process with the same command under
// xvfb-run with a screen of `screen` ("1280x720x24"), or exits 1 when that cannot start.
inline void EnsureDisplay(int argc, char** argv, const char* screen)
{
    if (std::getenv("DISPLAY"))
        return;
    std::string server = std::string("-screen 0 ") + screen;
    std::vector<char*> again{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                             &server[0]};
    for (int i = 0; i < argc; ++i)
        again.push_back(argv[i]);
    again.push_back(nullptr);
    execvp("xvfb-run", again.data());
    std::perror("xvfb-run");
    std::exit(1);
}

// Clock ticks of user and system time in /proc/PID/stat or /proc/PID/task/TID/stat (fields 14
// and 15, counted after the command name, which may hold spaces and parentheses); 0 when the
// file cannot be read.
inline unsigned long long CpuTicks(const std::string& statPath)
{
    std::ifstream in(statPath);
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 > stat.size())
        return 0;
    std::istringstream fields(stat.substr(name + 2));
    std::string field;
    for (int i = 3; i < 14 && fields >> field; ++i) {
    }
    unsigned long long user = 0, system = 0;
    fields >> user >> system;
    return user + system;
}

// The folder a benchmark process writes its games into (velmora-bench-NAME-PID in the system's
// temporary folder), which RunOnDisplay removes at the end.
inline std::filesystem::path WorkFolderFor(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("velmora-bench-" + name + "-" + std::to_string(getpid()));
}

// The benchmarks' main: on a display of `screen` (none for benchmarks that run the engine
// headless), every benchmark asked for, then the games they wrote into `work` removed.
inline int RunOnDisplay(int argc, char** argv, const char* screen, const std::filesystem::path& work)
{
    if (screen)
        EnsureDisplay(argc, argv, screen);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
    return 0;
}

}  // namespace velmora::bench
