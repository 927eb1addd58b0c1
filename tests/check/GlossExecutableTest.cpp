// The engine's -log mirror on a terminal: English glosses after its Japanese messages, unless
// the environment is Japanese or system.ini turns them off; stderr to a file keeps the exact lines.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Runs the engine with its stderr on a new terminal (stdout to /dev/null); what the terminal
// showed, with the terminal's CR LF line ends made LF.
std::string RunOnTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // Made before the fork: the child only execs.
    const std::vector<std::string> headless = test::HeadlessEnvironment();
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return "openpty failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(master);
        ::dup2(slave, STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDIN_FILENO);
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            ::unsetenv(name);
        for (const std::string& entry : headless)
            ::putenv(::strdup(entry.c_str()));
        for (const std::string& entry : environment)
            ::putenv(::strdup(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(VELMORA_EXECUTABLE)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(VELMORA_EXECUTABLE, argv.data());
        ::_exit(127);
    }
    ::close(slave);
    std::string shown;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0)
            shown.append(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;  // EIO once the engine has closed the terminal's last handle
    }
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::string lines;
    for (char c : shown) {
        if (c != '\r')
            lines += c;
    }
    return lines;
}

TEST(Glosses, TheTerminalGetsEnglishAfterTheEnginesJapanese)
{
    const std::string message = "main.iet(2): [nosuchtag] 未知のタグ、または未定義のマクロです。";
    const std::string glossed = message + " -- no tag and no macro of this name\n";
    struct Case {
        const char* name;
        const char* setting;  // system.ini's [SYSTEM] line beyond BOOT and CHARSET
        std::vector<std::string> environment;
        std::string shown;
    };
    const Case cases[] = {
        {"an English terminal", "", {"LANG=en_US.UTF-8"}, glossed},
        {"no language at all", "", {}, glossed},
        {"a Japanese terminal", "", {"LANG=ja_JP.UTF-8"}, message + "\n"},
        {"the game turns them off", "LOG_GLOSSES=0\n", {"LANG=en_US.UTF-8"}, message + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        game.Write("system.ini", std::string("[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n") + c.setting);
        game.Write("main.iet", "[&linetag allow=0]\n[nosuchtag]\n[exit]\n");
        const std::vector<std::string> arguments{game.Path(), "-frames", "10", "-log", "2", "-savedir", game / "save",
                                                 "-fixedstep", "-headless"};
        EXPECT_EQ(RunOnTerminal(arguments, c.environment), c.shown);
        // The same run with stderr to a file: the engine's exact line.
        test::ProcessResult logged = test::RunProcess(VELMORA_EXECUTABLE, arguments, c.environment);
        EXPECT_EQ(logged.err, message + "\n");
    }
}

}  // namespace
}  // namespace velmora
