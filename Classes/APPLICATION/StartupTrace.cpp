// Start-up trace: the milliseconds since the process started at each boot step, for authors.
#include "APPLICATION/StartupTrace.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

namespace {

bool s_enabled = false;
bool s_ended = false;
// Steps traced before the command line was read, printed once the trace is enabled.
std::vector<std::pair<double, std::string>> s_early;

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The origin: taken before the engine's other static objects are made, once the dynamic loader
// is done (the kernel's record of the process start is too coarse, and not on this clock).
struct Origin {
    double ms = MonotonicMs();
};
const Origin s_origin __attribute__((init_priority(101)));

}  // namespace

void EnableStartupTrace(bool enabled)
{
    s_enabled = enabled;
    if (enabled) {
        for (const auto& [ms, step] : s_early)
            std::fprintf(stderr, "startup %7.1f ms: %s\n", ms, step.c_str());
    }
    s_early.clear();
    s_early.shrink_to_fit();
}

void TraceStartup(const char* step)
{
    if (s_ended)
        return;
    const double ms = MonotonicMs() - s_origin.ms;
    if (s_enabled)
        std::fprintf(stderr, "startup %7.1f ms: %s\n", ms, step);
    else
        s_early.emplace_back(ms, step);
}

void EndStartupTrace(const char* step)
{
    TraceStartup(step);
    s_ended = true;
}

}  // namespace velmora
