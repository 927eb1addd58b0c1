// The debug channel on POSIX shared memory and two named semaphores.
#include "NETWORK/CProcessCommunication.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// Channel names become object names of their own: no separator, bounded length.
bool IsChannelName(const std::string& name)
{
    return !name.empty() && name.size() <= 200 && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Low byte first, whatever the machine's own order: 2C 01 00 00 reads as 300.
uint32_t ReadLength(const unsigned char* block)
{
    return static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
           static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
}

void WriteLength(unsigned char* block, uint32_t length)
{
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<unsigned char>(length >> (8 * i));
}

// The block, mapped for one access: its size is read from the object each time, so a block
// that changed size is never touched past its end.
class CMapping {
public:
    explicit CMapping(int fd)
    {
        struct stat info{};
        // The minimum of 8 bytes keeps every later `Size() - 4` from wrapping below zero. On any
        // failure m_bytes stays null, which callers must test before using the mapping.
        if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size < 8 ||
            static_cast<uint64_t>(info.st_size) > CProcessCommunication::kMaxBlockSize)
            return;
        void* address = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (address == MAP_FAILED)
            return;
        m_bytes = static_cast<unsigned char*>(address);
        m_size = static_cast<uint32_t>(info.st_size);
    }
    ~CMapping()
    {
        if (m_bytes)
            ::munmap(m_bytes, m_size);
    }
    // A copy would unmap the same pages twice.
    CMapping(const CMapping&) = delete;
    CMapping& operator=(const CMapping&) = delete;

    unsigned char* Bytes() const { return m_bytes; }
    uint32_t Size() const { return m_size; }
    // The message length in the block when it fits the block; false when it does not.
    bool Length(uint32_t& length) const
    {
        // The other process wrote this number, so it is checked before use: a 16-byte block allows
        // 0 to 12. Needs a successful mapping.
        length = ReadLength(m_bytes);
        return length <= m_size - 4;
    }

private:
    unsigned char* m_bytes = nullptr;
    uint32_t m_size = 0;
};

}  // namespace

// Owns the descriptor and both semaphores. Its destructor closes whatever was opened, so Open can
// return at any point without cleaning up by hand; the names in the system outlive it until
// Unlink.
struct CProcessCommunication::CHandles {
    std::string mapName, serverName, clientName;
    int fd = -1;
    sem_t* server = SEM_FAILED;
    sem_t* client = SEM_FAILED;
    // Device and inode identify the block itself, which its name alone cannot do once another
    // server has recreated it.
    dev_t device = 0;
    ino_t inode = 0;

    bool Valid() const { return fd >= 0 && server != SEM_FAILED && client != SEM_FAILED; }

    ~CHandles()
    {
        if (server != SEM_FAILED)
            ::sem_close(server);
        if (client != SEM_FAILED)
            ::sem_close(client);
        if (fd >= 0)
            ::close(fd);
    }

    // Removes only the names; a side that already has the objects open can go on using them.
    void Unlink() const
    {
        ::shm_unlink(mapName.c_str());
        ::sem_unlink(serverName.c_str());
        ::sem_unlink(clientName.c_str());
    }

