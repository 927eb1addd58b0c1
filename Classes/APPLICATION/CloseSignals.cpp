// SIGINT and SIGTERM as a request to close the game through its usual closing path.
#include "APPLICATION/CloseSignals.h"

#include <csignal>

namespace velmora {

namespace {

volatile std::sig_atomic_t g_closeSignalled = 0;

void OnCloseSignal(int signal)
{
    if (g_closeSignalled) {
        // Only async-signal-safe calls here.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_closeSignalled = 1;
}

}  // namespace

void InstallCloseSignals()
{
    struct sigaction action {};
    action.sa_handler = &OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a read or write the signal interrupts goes on
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool IsCloseSignalled()
{
    return g_closeSignalled != 0;
}

}  // namespace velmora
