// A one-slot message channel between two processes of the same user: a named shared block
// and two named signals.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace velmora {

// The server creates the channel and answers; the client opens it, sends a message and
// looks for the answer once a frame without waiting. For a channel name N the objects are
// N_map (the block), N_server (signalled: a request is in the block) and N_client
// (signalled: the reply is in the block). Block layout:
//
//   offset  size  field
//   0       4     message length L, unsigned 32-bit little-endian
//   4       L     message bytes
//
// Every L read from the block is checked against the block's size; a message that does not
// fit is refused. Objects are created for this user only (mode 0600); a server removes what
// a crashed server left under its names before creating its own, exclusively, and removes its
// objects when it ends. The client learns the block's size from the block itself, queues what
// it sends while an answer is due (capped: the oldest are dropped and counted), and opens the
// channel again when it could not (no server yet) or when the server was replaced (a restart)
// at most once a second.
class CProcessCommunication {
public:
    static constexpr size_t kMaxQueued = 256;               // messages waiting to be sent
    static constexpr size_t kMaxQueuedBytes = 8u << 20;     // and their bytes
    static constexpr uint32_t kMaxBlockSize = 64u << 20;    // a client refuses a larger block
    static constexpr std::chrono::milliseconds kRetryInterval{1000};

    // `size` > 0: creates the channel as its server with a block of `size` bytes (at least
    // 8); 0: opens it as a client.
    CProcessCommunication(const std::string& name, uint32_t size);
    virtual ~CProcessCommunication();
    CProcessCommunication(const CProcessCommunication&) = delete;
    CProcessCommunication& operator=(const CProcessCommunication&) = delete;

    bool IsValid() const;
    bool IsServer() const { return m_size != 0; }
    // The block's size; 0 while the channel is not open.
    uint32_t GetBlockSize() const;
    // Whether a sent message still waits for its answer (client).
    bool IsWaiting() const { return m_waiting; }
    size_t GetQueuedCount() const { return m_queue.size(); }
    // Messages dropped from the full queue since the last call.
    size_t TakeDropped();

    // Client: writes the message into the block and signals the server, or queues it while an
    // answer is due. Returns true on failure: not open, a server, or too large for the block.
    bool Send(const void* bytes, size_t length);
    // Once a frame. Client: takes an answer that arrived, then sends the oldest queued
    // message. Server: answers a request that arrived. Returns true when the channel is not
    // open.
    bool Update();

protected:
    // Server: a request of `length` bytes; may rewrite the bytes and the length in place, up
    // to `capacity`.
    virtual void OnRequest(char* bytes, uint32_t& length, uint32_t capacity) {}
    // Client: the answer to the last message.
    virtual void OnReply(const char* bytes, uint32_t length) {}

private:
    struct CHandles;  // the platform's objects

    bool Open();
    void Close();
    // Client: the server was replaced under the same name (compared by object identity).
    bool ServerReplaced() const;
    bool WriteMessage(const void* bytes, size_t length);

    const std::string m_name;
    const uint32_t m_size;
    std::unique_ptr<CHandles> m_handles;
    bool m_waiting = false;
    std::deque<std::string> m_queue;
    size_t m_queuedBytes = 0;
    size_t m_dropped = 0;
    std::chrono::steady_clock::time_point m_waitStart{};
    std::chrono::steady_clock::time_point m_lastAttempt{};
};

}  // namespace velmora
