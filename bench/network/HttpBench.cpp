// The HTTP client once a frame: frames a 1 MiB loopback body takes, CPU time of a frame in the
// HTTP wait, and the frame pace while a slow server answers.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "NETWORK/CHttpSocket.h"
#include "NETWORK/CKelHttp.h"
#include "SCRIPT/CMainScript.h"
#include "network/TestServer.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
const auto kFramePeriod = std::chrono::microseconds(16667);

velmora::test::TestServer& Server()
{
    static velmora::test::TestServer server;
    return server;
}

// A temporary game folder with `main` as its boot script, made the current directory.
class Game {
public:
    explicit Game(const std::string& main)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(&pattern[0]))
            m_path = pattern;
        std::ofstream(m_path + "/main.iet") << main;
        m_previous = velmora::GetCurrentFolder();
        velmora::SetCurrentFolder(m_path);
        velmora::CDynamicVariables& registry = velmora::CDynamicVariables::Instance();
        registry.Set("ini.Boot", "main.iet");
        registry.Set("ini.Charset", "utf-8");
        m_script = std::make_unique<velmora::CMainScript>(m_files);
        m_http = velmora::AttachHttp(*m_script);
        m_failed = m_script->Init();
    }
    ~Game()
    {
        m_script.reset();
        velmora::SetCurrentFolder(m_previous);
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    bool Failed() const { return m_failed; }
    velmora::CMainScript& Script() { return *m_script; }

private:
    std::string m_path, m_previous;
    velmora::CFileFactory m_files;
    std::unique_ptr<velmora::CKelHttp> m_http;
    std::unique_ptr<velmora::CMainScript> m_script;
    bool m_failed = false;
};

// Frames (polls 1/60 s apart) from the start of a 1 MiB request to its completion.
void LoopbackMegabyteFrames(benchmark::State& state)
{
    if (Server().Port() == 0) {
        state.SkipWithError("test server did not start");
        return;
    }
    int64_t frames = 0, worst = 0, runs = 0;
    for (auto _ : state) {
        velmora::HttpRequest request;
        velmora::ParseHttpUrl(Server().Url("/big?1048576"), request);
        velmora::CHttpSocket socket;
        socket.Start(request);
        int64_t n = 0;
        for (Clock::time_point next = Clock::now(); n < 600; ++n) {
            if (socket.Poll())
                break;
            next += kFramePeriod;
            std::this_thread::sleep_until(next);
        }
        if (socket.GetResult() != 200 || socket.GetBody().size() != 1048576) {
            state.SkipWithError("the request failed");
            break;
        }
        frames += n + 1;
        worst = std::max(worst, n + 1);
        ++runs;
    }
    state.counters["frames"] = runs ? static_cast<double>(frames) / runs : 0;
    state.counters["worst_frames"] = static_cast<double>(worst);
}
BENCHMARK(LoopbackMegabyteFrames)->Iterations(20)->UseRealTime()->Unit(benchmark::kMillisecond);

// One frame's interpreter step while a request waits for a server that does not answer.
void HttpWaitFrame(benchmark::State& state)
{
    if (Server().Port() == 0) {
        state.SkipWithError("test server did not start");
        return;
    }
    Game game("[httpget url=" + Server().Url("/silent") + " varname_code=f.c]\n[exit]\n");
    if (game.Failed()) {
        state.SkipWithError("boot script missing");
        return;
    }
    uint32_t now = 1000;
    game.Script().Step(now);
    for (auto _ : state)
        game.Script().Step(now += 17);
    if (game.Script().GetState() != velmora::CMainScript::HTTP)
        state.SkipWithError("the wait ended");
}
BENCHMARK(HttpWaitFrame)->Unit(benchmark::kMicrosecond);

// Runs `main` in frames paced at 60 per second until it exits (at most 600 frames); records
// the longest interval between frame starts and the longest step.
bool PlayPaced(const std::string& main, double& worstInterval, double& worstStep)
{
    Game game(main);
    uint32_t now = 1000;
    Clock::time_point next = Clock::now(), previous = next;
    for (int frame = 0; frame < 600 && game.Script().GetState() != velmora::CMainScript::EXIT; ++frame) {
        Clock::time_point start = Clock::now();
        if (frame > 0)
            worstInterval = std::max(worstInterval, std::chrono::duration<double, std::milli>(start - previous).count());
        previous = start;
        game.Script().Step(now += 17);
        worstStep = std::max(worstStep, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        next += kFramePeriod;
        std::this_thread::sleep_until(next);
    }
    return game.Script().GetVariables().GetInt("f.c") != 200;
}

// Paced frames while a server sends its body in ten pieces 50 ms apart: the longest frame
// interval and the longest step, beside the same for a timed wait of as many frames (what
// the machine's own scheduling costs).
void FramePaceWhileSlowServerAnswers(benchmark::State& state)
{
    if (Server().Port() == 0) {
        state.SkipWithError("test server did not start");
        return;
    }
    double worstInterval = 0, worstStep = 0, idleInterval = 0, idleStep = 0;
    for (auto _ : state) {
        if (PlayPaced("[httpget url=" + Server().Url("/slow") + " varname_code=f.c]\n[exit]\n", worstInterval,
                      worstStep)) {
            state.SkipWithError("the request failed");
            break;
        }
        PlayPaced("[wait time=550]\n[var name=f.c data=200]\n[exit]\n", idleInterval, idleStep);
    }
    state.counters["worst_interval_ms"] = worstInterval;
    state.counters["worst_step_ms"] = worstStep;
    state.counters["idle_worst_interval_ms"] = idleInterval;
    state.counters["idle_worst_step_ms"] = idleStep;
}
BENCHMARK(FramePaceWhileSlowServerAnswers)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