    // Whether `mapName` currently names the block this object holds.
    bool StillNamed() const
    {
        int other = ::shm_open(mapName.c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (other < 0)
            return false;
        struct stat info{};
        const bool same = ::fstat(other, &info) == 0 && info.st_dev == device && info.st_ino == inode;
        ::close(other);
        return same;
    }
};

// The size picks the role: 0 joins an existing channel as client, anything else creates one as
// server.
CProcessCommunication::CProcessCommunication(const std::string& name, uint32_t size) : m_name(name), m_size(size)
{
    // The result is dropped here. A client tries again from Update, a server does not; IsValid
    // tells how it went.
    Open();
}

CProcessCommunication::~CProcessCommunication()
{
    Close();
}

// Returns true on failure. The new handles reach m_handles only once everything is open, so a
// failed attempt installs nothing.
bool CProcessCommunication::Open()
{
    m_lastAttempt = Clock::now();
    if (!IsChannelName(m_name) || (m_size != 0 && (m_size < 8 || m_size > kMaxBlockSize)))
        return true;
    auto handles = std::make_unique<CHandles>();
    CHandles& h = *handles;
    h.mapName = "/" + m_name + "_map";
    h.serverName = "/" + m_name + "_server";
    h.clientName = "/" + m_name + "_client";

    if (m_size != 0) {
        // What a crashed server left behind goes first; then only objects of our own.
        h.Unlink();
        // O_EXCL makes the call fail if another process took the name since the Unlink, rather
        // than share its block.
        h.fd = ::shm_open(h.mapName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (h.fd < 0)
            return true;
        // A new object has no bytes; growing it fills it with zeros, so the first length reads as
        // 0.
        if (::ftruncate(h.fd, m_size) != 0) {
            h.Unlink();
            return true;
        }
        // Both semaphores start at 0: no request and no answer is pending.
        h.server = ::sem_open(h.serverName.c_str(), O_CREAT | O_EXCL, 0600, 0);
        h.client = ::sem_open(h.clientName.c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (!h.Valid()) {
            h.Unlink();
            return true;
        }
    } else {
        h.fd = ::shm_open(h.mapName.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (h.fd < 0)
            return true;
        // Only a block of this user, of a size worth mapping.
        struct stat info{};
        if (::fstat(h.fd, &info) != 0 || info.st_uid != ::geteuid() || info.st_size < 8 ||
            static_cast<uint64_t>(info.st_size) > kMaxBlockSize)
            return true;
        // The server creates the block before the semaphores, so a client arriving in between
        // fails here and tries again later.
        h.server = ::sem_open(h.serverName.c_str(), 0);
        h.client = ::sem_open(h.clientName.c_str(), 0);
        if (!h.Valid())
            return true;
        // An answer meant for a client before this one is not ours.
        while (::sem_trywait(h.client) == 0) {
        }
    }
    struct stat info{};
    ::fstat(h.fd, &info);
    h.device = info.st_dev;
    h.inode = info.st_ino;
    m_handles = std::move(handles);
    m_waiting = false;
    return false;
}

void CProcessCommunication::Close()
{
    // Makes a second Close harmless, such as the destructor's after an explicit one.
    if (!m_handles)
        return;
    // A server removes its names, unless a newer server has taken them over.
    if (m_size != 0 && m_handles->StillNamed())
        m_handles->Unlink();
    m_handles.reset();
    m_waiting = false;
}

bool CProcessCommunication::IsValid() const
{
    return m_handles != nullptr;
}

// Asks the object for its present size rather than m_size, which is 0 in a client. 0 means no
// usable channel.
uint32_t CProcessCommunication::GetBlockSize() const
{
    if (!m_handles)
        return 0;
    struct stat info{};
    if (::fstat(m_handles->fd, &info) != 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxBlockSize)
        return 0;
    return static_cast<uint32_t>(info.st_size);
}

size_t CProcessCommunication::TakeDropped()
{
    size_t dropped = m_dropped;
    m_dropped = 0;
    return dropped;
}

bool CProcessCommunication::ServerReplaced() const
{
    return m_handles && !m_handles->StillNamed();
}

// Needs m_handles. Length and bytes must be in place before the post, since that is what lets the
// server read them.
bool CProcessCommunication::WriteMessage(const void* bytes, size_t length)
{
    CMapping block(m_handles->fd);
    if (!block.Bytes() || length > block.Size() - 4)
        return true;
    WriteLength(block.Bytes(), static_cast<uint32_t>(length));
    if (length != 0)
        std::memcpy(block.Bytes() + 4, bytes, length);
    ::sem_post(m_handles->server);
    // Request and answer share one block, so nothing more may be written until the answer has been
    // taken.
    m_waiting = true;
    m_waitStart = Clock::now();
    return false;
}

// False means the message was accepted, which covers written, queued and dropped alike;
// TakeDropped tells of the last.
bool CProcessCommunication::Send(const void* bytes, size_t length)
{
    if (!m_handles || m_size != 0)
        return true;
    // The test against 4 comes first, as a size of 0 would wrap in the subtraction.
    const uint32_t size = GetBlockSize();
    if (size < 4 || length > size - 4)
        return true;
    if (!m_waiting)
        return WriteMessage(bytes, length);
    // The oldest messages give way to the new one until both the count and the byte total allow
    // it.
    while (!m_queue.empty() && (m_queue.size() >= kMaxQueued || m_queuedBytes + length > kMaxQueuedBytes)) {
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
        ++m_dropped;
    }
    // Not even an empty queue could hold this one, so it counts as dropped itself.
    if (length > kMaxQueuedBytes) {
        ++m_dropped;
        return false;
    }
    m_queue.emplace_back(static_cast<const char*>(bytes), length);
    m_queuedBytes += length;
    return false;
}

// Meant to be called repeatedly: it never waits on a semaphore, and a server answers at most one
// request per call.
bool CProcessCommunication::Update()
{
    const Clock::time_point now = Clock::now();
    if (m_size != 0) {
        if (!m_handles)
            return true;
        if (::sem_trywait(m_handles->server) != 0)
            return false;
        CMapping block(m_handles->fd);
        if (!block.Bytes())
            return true;
        uint32_t length = 0;
        // A length past the block is refused: the answer is empty.
        if (!block.Length(length)) {
            length = 0;
        } else {
            // The answer takes the place of the request in the same bytes, so its length is held
            // to the same room.
            OnRequest(reinterpret_cast<char*>(block.Bytes() + 4), length, block.Size() - 4);
            if (length > block.Size() - 4)
                length = block.Size() - 4;
        }
        // Posted even after a refused length, so the client gets an empty answer instead of
        // waiting on.
        WriteLength(block.Bytes(), length);
        ::sem_post(m_handles->client);
        return false;
    }

    // Client: no server yet, or a server that stopped answering and may have been restarted.
    if (!m_handles || (m_waiting && now - m_waitStart >= kRetryInterval)) {
        // One attempt per interval; meanwhile only a missing channel counts as a failure, not a
        // slow server.
        if (now - m_lastAttempt < kRetryInterval)
            return !m_handles;
        m_lastAttempt = now;
        // A server that still owns the name is merely slow, and the handles stay. If it was
        // replaced, the answer will never come through the old block, so the wait ends; queued
        // messages stay for the new server.
        if (!m_handles || ServerReplaced()) {
            m_handles.reset();
            m_waiting = false;
            if (Open())
                return true;
        }
    }
    // The wait ends even when the block or its length is unusable. That answer is skipped, and the
    // queue can move on.
    if (m_waiting && ::sem_trywait(m_handles->client) == 0) {
        m_waiting = false;
        CMapping block(m_handles->fd);
        uint32_t length = 0;
        if (block.Bytes() && block.Length(length))
            OnReply(reinterpret_cast<const char*>(block.Bytes() + 4), length);
    }
    // One queued message per answer. It is moved out first, so the byte total is reduced by the
    // size of `message`, not of the emptied queue entry.
    if (!m_waiting && !m_queue.empty()) {
        std::string message = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= message.size();
        if (WriteMessage(message.data(), message.size()))
            return true;
    }
    return false;
}

}  // namespace velmora
