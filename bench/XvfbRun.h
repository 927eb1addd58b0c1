// Whole-process benchmarks that need an X display: without one they run themselves again
// under xvfb-run, which starts one.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace velmora::bench
