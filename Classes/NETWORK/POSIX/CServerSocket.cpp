// The debug server's listening socket on POSIX sockets: non-blocking, polled, loopback only.
#include "NETWORK/CServerSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// Work done for one connection in one frame is bounded, so a busy peer cannot stretch a frame.
constexpr int kReadsPerFrame = 16;
constexpr int kAcceptsPerFrame = 64;
// With kReadsPerFrame at 16, one connection hands over at most 16 * 4096 = 65536 bytes in a frame.
constexpr size_t kReadSize = 4096;

void NoDelay(int socket)
{
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The user owning the other end of a loopback connection: the kernel's table of TCP sockets
// lists that end too, with our peer as its local address and our end as its remote one. -1
// when it is not there.
long PeerUser(const sockaddr_in& peer, const sockaddr_in& self)
{
    std::FILE* table = std::fopen("/proc/net/tcp", "r");
    if (!table)
        return -1;
    long user = -1;
    char line[512];
    std::fgets(line, sizeof line, table);  // the column names
    while (user < 0 && std::fgets(line, sizeof line, table)) {
        unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
        long uid = -1;
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %ld", &localAddress, &localPort,
                        &remoteAddress, &remotePort, &state, &uid) == 6 &&
            localAddress == peer.sin_addr.s_addr && localPort == ntohs(peer.sin_port) &&
            remoteAddress == self.sin_addr.s_addr && remotePort == ntohs(self.sin_port))
            user = uid;
    }
    std::fclose(table);
    return user;
}

// Only the user running the engine talks to its servers: on a shared machine another user's
// process could otherwise read and change a game through the debugger.
bool PeerIsAnotherUser(int socket, const sockaddr_in& peer)
{
    sockaddr_in self{};
    socklen_t size = sizeof self;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&self), &size) != 0)
        return true;
    // A peer missing from the table gives -1, which does not match our user id, so an unidentified
    // peer is refused like a foreign one.
    return PeerUser(peer, self) != static_cast<long>(::getuid());
}

}  // namespace

CServerSocket::CServerSocket(CActorFactory& factory, uint16_t port) : m_factory(factory), m_port(port) {}

CServerSocket::~CServerSocket()
{
    for (const auto& connection : m_connections)
        ::close(connection.first);
    if (m_listener >= 0)
        ::close(m_listener);
}

// Every failed step of Listen ends here. errno is copied before close, which may overwrite it, and
// m_listener goes back to -1 so that a later Update tries again once kRetryInterval has passed.
void CServerSocket::Fail(int location)
{
    m_errorCode = location;
    m_systemError = errno;
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
    m_boundPort = 0;
    m_nextAttempt = Clock::now() + kRetryInterval;
}

bool CServerSocket::Listen()
{
    // Between attempts this fails without touching the error fields, so they keep telling why the
    // last attempt failed.
    if (m_attempted && Clock::now() < m_nextAttempt)
        return true;
    m_attempted = true;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0) {
        Fail(kSocket);
        return true;
    }
    // Without this, bind can fail after a restart while old connections on the port are still in
    // TIME_WAIT.
    int on = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    NoDelay(m_listener);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never any other address
    address.sin_port = htons(m_port);
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Fail(kBind);
        return true;
    }
    if (::listen(m_listener, 128) != 0) {
        Fail(kListen);
        return true;
    }
    // Reads back the port really bound: when m_port is 0 the system picks one.
    socklen_t size = sizeof address;
    if (::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        m_boundPort = ntohs(address.sin_port);
    m_errorCode = m_systemError = 0;
    return false;
}

