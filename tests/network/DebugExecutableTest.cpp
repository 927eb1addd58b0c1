// debug mode=2 and mode=3 through the engine executable: the channel with velmora-debug and
// with an in-test tool, the echo server with a loopback client.
#include "network/TestServer.h"
#include "support/TestSupport.h"

#include "NETWORK/CProcessCommunication.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace velmora::test {
namespace {

std::string UniqueName(const char* what)
{
    // The test passes the same name to the game with -debugchannel, which is how the two processes
    // meet.
    return std::string("velmora_test_") + what + "_" + std::to_string(::getpid());
}

// GoogleTest builds a new fixture for each test, so every game starts with an empty folder and an
// empty save directory.
class DebugExecutableTest : public ::testing::Test {
protected:
    // Runs a UTF-8 game whose main.iet is `main` in real time (at most 1200 frames).
    ProcessResult Play(const std::string& main, const std::vector<std::string>& extra)
    {
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("main.iet", main);
        std::vector<std::string> args{game.Path(), "-frames", "1200", "-savedir", work / "save"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-headless");
        // Blocks until the game has ended. A test that must act while the game runs therefore puts
        // one of the two on another thread.
        return RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
    }

    TempDir game, work;
};

// Plays the debug tool: it creates the 1024-byte block the game writes into. It leaves `length`
// alone, so each message is answered in full.
class CCollector final : public CProcessCommunication {
public:
    explicit CCollector(const std::string& name) : CProcessCommunication(name, 1024) {}
    std::vector<std::string> messages;

protected:
    // Called from within Update, thus on the thread that later reads `messages`; no lock is
    // needed.
    void OnRequest(char* bytes, uint32_t& length, uint32_t) override { messages.emplace_back(bytes, length); }
};

// The game waits until the tool is surely connected (the channel is opened again once a
// second), logs, and waits for the last frame's text to be taken.
const char kLoggingGame[] =
    "[debug mode=2]\n[wait time=1500]\n[debugprint data=first]\n[debugprint data=second]\n"
    "[wait time=500]\n[exit]\n";

TEST_F(DebugExecutableTest, AFramesLogTextArrivesAsOneMessageWithItsNul)
{
    const std::string name = UniqueName("engine");
    CCollector tool(name);
    ASSERT_TRUE(tool.IsValid());
    // Only `done` is shared while both threads run. `run` is written by the engine thread and read
    // after join.
    std::atomic<bool> done{false};
    ProcessResult run;
    std::thread engine([&] {
        run = Play(kLoggingGame, {"-debugchannel", name});
        done = true;
    });
    // The game can send its next message only after the last one was answered, so the tool has to
    // be updated for as long as the game runs.
    while (!done) {
        tool.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string joined;
    for (const std::string& message : tool.messages) {
        ASSERT_FALSE(message.empty());
        EXPECT_EQ(message.back(), '\0');
        // The first NUL being the last byte means there is exactly one.
        EXPECT_EQ(message.find('\0'), message.size() - 1);
        joined += message.substr(0, message.size() - 1);
    }
    // The trace of both tags and their output, in order, in one frame's message.
    const std::string expected = "main.iet(3): debugprint data=\"first\"\nmain.iet(3): debugprint first\n"
                                 "main.iet(4): debugprint data=\"second\"\nmain.iet(4): debugprint second\n";
    // The text has to lie within a single message. A search in `joined` would also succeed if the
    // frame had been split over two, so that string serves just as the failure text.
    bool inOne = false;
    for (const std::string& message : tool.messages)
        inOne = inOne || message.find(expected) != std::string::npos;
    EXPECT_TRUE(inOne) << joined;
}

TEST_F(DebugExecutableTest, AFrameLargerThanTheBlockGoesInPiecesCutAtLineEnds)
{
    const std::string name = UniqueName("pieces");
    CCollector tool(name);  // a 1024-byte block
    ASSERT_TRUE(tool.IsValid());
    // With level=0 the log carries the output of debugprint but no trace of the tags, so
    // `expected` has one line per tag.
    std::string main = "[debug mode=2 level=0]\n[wait time=1500]\n";
    std::string expected;
    for (int i = 0; i < 100; ++i) {
        main += "[debugprint data=line" + std::to_string(i) + "]\n";
        // Two lines come before the first debugprint, so tag i stands on line i + 3: "main.iet(3):
        // debugprint line0".
        expected += "main.iet(" + std::to_string(i + 3) + "): debugprint line" + std::to_string(i) + "\n";
    }
    // The pieces go out one at a time, each after the answer to the one before; the wait keeps the
    // game alive until the last is taken.
    main += "[wait time=1500]\n[exit]\n";
    std::atomic<bool> done{false};
    ProcessResult run;
    std::thread engine([&] {
        run = Play(main, {"-debugchannel", name});
        done = true;
    });
    while (!done) {
        tool.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The hundred lines make 3186 bytes, and a message holds at most 1019 of them beside its NUL,
    // so at least four are needed.
    ASSERT_GT(tool.messages.size(), 2u);
    std::string joined;
    for (const std::string& message : tool.messages) {
        // 1024 bytes of block less the four of the length.
        EXPECT_LE(message.size(), 1020u);
        ASSERT_EQ(message.back(), '\0');
        EXPECT_EQ(message[message.size() - 2], '\n');  // whole lines only
        joined += message.substr(0, message.size() - 1);
    }
    // Strict equality: a piece lost, repeated or out of order fails, and so does any other log
    // line.
    EXPECT_EQ(joined, expected);
}

TEST_F(DebugExecutableTest, TheDebugToolPrintsARunningGamesTrace)
{
    const std::string name = UniqueName("tool");
    ProcessResult tool;
    std::thread watcher([&] {
        // Five seconds cover the head start below and the game's own two seconds of waiting, with
        // room for its start-up.
        tool = RunProcess(std::string(VELMORA_BUILD_DIR) + "/velmora-debug", {"--name", name, "--seconds", "5"});
    });
    // Gives the tool time to create the channel before the game looks for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ProcessResult run = Play(kLoggingGame, {"-debugchannel", name});
    watcher.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(tool.exitCode, 0) << tool.err;
    EXPECT_NE(tool.out.find("main.iet(3): debugprint data=\"first\"\n"), std::string::npos) << tool.out;
    EXPECT_NE(tool.out.find("main.iet(4): debugprint second\n"), std::string::npos) << tool.out;
    // The NUL that ends each message belongs to the channel and must not reach the tool's output.
    EXPECT_EQ(tool.out.find('\0'), std::string::npos);
}

TEST_F(DebugExecutableTest, WithoutAToolTheGamePlaysToItsEnd)
{
    // A hundred frames of log text with nobody to take it.
    ProcessResult run = Play("[debug mode=2]\n*top\n[debugprint data=line]\n[var name=f.n data=$f.n+1]\n[wait time=1]\n"
                             "[if estimate=\"f.n < 100\"]\n[jump label=top]\n[/if]\n[exit]\n",
                             {"-debugchannel", UniqueName("nobody"), "-log", "1", "-vars", work / "vars.txt"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The loop jumps back while f.n is below 100, so 100 means the script ran to its end and was
    // not cut off by the frame limit.
    EXPECT_EQ(ReadVarsFile(work / "vars.txt")["f.n"], "100");
}

// Connects to 127.0.0.1:port, sends `text` and reads until as many bytes came back; empty on
// failure or after `seconds`.
std::string Echo(int port, const std::string& text, double seconds)
{
    std::string answer;
    // The game may not be listening yet, so a refused connection is tried again after 50 ms, with
    // a new socket each time.
    PollFor([&] {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        // One second at most for each recv, so a server that accepts and stays silent cannot hang
        // the test.
        timeval limit{1, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return false;
        }
        ::send(s, text.data(), text.size(), MSG_NOSIGNAL);
        char buffer[256];
        ssize_t n;
        // TCP may deliver the echo in several parts. A closed connection (0) or a timeout (-1)
        // ends the loop early.
        while (answer.size() < text.size() && (n = ::recv(s, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<size_t>(n));
        ::close(s);
        // Once connected there is no second try; whatever came back is left for the caller to
        // compare.
        return true;
    }, seconds);
    return answer;
}

TEST_F(DebugExecutableTest, TheDebugServerEchoesOverLoopback)
{
    // Chosen beforehand because the game and the client must both be told the number.
    const int port = UnusedPort();
    std::string answer;
    // Started before the game, since Play returns only after it has ended; Echo keeps trying until
    // the server is up. The exchange has to fit into the script's four-second wait.
    std::thread client([&] { answer = Echo(port, "ping from the test", 8.0); });
    ProcessResult run = Play("[debug mode=3]\n[wait time=4000]\n[exit]\n", {"-debugport", std::to_string(port)});
    client.join();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(answer, "ping from the test");
}

}  // namespace
}  // namespace velmora::test
