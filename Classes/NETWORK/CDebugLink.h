// The interpreter's debug channel (to an authoring tool) and its debug server (an echo).
#pragma once

#include "NETWORK/CProcessCommunication.h"
#include "NETWORK/CServerSocket.h"
#include "SCRIPT/ScriptServices.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CMainScript;

// Mode 2: the log lines of a frame are gathered and sent as one message (with a terminating
// NUL byte) at the start of the next frame; a frame's text larger than the channel's block goes
// as several messages cut at line ends. Answers are ignored. Without a tool the text is
// dropped every frame. Mode 3: a server on 127.0.0.1 whose connections get back what they
// send. Both are made by the first debug tag that asks and then kept; both are polled every
// frame from then on.
class CDebugLink final : public IScriptDebug {
public:
    static constexpr const char* kDefaultChannel = "Velmora_Debug";
    // Text gathered in one frame beyond this is dropped (counted in one line).
    static constexpr size_t kMaxFrameText = 1u << 20;

    CDebugLink(CMainScript& script, std::string channelName, uint16_t port);
    ~CDebugLink() override;

    void Open(int mode) override;
    void AppendLine(const std::string& line) override;
    void Update(int mode) override;

    CProcessCommunication* GetChannel() const { return m_channel.get(); }
    CServerSocket* GetServer() const { return m_server.get(); }

private:
    void SendText();

    CMainScript& m_script;
    const std::string m_channelName;
    const uint16_t m_port;
    std::unique_ptr<CProcessCommunication> m_channel;
    std::string m_text;  // this frame's lines for the channel
    size_t m_droppedLines = 0;
    size_t m_droppedMessages = 0;
    std::unique_ptr<CActorFactory> m_factory;
    std::unique_ptr<CServerSocket> m_server;
    bool m_serverFailureLogged = false;
};

// Creates the link, and makes the interpreter's log and debug tag use it. `channelName` empty:
// the default channel.
std::unique_ptr<CDebugLink> AttachDebugLink(CMainScript& script, const std::string& channelName, uint16_t port);

}  // namespace velmora
