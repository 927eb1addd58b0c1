// The debug channel between two ends in one process, and the debug server against loopback clients.
#include "network/TestServer.h"

#include "NETWORK/CProcessCommunication.h"
#include "NETWORK/CServerSocket.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {
namespace {

// A channel name of this test process only.
std::string UniqueName(const char* what)
{
    // The process id keeps two runs on one machine apart, and `what` keeps the tests inside one
    // run apart.
    return std::string("velmora_test_") + what + "_" + std::to_string(::getpid());
}

// Keeps each request and leaves its bytes in the block, so the answer is the request itself, cut
// to `shortenTo` bytes when that is shorter. The default SIZE_MAX is never below a 32-bit length,
// so nothing is cut.
class CRecordingServer final : public CProcessCommunication {
public:
    CRecordingServer(const std::string& name, uint32_t size, size_t shortenTo = SIZE_MAX)
        : CProcessCommunication(name, size), m_shortenTo(shortenTo)
    {
    }
    std::vector<std::string> requests;

protected:
    // `length` goes in as the request's size and comes out as the reply's.
    void OnRequest(char* bytes, uint32_t& length, uint32_t) override
    {
        // Recorded before `length` changes; the other way round the test would see the cut text.
        // With a limit of 3, "first" is recorded whole and "fir" goes back.
        requests.emplace_back(bytes, length);
        if (m_shortenTo < length)
            length = static_cast<uint32_t>(m_shortenTo);
    }

private:
    size_t m_shortenTo;
};

// Passes size 0 because the client opens a channel that a server has made and takes the block size
// from there. Without a server it is not valid.
class CRecordingClient final : public CProcessCommunication {
public:
    explicit CRecordingClient(const std::string& name) : CProcessCommunication(name, 0) {}
    std::vector<std::string> replies;

protected:
    // An empty reply is recorded too, as "", which the length test relies on.
    void OnReply(const char* bytes, uint32_t length) override { replies.emplace_back(bytes, length); }
};

// Returns what Send returns, where true means failure: false covers both a message written to the
// block and one put in the queue.
bool SendText(CProcessCommunication& channel, const std::string& text)
{
    return channel.Send(text.data(), text.size());
}

// Writes a length straight into the channel's block, as a broken or hostile peer would.
void PokeLength(const std::string& name, uint32_t length)
{
    // Opens the block by name, independently of both ends, and touches no semaphore, so neither
    // end is signalled. The asserts leave this helper only; the calling test goes on.
    int fd = ::shm_open(("/" + name + "_map").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // Four bytes cover the length field alone. MAP_SHARED makes the write visible to the server
    // and the client, which have their own mappings.
    void* block = ::mmap(nullptr, 4, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memcpy(block, &length, 4);  // little-endian machine
    ::munmap(block, 4);
    ::close(fd);
}

TEST(ProcessCommunicationTest, TwoSendsInOneFrameArriveInOrderAndAShortenedReplyIsSeen)
{
    const std::string name = UniqueName("order");
    // The limit of 3 makes the reply differ from the request, so the test can tell that the client
    // reads the new length and not the one it wrote.
    CRecordingServer server(name, 4096, 3);
    ASSERT_TRUE(server.IsValid());
    CRecordingClient client(name);
    ASSERT_TRUE(client.IsValid());
    // The client was constructed with size 0, so 4096 can only have come from the channel.
    EXPECT_EQ(client.GetBlockSize(), 4096u);

    EXPECT_FALSE(SendText(client, "first"));
    EXPECT_FALSE(SendText(client, "second"));
    EXPECT_EQ(client.GetQueuedCount(), 1u);  // the block holds one message at a time
    server.Update();
    ASSERT_EQ(server.requests, std::vector<std::string>{"first"});
    server.Update();  // nothing new until the client has taken the answer
    EXPECT_EQ(server.requests.size(), 1u);

    // One client Update does both steps: it takes the answer, which frees the block, and then
    // writes "second" there. That is why the next server Update already finds a request.
    client.Update();  // the answer, then the queued message
    ASSERT_EQ(client.replies, std::vector<std::string>{"fir"});
    server.Update();
    EXPECT_EQ(server.requests, (std::vector<std::string>{"first", "second"}));
    client.Update();
    EXPECT_EQ(client.replies, (std::vector<std::string>{"fir", "sec"}));
    // With the second answer taken and the queue empty, no request is outstanding.
    EXPECT_FALSE(client.IsWaiting());
}

TEST(ProcessCommunicationTest, LengthsThatDoNotFitTheBlockAreRefused)
{
    // A 64-byte block leaves 60 bytes for text after the 4-byte length; the cases below sit on
    // both sides of that limit.
    const std::string name = UniqueName("length");
    CRecordingServer server(name, 64);
    CRecordingClient client(name);
    ASSERT_TRUE(client.IsValid());
    EXPECT_TRUE(SendText(client, std::string(61, 'x')));  // 61 + 4 > 64
    // 60 + 4 = 64 fills the block exactly and is the longest message accepted.
    EXPECT_FALSE(SendText(client, std::string(60, 'x')));
    // This round trip empties the block, so the next "ok" is written straight to it rather than
    // queued, and PokeLength then alters that message's length.
    server.Update();
    client.Update();

    // A request whose length runs past the block: the server reads nothing of it.
    EXPECT_FALSE(SendText(client, "ok"));
    // As a signed number this length would be -16 and pass a "not above 60" check, so the
    // comparison has to be unsigned.
    PokeLength(name, 0xFFFFFFF0u);
    server.Update();
    // The one request is still the 60-byte message from before.
    EXPECT_EQ(server.requests.size(), 1u);
    client.Update();
    // The refused request is still answered, with length 0. Without an answer the client would go
    // on waiting and its queue would stand still.
    EXPECT_EQ(client.replies.back(), "");

    // A reply whose length runs past the block: the client reads nothing of it.
    EXPECT_FALSE(SendText(client, "ok"));
    server.Update();
    // Poked between the server's answer and the client's read. 61 is one byte more than fits after
    // the length field.
    PokeLength(name, 61);
    const size_t replies = client.replies.size();
    client.Update();
    EXPECT_EQ(client.replies.size(), replies);
    // The bad reply never reaches OnReply, yet it ends the wait, so the channel stays usable.
    EXPECT_FALSE(client.IsWaiting());
}

TEST(ProcessCommunicationTest, ObjectsAreThisUsersOnlyAndRemovedWithTheServer)
{
    const std::string name = UniqueName("mode");
    {
        // The inner scope destroys the server before the second group of checks, which look for
        // the same names again.
        CRecordingServer server(name, 4096);
        struct stat info{};
        // On Linux a shared memory object appears as a file under /dev/shm, and a named semaphore
        // as one with the prefix "sem.", so stat can read their modes.
        ASSERT_EQ(::stat(("/dev/shm/" + name + "_map").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(("/dev/shm/sem." + name + "_server").c_str(), &info), 0);
        // The mask 0077 picks the group and other bits; none may be set, while the owner's bits
        // are left open here.
        EXPECT_EQ(info.st_mode & 0077, 0u);
    }
    struct stat info{};
    EXPECT_NE(::stat(("/dev/shm/" + name + "_map").c_str(), &info), 0);
    EXPECT_NE(::stat(("/dev/shm/sem." + name + "_server").c_str(), &info), 0);
    EXPECT_NE(::stat(("/dev/shm/sem." + name + "_client").c_str(), &info), 0);
}

TEST(ProcessCommunicationTest, ARestartedServerStartsCleanAndTheClientFindsIt)
{
    const std::string name = UniqueName("restart");
    // What a killed server leaves: its block and a request signal nobody took.
    int fd = ::shm_open(("/" + name + "_map").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // The old block is 256 bytes and the new server asks for 4096, so taking over the leftover
    // would also give the wrong size.
    ASSERT_EQ(::ftruncate(fd, 256), 0);
    ::close(fd);
    // The value 3 stands for three requests never taken. A server that reused this semaphore would
    // see them as new messages.
    sem_t* stale = ::sem_open(("/" + name + "_server").c_str(), O_CREAT, 0600, 3);
    ASSERT_NE(stale, SEM_FAILED);
    ::sem_close(stale);
    // The third object of the set; its value 0 means no answer is pending.
    stale = ::sem_open(("/" + name + "_client").c_str(), O_CREAT, 0600, 0);
    ::sem_close(stale);

    CRecordingClient client(name);  // a game that opened the dead channel
    ASSERT_TRUE(client.IsValid());
    // This text lands in the old block, which no server reads. With no answer to it, the next
    // message has to wait in the client's queue.
    EXPECT_FALSE(SendText(client, "into the dead block"));
    EXPECT_FALSE(SendText(client, "after the restart"));

    CRecordingServer server(name, 4096);
    ASSERT_TRUE(server.IsValid());
    server.Update();
    EXPECT_TRUE(server.requests.empty());  // no leftover signal, no leftover text
    // Both ends run on this thread, so the loop has to update both. The client does not notice the
    // new server at once, hence the polling for up to five seconds.
    EXPECT_TRUE(PollFor([&] {
        client.Update();
        server.Update();
        return !server.requests.empty();
    }, 5.0));
    // The queued message survives the move to the new channel; the one written to the dead block
    // is lost and is not sent again.
    EXPECT_EQ(server.requests, std::vector<std::string>{"after the restart"});
}

TEST(ProcessCommunicationTest, WithoutAServerNothingIsKeptAndALaggingServerCostsBoundedMemory)
{
    // With no server, Send and Update report failure by returning true, and the queue stays empty,
    // so a game without a listener collects no text.
    CRecordingClient lonely(UniqueName("none"));
    EXPECT_FALSE(lonely.IsValid());
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(SendText(lonely, "line"));
        EXPECT_TRUE(lonely.Update());
    }
    EXPECT_EQ(lonely.GetQueuedCount(), 0u);

    const std::string name = UniqueName("lag");
    CRecordingServer server(name, 4096);  // never updated: never answers
    CRecordingClient client(name);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(SendText(client, "line " + std::to_string(i)));
        client.Update();
    }
    EXPECT_EQ(client.GetQueuedCount(), CProcessCommunication::kMaxQueued);
    // 1000 sent, less the one in the block and those still queued, is the number dropped.
    EXPECT_EQ(client.TakeDropped(), 1000u - 1 - CProcessCommunication::kMaxQueued);
    // The oldest went: the server sees the first message, then the newest ones.
    server.Update();
    client.Update();
    server.Update();
    EXPECT_EQ(server.requests[0], "line 0");
    EXPECT_EQ(server.requests[1], "line " + std::to_string(1000 - CProcessCommunication::kMaxQueued));
}

// A client socket connected to the server on loopback, non-blocking.
int Connect(uint16_t port)
{
    // Non-blocking, because the thread that connects also runs the server's Update. The result of
    // connect is not looked at; a send or recv that fails shows the state later. The caller closes
    // the socket.
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    return s;
}

// Addresses listening on `port`, from the kernel's socket tables (hexadecimal local addresses).
std::vector<std::string> ListeningAddresses(uint16_t port)
{
    std::vector<std::string> found;
    char portHex[8];
    // Four upper-case digits with leading zeros, the way the kernel prints ports: 80 becomes
    // "0050" and 8080 becomes "1F90".
    std::snprintf(portHex, sizeof portHex, "%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        // The first line of each table is its column heading.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            const size_t colon = local.rfind(':');
            // "0A" is the kernel's code for a listening socket; without this test, connections on
            // the same port would be listed as well.
            if (state == "0A" && local.substr(colon + 1) == portHex)
                found.push_back(local.substr(0, colon));
        }
    }
    return found;
}

TEST(ServerSocketTest, EchoesSeventyClientsAndListensOnLoopbackOnly)
{
    CActorFactory factory;
    // Port 0 lets the system pick a free port. The first Update starts the listening, so GetPort
    // is asked after it; Update returns false on success.
    CServerSocket server(factory, 0);
    ASSERT_FALSE(server.Update());
    ASSERT_TRUE(server.IsListening());
    ASSERT_NE(server.GetPort(), 0);
    EXPECT_EQ(ListeningAddresses(server.GetPort()), std::vector<std::string>{"0100007F"});

    constexpr int kClients = 70;
    std::vector<int> clients;
    std::vector<std::string> received(kClients);
    for (int i = 0; i < kClients; ++i)
        clients.push_back(Connect(server.GetPort()));
    std::vector<bool> sent(kClients, false);
    // One thread plays the server and all clients, so no step may block; what cannot be done yet
    // is tried again next round.
    const bool done = PollFor([&] {
        server.Update();
        bool all = true;
        for (int i = 0; i < kClients; ++i) {
            // Each client sends a different text, so an echo that goes to the wrong connection is
            // noticed.
            const std::string message = "hello " + std::to_string(i);
            // A send that fails, for instance because the connection is not ready, leaves the flag
            // false and is repeated. MSG_NOSIGNAL turns a closed peer into an error instead of a
            // fatal signal.
            if (!sent[i])
                sent[i] = ::send(clients[i], message.data(), message.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(message.size());
            char buffer[64];
            ssize_t n = ::recv(clients[i], buffer, sizeof buffer, 0);
            if (n > 0)
                received[i].append(buffer, static_cast<size_t>(n));
            // Compares the whole collected text, since TCP may deliver an echo in pieces.
            all = all && received[i] == message;
        }
        return all;
    }, 10.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(server.GetConnectionCount(), static_cast<size_t>(kClients));
    for (int s : clients)
        ::close(s);
    // The server learns of the closed clients in Update, so the count falls to 0 only while it is
    // being run.
    EXPECT_TRUE(PollFor([&] {
        server.Update();
        return server.GetConnectionCount() == 0;
    }, 5.0));
}

TEST(ServerSocketTest, AClientThatNeverReadsHoldsUpNobody)
{
    CActorFactory factory;
    CServerSocket server(factory, 0);
    ASSERT_FALSE(server.Update());
    int greedy = Connect(server.GetPort());
    int polite = Connect(server.GetPort());
    // The greedy client sends far more than the server keeps for it, and reads nothing.
    const std::string chunk(65536, 'g');
    size_t pushed = 0;
    std::string echo;
    bool pinged = false;
    const bool served = PollFor([&] {
        // Once the buffers are full this returns -1 at once, and the loop goes on to serve the
        // polite client.
        ssize_t n = ::send(greedy, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            pushed += static_cast<size_t>(n);
        server.Update();
        // The ping waits until more than four times the queue limit has been pushed, so the server
        // handles it while already under load.
        if (pushed > 4 * CServerSocket::kMaxQueuedBytes && !pinged)
            pinged = ::send(polite, "ping", 4, MSG_NOSIGNAL) == 4;
        char buffer[16];
        n = ::recv(polite, buffer, sizeof buffer, 0);
        if (n > 0)
            echo.append(buffer, static_cast<size_t>(n));
        return echo == "ping";
    }, 20.0);
    // `pushed` in the message tells whether a failure came before or after the load was reached.
    EXPECT_TRUE(served) << pushed;
    // The greedy one is still connected, its queue bounded.
    EXPECT_EQ(server.GetConnectionCount(), 2u);
    ::close(greedy);
    ::close(polite);
}

// Reads what has arrived on a non-blocking client: "closed" once the server ended the
// connection, else the bytes (possibly none).
std::string ReadSome(int client)
{
    // One call reads at most 256 bytes, so callers add up the pieces. A reset counts as closed,
    // just as an orderly end does; only "nothing there yet" gives an empty string.
    char buffer[256];
    ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        return "closed";
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

TEST(ServerSocketTest, AnIdleConnectionIsClosedAndABusyOneKept)
{
    CActorFactory factory;
    CServerSocket server(factory, 0);
    // 300 ms lies well above the chatty client's 50 ms gap, and twenty such gaps take over a
    // second, so the silent connection runs out while the loop is still going.
    server.SetIdleTimeout(std::chrono::milliseconds(300));
    ASSERT_FALSE(server.Update());
    int silent = Connect(server.GetPort());
    int chatty = Connect(server.GetPort());
    std::string echo;
    int sent = 0;
    auto lastSend = std::chrono::steady_clock::now();
    // The chatty client sends a byte every 50 ms for 20 rounds; the silent one says nothing.
    bool silentClosed = false;
    PollFor([&] {
        server.Update();
        if (std::chrono::steady_clock::now() - lastSend > std::chrono::milliseconds(50) && sent < 20) {
            // Adds 1 only when the byte was accepted, so `sent` matches the number of echoes to
            // wait for.
            sent += ::send(chatty, "c", 1, MSG_NOSIGNAL) == 1;
            lastSend = std::chrono::steady_clock::now();
        }
        const std::string got = ReadSome(chatty);
        EXPECT_NE(got, "closed");
        echo += got == "closed" ? "" : got;
        silentClosed = silentClosed || ReadSome(silent) == "closed";
        return sent == 20 && echo.size() == 20;
    }, 10.0);
    EXPECT_TRUE(silentClosed);
    EXPECT_EQ(echo, std::string(20, 'c'));
    EXPECT_EQ(server.GetConnectionCount(), 1u);
    ::close(silent);
    ::close(chatty);
}

// A process of another user is turned away at once; the engine's own user is served. Run as
// root, the test connects from a child that has become the user "nobody".
TEST(ServerSocketTest, AnotherUsersConnectionIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    CActorFactory factory;
    CServerSocket server(factory, 0);
    ASSERT_FALSE(server.Update());
    const uint16_t port = server.GetPort();
    // The child uses blocking calls as the other user while the parent keeps the server running.
    // It leaves through _exit, so the test framework's cleanup does not run twice; codes 2, 3 and
    // 4 tell which step failed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: after setuid the process has no right to change it.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // The receive limit of five seconds keeps the child from hanging if the server neither
        // answers nor closes.
        timeval limit{5, 0};
        ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        if (::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(3);
        ::send(s, "x", 1, MSG_NOSIGNAL);
        char byte;
        // Closed without an echo: 0 (an end) or a reset.
        const ssize_t got = ::recv(s, &byte, 1, 0);
        ::_exit(got <= 0 && (got == 0 || errno == ECONNRESET) ? 0 : 4);
    }
    // If the child never ends, status stays -1, whose low seven bits are not zero, so WIFEXITED is
    // false and the assert fails.
    int status = -1;
    PollFor([&] {
        server.Update();
        return ::waitpid(child, &status, WNOHANG) == child;
    }, 10.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.GetRefusedPeerCount(), 1u);
    EXPECT_EQ(server.GetConnectionCount(), 0u);
    int own = Connect(port);
    std::string echo;
    PollFor([&] {
        server.Update();
        // `echo` serves as a flag here: once "y" has gone out it holds "sent", and the byte is not
        // sent again.
        if (echo.empty() && ::send(own, "y", 1, MSG_NOSIGNAL) == 1)
            echo = "sent";
        return ReadSome(own) == "y";
    }, 10.0);
    EXPECT_EQ(server.GetConnectionCount(), 1u);
    ::close(own);
}

TEST(ServerSocketTest, ATableFullOfIdleConnectionsStillServesANewClient)
{
    CActorFactory factory;
    CServerSocket server(factory, 0);
    ASSERT_FALSE(server.Update());
    std::vector<int> idle;
    for (size_t i = 0; i < CServerSocket::kMaxConnections; ++i)
        idle.push_back(Connect(server.GetPort()));
    // Connections enter the table during Update, so the test waits until it is full before the
    // newcomer tries.
    ASSERT_TRUE(PollFor([&] {
        server.Update();
        return server.GetConnectionCount() == CServerSocket::kMaxConnections;
    }, 10.0));

    // While the table's connections are fresh, a newcomer is turned away...
    int early = Connect(server.GetPort());
    EXPECT_TRUE(PollFor([&] {
        server.Update();
        return ReadSome(early) == "closed";
    }, 5.0));
    ::close(early);

    // ...once they have sat idle, it takes the place of the one idle the longest.
    std::this_thread::sleep_for(CServerSocket::kIdleToMakeRoom + std::chrono::milliseconds(100));
    int late = Connect(server.GetPort());
    bool pinged = false;
    std::string echo;
    EXPECT_TRUE(PollFor([&] {
        server.Update();
        if (!pinged)
            pinged = ::send(late, "ping", 4, MSG_NOSIGNAL) == 4;
        const std::string got = ReadSome(late);
        // A refused newcomer ends the loop early; the comparison of `echo` below then reports the
        // failure without waiting ten seconds.
        if (got == "closed")
            return true;
        echo += got;
        return echo == "ping";
    }, 10.0));
    EXPECT_EQ(echo, "ping");
    // One connection went and one came, so the table is exactly full again.
    EXPECT_EQ(server.GetConnectionCount(), CServerSocket::kMaxConnections);
    EXPECT_EQ(ReadSome(idle[0]), "closed");  // the first one connected made the room
    for (int s : idle)
        ::close(s);
    ::close(late);
}

TEST(ServerSocketTest, APortInUseFailsWithoutLeakingADescriptorPerFrame)
{
    CActorFactory factory;
    CServerSocket first(factory, 0);
    ASSERT_FALSE(first.Update());
    CServerSocket second(factory, first.GetPort());
    // Asks the kernel about each number below 4096; F_GETFD fails for one that is not open. The
    // count opens nothing itself, so it does not disturb its own result.
    auto openDescriptors = [] {
        int count = 0;
        for (int fd = 0; fd < 4096; ++fd)
            count += ::fcntl(fd, F_GETFD) != -1;
        return count;
    };
    EXPECT_TRUE(second.Update());
    EXPECT_EQ(second.GetErrorCode(), CServerSocket::kBind);
    // Counted after the first failure, so whatever a first Update sets up once is not taken for a
    // leak. One descriptor lost per Update would add 100.
    const int before = openDescriptors();
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(second.Update());
    EXPECT_EQ(openDescriptors(), before);
    EXPECT_FALSE(second.IsListening());
}

}  // namespace
}  // namespace velmora::test