bool CServerSocket::Update()
{
    if (m_listener < 0 && Listen())
        return true;

    // Slot 0 is the listener and the connections follow from slot 1; the loop below and the final
    // accept rely on that order.
    std::vector<pollfd> polled;
    polled.reserve(m_connections.size() + 1);
    polled.push_back({m_listener, POLLIN, 0});
    for (const auto& [socket, connection] : m_connections) {
        const size_t queued = connection.actor->GetQueuedBytes();
        // A connection with kMaxQueuedBytes or more waiting is not read until its peer takes some
        // replies. POLLOUT is asked for only with bytes queued, since an idle socket is nearly
        // always writable.
        short events = 0;
        if (queued < kMaxQueuedBytes)
            events |= POLLIN;
        if (queued > 0)
            events |= POLLOUT;
        polled.push_back({socket, events, 0});
    }
    if (::poll(polled.data(), polled.size(), 0) < 0) {
        // A signal interrupted the poll: nothing is lost, the next frame polls again.
        if (errno == EINTR)
            return false;
        m_errorCode = kPoll;
        m_systemError = errno;
        return true;
    }

    const Clock::time_point now = Clock::now();
    for (size_t i = 1; i < polled.size(); ++i) {
        const pollfd& entry = polled[i];
        // The lookup cannot miss: a pass erases only its own entry, and new connections are
        // accepted after the loop, so a reused descriptor cannot meet the stale events of a closed
        // one.
        auto found = m_connections.find(entry.fd);
        Connection& connection = found->second;
        const CActor& actor = *connection.actor;
        bool close = false;
        if (entry.revents & (POLLIN | POLLHUP | POLLERR))
            close = Receive(entry.fd, connection);
        if (!close && (entry.revents & POLLOUT))
            close = Transmit(entry.fd, connection);
        // A finished actor's connection stays open until its last queued bytes are sent.
        if (!close && actor.IsFinished() && actor.GetQueuedBytes() == 0)
            close = true;
        // Receive or Transmit may have set lastActivity later than `now`; the difference is then
        // negative and the connection stays.
        if (!close && now - connection.lastActivity >= m_idleTimeout)
            close = true;
        if (close) {
            ::close(entry.fd);
            m_connections.erase(found);
        }
    }
    if (polled[0].revents & POLLIN)
        Accept();
    return false;
}

void CServerSocket::Accept()
{
    for (int n = 0; n < kAcceptsPerFrame; ++n) {
        sockaddr_in peer{};
        socklen_t size = sizeof peer;
        int socket = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            // An empty queue, a signal or a peer that gave up ends this frame's accepting quietly.
            // Other errors are recorded, but Update still succeeds and the open connections carry
            // on.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
                m_errorCode = kAccept;
                m_systemError = errno;
            }
            return;
        }
        if (PeerIsAnotherUser(socket, peer)) {
            ::close(socket);
            ++m_refusedPeers;
            continue;
        }
        if (m_connections.size() >= kMaxConnections && !MakeRoom()) {
            ::close(socket);  // the peer sees the connection end at once
            continue;
        }
        NoDelay(socket);
        char text[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        std::string name = std::string(text) + ":" + std::to_string(ntohs(peer.sin_port));
        m_connections[socket] = Connection{m_factory.Create(m_nextId++, name), Clock::now()};
    }
}

// Drops the connection that has been quiet longest, if it has been quiet long enough, and returns
// true when a place was freed. The shorter of the two limits applies, so a small m_idleTimeout
// also shortens the wait here.
bool CServerSocket::MakeRoom()
{
    auto oldest = m_connections.end();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (oldest == m_connections.end() || it->second.lastActivity < oldest->second.lastActivity)
            oldest = it;
    }
    if (oldest == m_connections.end() ||
        Clock::now() - oldest->second.lastActivity < std::min<std::chrono::milliseconds>(kIdleToMakeRoom, m_idleTimeout))
        return false;
    ::close(oldest->first);
    m_connections.erase(oldest);
    return true;
}

// True tells Update to close the connection: the peer closed, the socket failed or the actor ended
// it. The queue is measured again before each read, as handling the data may have added replies.
bool CServerSocket::Receive(int socket, Connection& connection)
{
    CActor& actor = *connection.actor;
    char buffer[kReadSize];
    for (int n = 0; n < kReadsPerFrame && actor.GetQueuedBytes() < kMaxQueuedBytes; ++n) {
        ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got == 0)
            return true;  // the peer closed
        if (got < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        connection.lastActivity = Clock::now();
        if (actor.OnData(buffer, static_cast<size_t>(got)))
            return true;
        // A read that did not fill the buffer has most likely emptied the socket; anything
        // arriving later shows up in the next poll.
        if (static_cast<size_t>(got) < sizeof buffer)
            break;
    }
    return false;
}

bool CServerSocket::Transmit(int socket, Connection& connection)
{
    CActor& actor = *connection.actor;
    size_t length = 0;
    while (const char* bytes = actor.Front(length)) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; otherwise SIGPIPE would
        // by default end the whole process.
        ssize_t sent = ::send(socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
            return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
        if (sent > 0)
            connection.lastActivity = Clock::now();
        // The actor is told how much really went out, so after a partial send the rest stays
        // queued and the next Update asks for POLLOUT again.
        actor.Sent(static_cast<size_t>(sent));
        if (static_cast<size_t>(sent) < length)
            break;
    }
    return false;
}

}  // namespace velmora
