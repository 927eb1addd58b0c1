// velmora-debug: the other end of the engine's debug channel; prints what a running game logs.
#include "BASE/Encoding.h"
#include "NETWORK/CProcessCommunication.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace velmora;

namespace {

const char kUsage[] =
    "usage: velmora-debug [--name NAME] [--size BYTES] [--sjis] [--seconds N]\n"
    "\n"
    "Creates the debug channel NAME (default Velmora_Debug) and prints every log line a game\n"
    "sends through it once the game's script says [debug mode=2]. Start it before or while the\n"
    "game runs; end it with Ctrl+C.\n"
    "  --size BYTES  the shared block's size (default 1048576)\n"
    "  --sjis        the game's text is Shift_JIS: print it as UTF-8\n"
    "  --seconds N   end after N seconds\n";

// Shared between the signal handler and the loop in main: volatile makes the loop read it afresh
// on every pass.
volatile sig_atomic_t g_stop = 0;

void OnSignal(int)
{
    // Only the flag is set here; main then leaves its loop and returns normally, so the channel's
    // destructor runs.
    g_stop = 1;
}

// Prints each message as it arrives and answers with an empty reply.
class CPrinter final : public CProcessCommunication {
public:
    CPrinter(const std::string& name, uint32_t size, bool sjis) : CProcessCommunication(name, size), m_sjis(sjis) {}

protected:
    void OnRequest(char* bytes, uint32_t& length, uint32_t) override
    {
        // length bounds the copy, so the message needs no terminator. Closing NULs are dropped,
        // while one inside the text is kept and written by fwrite.
        std::string text(bytes, length);
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (m_sjis)
            text = ConvertEncoding(text, "CP932", "UTF-8");
        std::fwrite(text.data(), 1, text.size(), stdout);
        // Output to a pipe or a file is buffered in blocks, so without this a line would show up
        // late.
        std::fflush(stdout);
        // length also carries the reply's size back, and 0 makes it empty.
        length = 0;
    }

private:
    bool m_sjis;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string name = "Velmora_Debug";
    uint32_t size = 1u << 20;
    bool sjis = false;
    double seconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // An option that needs a value but stands last fails its test and ends in the usage text
        // with status 2.
        const bool hasValue = i + 1 < argc;
        if (word == "--name" && hasValue) {
            name = argv[++i];
        } else if (word == "--size" && hasValue) {
            size = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (word == "--seconds" && hasValue) {
            // Text that is not a number gives 0, which means no time limit.
            seconds = std::strtod(argv[++i], nullptr);
        } else if (word == "--sjis") {
            sjis = true;
        } else {
            std::fputs(kUsage, stderr);
            return word == "--help" || word == "-h" ? 0 : 2;
        }
    }

    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);

    // Created after the handlers are installed, so a signal that comes from here on still ends
    // through the destructor.
    CPrinter channel(name, size, sjis);
    if (!channel.IsValid()) {
        std::fprintf(stderr, "velmora-debug: cannot create the channel %s: %s\n", name.c_str(), std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "velmora-debug: listening on the channel %s\n", name.c_str());
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // With seconds at 0 or below the deadline is not looked at, and only a signal ends the loop.
    while (!g_stop && (seconds <= 0 || std::chrono::steady_clock::now() < end)) {
        channel.Update();
        // The pause keeps the polling from using a whole processor core.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;  // the channel's objects are removed as it goes
}
