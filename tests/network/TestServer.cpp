// Starting and stopping the network tests' HTTP server.
#include "network/TestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

// Runs the Python test server as a child process tied to the life of a TestServer object. The
// constructor connects two pipes, starts the child and reads its port from the first output line;
// any failure leaves the port at 0. The write end of the child's input stays open until the
// destructor closes it, which tells the server to stop.
extern char** environ;

namespace velmora::test {

TestServer::TestServer(const std::vector<std::string>& arguments, const std::string& script)
{
    int in[2], out[2];
    if (pipe(in) != 0)
        return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::vector<std::string> words{"python3", std::string(VELMORA_TEST_DATA) + "/network/" + script};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // The pointers lead into the strings of words, so words must not change from here until the
    // spawn. The null pointer ends the list.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // If the child kept a write end of its own input, closing ours would never show it an end of
    // input, and it would not stop.
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    int rc = posix_spawnp(&m_pid, "python3", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    // Without closing our copy of the write end, read could not report the end of output if the
    // child dies early.
    close(out[1]);
    if (rc != 0) {
        // A failed spawn may leave any value here; -1 makes the destructor skip the wait and the
        // kill.
        m_pid = -1;
        close(in[1]);
        close(out[0]);
        return;
    }
    m_stdin = in[1];

    // The first line is "PORT <n>".
    std::string line;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The line may arrive in pieces, so reading goes on until a newline. Polling in steps of 100
    // ms lets the 10 second limit be noticed while the server is silent.
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[64];
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (line.compare(0, 5, "PORT ") == 0)
        m_port = std::atoi(line.c_str() + 5);
}

TestServer::~TestServer()
{
    if (m_stdin >= 0)
        close(m_stdin);  // the server ends when its input closes
    if (m_pid <= 0)
        return;
    // 200 tries 10 ms apart give the server about 2 seconds to end by itself. waitpid returns 0
    // while it runs and its pid once it has been reaped.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    // Waits without a limit, which is short after SIGKILL, so that no zombie process is left.
    waitpid(m_pid, nullptr, 0);
}

std::string TestServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

int UnusedPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port asks the system to choose a free one, which getsockname then reads back. If
    // either call fails, the function returns 0.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(s);
    return port;
}

}  // namespace velmora::test
