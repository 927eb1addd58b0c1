// Helpers shared by the tests.
#include "support/TestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace velmora::test {

namespace fs = std::filesystem;

TempDir::TempDir()
{
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!::mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code error;
    fs::remove_all(m_path, error);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const
{
    fs::path path = fs::path(m_path) / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

std::map<std::string, std::string> ReadVarsFile(const std::string& path)
{
    std::map<std::string, std::string> vars;
    std::istringstream lines(ReadFileBytes(path));
    for (std::string line; std::getline(lines, line);) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return vars;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

ScopedCurrentDir::ScopedCurrentDir(const std::string& path) : m_previous(fs::current_path().string())
{
    fs::current_path(path);
}

ScopedCurrentDir::~ScopedCurrentDir()
{
    std::error_code error;
    fs::current_path(m_previous, error);
}

std::vector<std::string> HeadlessEnvironment()
{
    // Games keep their saves and settings under the user's data folder by default: a run gets
    // one of the test's own (the same for every run of one test, so a second run sees what the
    // first kept), never the developer's, which other tests and earlier runs share. No run
    // reaches (or starts) the desktop's speech service: one that needs it starts its own.
    static const TempDir dataHome;
    return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy", "ALSOFT_DRIVERS=null",
            "SPEECHD_ADDRESS=unix_socket:/nonexistent/velmora-speech", "XDG_DATA_HOME=" + dataHome.Path()};
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment)
{
    return RunProcess(program, arguments, environment, nullptr);
}

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::function<void(int pid, const std::string& errPath)>& whileRunning)
{
    TempDir capture;
    std::string outPath = capture / "stdout";
    std::string errPath = capture / "stderr";

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    // "NAME=VALUE" replacing any inherited NAME.
    auto set = [&env](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&name](const std::string& e) { return e.compare(0, name.size(), name) == 0; }),
                  env.end());
        env.push_back(entry);
    };
    for (const std::string& headless : HeadlessEnvironment())
        set(headless);
    // In a sanitizer build the run is leak-checked as the environment says (`make sanitize`
    // turns the check on, with tests/lsan.supp). The libraries SDL, Mesa and OpenAL load and
    // unload (the OpenGL driver, EGL, audio back ends) stay loaded, so that what they hold until
    // the end is still reachable rather than reported from frames without a module.
    // The software OpenGL driver draws on the calling thread and keeps no shader cache, so it
    // starts no threads: the leak check's stop-the-world tracer now and then crashes at exit in
    // a process whose driver threads have come and gone, failing a run that did nothing wrong.
#ifdef VELMORA_KEEP_MODULES
    set(std::string("LD_PRELOAD=") + VELMORA_KEEP_MODULES);
    set("LP_NUM_THREADS=0");
    set("MESA_SHADER_CACHE_DISABLE=true");
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* inherited = std::getenv("ASAN_OPTIONS"); inherited && *inherited)
        asan += std::string(":") + inherited;
    set(asan);
#endif
    for (const std::string& entry : environment)
        set(entry);

    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ProcessResult result;
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return result;
    if (whileRunning)
        whileRunning(static_cast<int>(pid), errPath);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

}  // namespace velmora::test
