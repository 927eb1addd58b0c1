// The network tests' HTTP server (test_server.py), started on 127.0.0.1 with a free port.
#pragma once

#include <string>
#include <vector>
#include <sys/types.h>

namespace velmora::test {

class TestServer {
public:
    // Starts the server `script` (in tests/network) with `arguments` and waits (at most 10 s)
    // for its port. Port() is 0 when it did not start.
    explicit TestServer(const std::vector<std::string>& arguments = {},
                        const std::string& script = "test_server.py");
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path`.
    std::string Url(const std::string& path) const;

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

// A port on 127.0.0.1 that nobody listens on (bound, then closed).
int UnusedPort();

// Polls `poll` (true once finished) with 1 ms pauses, at most `seconds`; true when it finished.
template <class Poll>
bool PollFor(Poll poll, double seconds = 10.0);

}  // namespace velmora::test

#include <chrono>
#include <thread>

template <class Poll>
bool velmora::test::PollFor(Poll poll, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (poll())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}
