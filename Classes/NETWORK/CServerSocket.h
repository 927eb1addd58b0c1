// A polled listening socket on the loopback address whose connections are served by actors.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace velmora {

// One connection's behaviour. Received bytes go to OnData; what it queues is sent as the
// socket takes it. The base class queues every chunk it receives: a plain actor echoes.
class CActor {
public:
    CActor(uint32_t id, std::string peer) : m_id(id), m_peer(std::move(peer)) {}
    virtual ~CActor() = default;

    // Bytes from the peer; true closes the connection.
    virtual bool OnData(const char* bytes, size_t length);
    // True closes the connection once its queued bytes are sent.
    virtual bool IsFinished() const { return false; }

    void Queue(const char* bytes, size_t length);
    size_t GetQueuedBytes() const { return m_queuedBytes; }
    // The oldest unsent bytes; Sent() drops what the socket took.
    const char* Front(size_t& length) const;
    void Sent(size_t length);

    uint32_t GetId() const { return m_id; }
    const std::string& GetPeer() const { return m_peer; }

private:
    uint32_t m_id;
    std::string m_peer;  // dotted address and port
    std::deque<std::string> m_queue;
    size_t m_frontSent = 0;  // bytes of the front chunk already sent
    size_t m_queuedBytes = 0;
};

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    // An actor for a new connection; the base class makes plain (echoing) actors.
    virtual std::unique_ptr<CActor> Create(uint32_t id, const std::string& peer);
};

// Listens on 127.0.0.1 only, never on another address, and is advanced once a frame without
// waiting. A connection made by another user's process is closed as soon as accepted. Failure locations (GetErrorCode; GetSystemError is errno):
//   175 socket creation, 203 bind, 209 listen, 254 poll, 271 accept
// A failed start closes its socket and is tried again no sooner than kRetryInterval later.
// At most kMaxConnections connections are served; a connection whose queue holds
// kMaxQueuedBytes is not read until it drains, so a peer that never reads costs bounded
// memory and never holds up a frame. A connection that moves no byte either way for the idle
// time-out is closed. When the table is full, a newcomer takes the place of the connection
// idle the longest if that one has been idle for kIdleToMakeRoom (or the idle time-out, when
// shorter); otherwise the newcomer is closed as soon as accepted. So connections left open
// and silent never lock out a client, and busy ones are never dropped for a newcomer.
class CServerSocket final {
public:
    enum Location : int { kSocket = 175, kBind = 203, kListen = 209, kPoll = 254, kAccept = 271 };
    static constexpr size_t kMaxConnections = 128;
    static constexpr size_t kMaxQueuedBytes = 1u << 20;
    static constexpr std::chrono::milliseconds kRetryInterval{5000};
    static constexpr std::chrono::milliseconds kDefaultIdleTimeout{60000};
    static constexpr std::chrono::milliseconds kIdleToMakeRoom{1000};

    // `factory` is not owned and outlives the server; port 0 takes a free port.
    CServerSocket(CActorFactory& factory, uint16_t port);
    ~CServerSocket();
    CServerSocket(const CServerSocket&) = delete;
    CServerSocket& operator=(const CServerSocket&) = delete;

    // Starts listening when needed, accepts, reads, writes. Returns true on failure (not
    // listening, or polling failed).
    bool Update();

    void SetIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

    bool IsListening() const { return m_listener >= 0; }
    // The port listened on (the chosen one for port 0); 0 while not listening.
    uint16_t GetPort() const { return m_boundPort; }
    size_t GetConnectionCount() const { return m_connections.size(); }
    // Connections refused because another user's process made them.
    size_t GetRefusedPeerCount() const { return m_refusedPeers; }
    int GetErrorCode() const { return m_errorCode; }
    int GetSystemError() const { return m_systemError; }

private:
    struct Connection {
        std::unique_ptr<CActor> actor;
        std::chrono::steady_clock::time_point lastActivity;  // a byte received or sent
    };

    bool Listen();
    void Accept();
    // Reads what the peer sent; true when the connection must close.
    bool Receive(int socket, Connection& connection);
    bool Transmit(int socket, Connection& connection);
    // Closes the connection idle the longest when it has been idle long enough to give up
    // its place; true when it did.
    bool MakeRoom();
    void Fail(int location);

    CActorFactory& m_factory;
    const uint16_t m_port;
    uint16_t m_boundPort = 0;
    int m_listener = -1;
    int m_errorCode = 0;
    int m_systemError = 0;
    size_t m_refusedPeers = 0;
    uint32_t m_nextId = 0;
    bool m_attempted = false;
    std::chrono::steady_clock::time_point m_nextAttempt{};
    std::chrono::milliseconds m_idleTimeout = kDefaultIdleTimeout;
    std::map<int, Connection> m_connections;  // socket -> its actor
};

}  // namespace velmora
