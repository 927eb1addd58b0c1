// The debug server's connection actors: the echoing base class and its factory.
#include "NETWORK/CServerSocket.h"

namespace velmora {

// Echoes received bytes back to their sender: OnData queues each arrival as one block, Front
// exposes the unsent rest of the oldest block, and Sent moves past what went out.
bool CActor::OnData(const char* bytes, size_t length)
{
    Queue(bytes, length);
    return false;
}

void CActor::Queue(const char* bytes, size_t length)
{
    // An empty block would make Front report length 0 while data still waits behind it.
    if (length == 0)
        return;
    m_queue.emplace_back(bytes, length);
    m_queuedBytes += length;
}

const char* CActor::Front(size_t& length) const
{
    if (m_queue.empty()) {
        length = 0;
        return nullptr;
    }
    length = m_queue.front().size() - m_frontSent;
    return m_queue.front().data() + m_frontSent;
}

void CActor::Sent(size_t length)
{
    m_queuedBytes -= length;
    m_frontSent += length;
    // A block leaves the queue once all of it is sent: of 10 bytes, Sent(4) leaves Front at offset
    // 4 with length 6.
    if (!m_queue.empty() && m_frontSent >= m_queue.front().size()) {
        m_queue.pop_front();
        m_frontSent = 0;
    }
}

std::unique_ptr<CActor> CActorFactory::Create(uint32_t id, const std::string& peer)
{
    return std::make_unique<CActor>(id, peer);
}

}  // namespace velmora
