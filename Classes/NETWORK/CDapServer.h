// The Debug Adapter Protocol on the script debugger, over a loopback socket or stdin/stdout.
#pragma once

#include "SCRIPT/CScriptDebugger.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CActorFactory;
class CMainScript;
class CServerSocket;

// Serves one debugger client at a time (a newer connection takes over) with DAP messages
// ("Content-Length: N", a blank line, N bytes of JSON). Polled once a frame, never waiting:
// while the script is held the window goes on drawing. The script does not start before the
// client's configurationDone. Script files are named to the client by their paths in the game
// folder, the current folder when the server is made.
class CDapServer final {
public:
    // `where`: "stdio", or a TCP port on 127.0.0.1 ("0": a free one, see GetPort).
    CDapServer(CMainScript& script, const std::string& where);
    ~CDapServer();  // tells the client the game has ended
    CDapServer(const CDapServer&) = delete;
    CDapServer& operator=(const CDapServer&) = delete;

    // Accepts, reads and answers; tells the client of a stop the last frame made.
    void Update();
    // The port listened on; 0 for stdio or while not listening.
    uint16_t GetPort() const;
    CScriptDebugger& GetDebugger() { return m_debugger; }

    // One complete message's JSON (the transports call it); the replies go to Send.
    void OnMessage(const std::string& json);
    // Bytes from the client; complete messages go to OnMessage. True when they are not DAP.
    bool OnBytes(const char* bytes, size_t length);
    class CSessionActor;
    void SetActor(CSessionActor* actor);  // the connection that speaks now, or null

private:
    void Send(const nlohmann::json& message);
    // The answer to `request`: with `body` on success, else with the reason in `error`.
    void Respond(const nlohmann::json& request, const nlohmann::json& body, const std::string& error = std::string());
    void Event(const std::string& name, const nlohmann::json& body);
    // The body of a request's answer; sets `error` when the request cannot be done.
    nlohmann::json Answer(const std::string& command, const nlohmann::json& arguments, std::string& error);
    std::string PathOf(const std::string& script) const;
    std::string ScriptOf(const std::string& path) const;

    CScriptDebugger m_debugger;
    const bool m_stdio;
    std::string m_folder;  // the game folder, absolute, ending in '/'
    std::string m_input;   // bytes not yet a whole message
    int64_t m_sequence = 0;
    std::unique_ptr<CActorFactory> m_factory;
    std::unique_ptr<CServerSocket> m_server;
    CSessionActor* m_actor = nullptr;
};

}  // namespace velmora
