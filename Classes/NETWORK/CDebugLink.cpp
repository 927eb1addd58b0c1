// Sending the log to the debug channel once a frame; polling the debug server.
#include "NETWORK/CDebugLink.h"

#include "SCRIPT/CMainScript.h"

#include <cstring>

namespace velmora {

// Gathers the log lines of a frame for a debug channel and polls an echo server beside it. Open
// creates either end on demand, AppendLine collects text in m_text, and Update sends or discards
// that text before it polls the two ends. SendText splits the text into messages that fit the
// channel's block.
CDebugLink::CDebugLink(CMainScript& script, std::string channelName, uint16_t port)
    : m_script(script), m_channelName(channelName.empty() ? kDefaultChannel : std::move(channelName)), m_port(port)
{
}

CDebugLink::~CDebugLink() = default;

void CDebugLink::Open(int mode)
{
    if (mode == 2 && !m_channel)
        m_channel = std::make_unique<CProcessCommunication>(m_channelName, 0);
    if (mode == 3 && !m_server) {
        if (!m_factory)
            m_factory = std::make_unique<CActorFactory>();
        m_server = std::make_unique<CServerSocket>(*m_factory, m_port);
    }
}

void CDebugLink::AppendLine(const std::string& line)
{
    // The 1 is the line feed added below. A line that would pass the limit is left out whole and
    // counted, though a shorter one after it may still fit.
    if (m_text.size() + line.size() + 1 > kMaxFrameText) {
        ++m_droppedLines;
        return;
    }
    m_text += line;
    m_text += '\n';
}

void CDebugLink::Update(int mode)
{
    if (m_channel) {
        if (mode == 2) {
            if (m_droppedLines != 0) {
                // The log holds this link, so the Log call may come back into AppendLine and raise
                // the count; taking it first keeps such a new count from being wiped.
                const size_t dropped = m_droppedLines;
                m_droppedLines = 0;
                m_script.Log(2, "debug channel: %zu log lines of one frame dropped", dropped);
            }
            SendText();
        }
        // Cleared in every mode, so text gathered outside mode 2 is discarded rather than sent
        // later.
        m_text.clear();
        m_channel->Update();
        m_droppedMessages += m_channel->TakeDropped();
        // Counted while the tool lags behind; told once it has caught up.
        if (m_droppedMessages != 0 && m_channel->GetQueuedCount() == 0) {
            m_script.Log(2, "debug channel: %zu messages dropped while the tool did not answer", m_droppedMessages);
            m_droppedMessages = 0;
        }
    }
    if (m_server && m_server->Update() && !m_server->IsListening() && !m_serverFailureLogged) {
        m_serverFailureLogged = true;  // tried again every few seconds, told once
        m_script.Log(2, "debug server: cannot listen on 127.0.0.1:%u (%d, %s)", static_cast<unsigned>(m_port),
                     m_server->GetErrorCode(), std::strerror(m_server->GetSystemError()));
    } else if (m_server && m_server->IsListening() && m_serverFailureLogged) {
        // Listening again re-arms the message, so a later failure is logged once more.
        m_serverFailureLogged = false;
    }
}

void CDebugLink::SendText()
{
    if (m_text.empty() || !m_channel->IsValid())
        return;
    const uint32_t block = m_channel->GetBlockSize();
    // Also keeps the unsigned subtraction below from wrapping round, as it would for a block under
    // 5.
    if (block < 8)
        return;
    // Each message with its NUL must fit the block: a long frame goes in pieces cut after a
    // line feed where there is one.
    const size_t room = block - 5;
    size_t start = 0;
    while (start < m_text.size()) {
        size_t length = m_text.size() - start;
        if (length > room) {
            // The search begins at the window's last byte and may run back into an earlier piece,
            // hence the test against start. With block 64 (room 59), start 0 and the last line
            // feed at 40, the piece is 41 bytes; without a line feed it is 59.
            const size_t cut = m_text.rfind('\n', start + room - 1);
            length = cut != std::string::npos && cut >= start ? cut + 1 - start : room;
        }
        std::string message = m_text.substr(start, length);
        message += '\0';
        m_channel->Send(message.data(), message.size());
        start += length;
    }
}

std::unique_ptr<CDebugLink> AttachDebugLink(CMainScript& script, const std::string& channelName, uint16_t port)
{
    auto link = std::make_unique<CDebugLink>(script, channelName, port);
    script.GetLog().SetDebug(*link);
    return link;
}

}  // namespace velmora
