// DAP requests answered from the script debugger, over a loopback socket or stdin/stdout.
#include "NETWORK/CDapServer.h"

#include "BASE/StringUtil.h"
#include "NETWORK/CServerSocket.h"
#include "SCRIPT/CMainScript.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace velmora {

using nlohmann::json;

namespace {

// A header larger than this, or a message larger than kMaxMessage, is not DAP.
constexpr size_t kMaxHeader = 1024;
// 16 MiB, or 16,777,216 bytes; a declared length of exactly this much is still accepted.
constexpr size_t kMaxMessage = 16u << 20;
constexpr int64_t kThread = 1;  // the scenario is the one thread

// Indexed by the numeric value of CScriptDebugger::Scope, so the order here must follow that enum;
// the scopes request also relies on entry 0 being the parameters.
const char* const kScopeNames[CScriptDebugger::kScopeCount] = {
    "Parameters", "Game (f.)", "Global (g.)", "System (s.)", "Temporary (t.)"};

// A variables reference names a scope of a call depth; 0 is none in DAP.
int64_t ReferenceOf(CScriptDebugger::Scope scope, size_t depth)
{
    // The added 1 keeps the first scope of depth 0 away from 0. With five scopes, scope 1 at depth
    // 2 gives 2 * 5 + 1 + 1 = 12.
    return static_cast<int64_t>(depth) * CScriptDebugger::kScopeCount + scope + 1;
}

// Undoes ReferenceOf: with five scopes, 12 becomes 11, whose remainder 1 is the scope and whose
// quotient 2 is the depth. Returns true for zero or a negative reference and then leaves both
// outputs as they were.
bool FromReference(int64_t reference, CScriptDebugger::Scope& scope, size_t& depth)
{
    if (reference <= 0)
        return true;
    scope = static_cast<CScriptDebugger::Scope>((reference - 1) % CScriptDebugger::kScopeCount);
    depth = static_cast<size_t>((reference - 1) / CScriptDebugger::kScopeCount);
    return false;
}

}  // namespace

// A connection's bytes go to the server's session; the server's replies are queued on it.
class CDapServer::CSessionActor final : public CActor {
public:
    CSessionActor(uint32_t id, std::string peer, CDapServer& server) : CActor(id, std::move(peer)), m_server(server)
    {
        // A new connection takes over at once, before it has sent a byte; replies to an earlier
        // client's requests would go to this one from here on.
        m_server.SetActor(this);
    }
    ~CSessionActor() override
    {
        // Only the served session may clear the pointer; otherwise an old connection that closes
        // late would cut off the client that replaced it.
        if (m_server.m_actor == this)
            m_server.SetActor(nullptr);
    }
    bool OnData(const char* bytes, size_t length) override
    {
        if (m_server.m_actor != this)
            m_server.SetActor(this);  // the client that speaks last is the one served
        return m_server.OnBytes(bytes, length);
    }

private:
    CDapServer& m_server;
};

namespace {

class CSessionFactory final : public CActorFactory {
public:
    explicit CSessionFactory(CDapServer& server) : m_server(server) {}
    std::unique_ptr<CActor> Create(uint32_t id, const std::string& peer) override
    {
        return std::make_unique<CDapServer::CSessionActor>(id, peer, m_server);
    }

private:
    CDapServer& m_server;
};

}  // namespace

// `where` is either "stdio" or the port number as text. The stdio mode makes no socket, so
// m_server stays null and the other methods test for that.
CDapServer::CDapServer(CMainScript& script, const std::string& where)
    : m_debugger(script), m_stdio(where == "stdio")
{
    std::error_code error;
    // The overload with an error code does not throw; on failure the path is empty and the folder
    // becomes "/". The trailing slash matters to ScriptOf: without it, "/games/demo" would also
    // match the start of "/games/demo2/a.txt".
    m_folder = std::filesystem::current_path(error).generic_string();
    if (m_folder.empty() || m_folder.back() != '/')
        m_folder += '/';
    // Update reads standard input from the game's own loop, so a read with nothing waiting must
    // return at once instead of blocking the frame.
    if (m_stdio) {
        ::fcntl(STDIN_FILENO, F_SETFL, ::fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        return;
    }
    // The factory is kept in a member because the socket server receives it by reference.
    m_factory = std::make_unique<CSessionFactory>(*this);
    m_server = std::make_unique<CServerSocket>(*m_factory, static_cast<uint16_t>(StrToInt(where)));
    // A debugger may sit at a breakpoint for as long as its author thinks.
    m_server->SetIdleTimeout(std::chrono::hours(24 * 365));
    m_server->Update();
    if (m_server->IsListening()) {
        std::fprintf(stderr, "velmora: the debugger listens on 127.0.0.1:%u\n", static_cast<unsigned>(GetPort()));
    } else {
        // No debugger can come: the game plays on without one.
        std::fprintf(stderr, "velmora: the debugger cannot listen on 127.0.0.1:%s (error %d, errno %d)\n",
                     where.c_str(), m_server->GetErrorCode(), m_server->GetSystemError());
        m_debugger.Start();
    }
}

CDapServer::~CDapServer()
{
    // With stdio both events are written and flushed inside Send; on a socket they are only
    // queued, which is why the loop below is needed.
    Event("terminated", json::object());
    Event("exited", {{"exitCode", 0}});
    // At most 50 rounds of 2 ms, about a tenth of a second of sleep. m_actor is tested again each
    // round because Update may drop the connection, and the session's destructor then sets the
    // pointer to null.
    if (m_server) {
        // What is queued goes out before the socket closes (bounded: a client that reads
        // nothing does not hold the game's end).
        for (int i = 0; i < 50 && m_actor && m_actor->GetQueuedBytes() != 0; ++i) {
            m_server->Update();
            ::usleep(2000);
        }
    }
}

uint16_t CDapServer::GetPort() const
{
    return m_server ? m_server->GetPort() : 0;
}

// Clearing the input keeps half a message from the previous client from being joined to the first
// bytes of the next one.
void CDapServer::SetActor(CSessionActor* actor)
{
    m_actor = actor;
    m_input.clear();
}

// Requests are handled first, then a stop is reported, then the socket is served a second time, so
// that a stop caused by a request just read can leave in the same call.
void CDapServer::Update()
{
    if (m_server) {
        m_server->Update();
    } else if (m_stdio) {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0) {
            // True means the framing is lost, so the buffered bytes are dropped and reading starts
            // afresh with the next chunk.
            if (OnBytes(buffer, static_cast<size_t>(n)))
                m_input.clear();
        }
    }
    // TakeStop is asked once per update and each stop it yields becomes one event; the text is
    // present only for a script error.
    if (auto stop = m_debugger.TakeStop()) {
        json body = {{"reason", stop->reason}, {"threadId", kThread}, {"allThreadsStopped", true}};
        if (!stop->text.empty()) {
            body["description"] = "script error";
            body["text"] = stop->text;
        }
        Event("stopped", body);
    }
    if (m_server)
        m_server->Update();  // the answers and events of this frame go out in it
}

// Collects bytes and handles each complete message, however the stream was cut up. Returns true
// when the stream is not valid framing, false when more bytes are needed. For "Content-Length: 2",
// a blank line and "{}", the header ends at 17, so 17 + 4 + 2 = 23 bytes are required; with 22 the
// input is kept for the next call.
bool CDapServer::OnBytes(const char* bytes, size_t length)
{
    m_input.append(bytes, length);
    for (;;) {
        const size_t end = m_input.find("\r\n\r\n");
        if (end == std::string::npos)
            return m_input.size() > kMaxHeader + kMaxMessage;
        if (end > kMaxHeader)
            return true;
        size_t size = std::string::npos;
        // Lower case makes the field name match in any spelling, and the line break put in front
        // lets one search find it on the first line as on later ones. The 17 skipped below is the
        // length of the searched text.
        const std::string header = ToLowerAscii("\r\n" + m_input.substr(0, end));
        const size_t field = header.find("\r\ncontent-length:");
        if (field != std::string::npos)
            size = static_cast<size_t>(std::strtoul(header.c_str() + field + 17, nullptr, 10));
        // A missing field leaves size at npos and is refused here, before the sum below could
        // overflow.
        if (size == std::string::npos || size > kMaxMessage)
            return true;
        if (m_input.size() < end + 4 + size)
            return false;
        const std::string message = m_input.substr(end + 4, size);
        // The message leaves the buffer before it is handled, so the next round starts at the
        // following header.
        m_input.erase(0, end + 4 + size);
        OnMessage(message);
    }
}

// Responses and events share one sequence counter. Without a connected client on a socket the
// message is dropped, though its number is used up.
void CDapServer::Send(const json& message)
{
    json out = message;
    out["seq"] = ++m_sequence;
    // Script text may hold bytes that are not valid UTF-8; the replace handler substitutes them,
    // where the default one would throw. The length sent is that of the final bytes, so it must be
    // taken after this dump.
    const std::string text = out.dump(-1, ' ', false, json::error_handler_t::replace);
    const std::string framed = "Content-Length: " + std::to_string(text.size()) + "\r\n\r\n" + text;
    if (m_stdio) {
        std::fwrite(framed.data(), 1, framed.size(), stdout);
        std::fflush(stdout);
    } else if (m_actor) {
        m_actor->Queue(framed.data(), framed.size());
    }
}

// An empty error means success and sends the body; otherwise the error text goes out as the
// message and the body is left out.
void CDapServer::Respond(const json& request, const json& body, const std::string& error)
{
    json response = {{"type", "response"},
                     {"request_seq", request.value("seq", 0)},
                     {"command", request.value("command", "")},
                     {"success", error.empty()}};
    if (error.empty())
        response["body"] = body;
    else
        response["message"] = error;
    Send(response);
}

void CDapServer::Event(const std::string& name, const json& body)
{
    Send({{"type", "event"}, {"event", name}, {"body", body}});
}

std::string CDapServer::PathOf(const std::string& script) const
{
    return script.empty() || script[0] == '/' ? script : m_folder + script;
}

// The reverse of PathOf, so that a client's path matches the script's name: with the folder
// "/games/demo/", "/games/demo/x/../a.txt" becomes "a.txt". A path outside the folder stays whole
// and is only normalized.
std::string CDapServer::ScriptOf(const std::string& path) const
{
    if (path.compare(0, m_folder.size(), m_folder) == 0)
        return std::filesystem::path(path.substr(m_folder.size())).lexically_normal().generic_string();
    return std::filesystem::path(path).lexically_normal().generic_string();
}

void CDapServer::OnMessage(const std::string& text)
{
    // Parsing without exceptions yields a discarded value for bad JSON; that is not an object, so
    // the message is ignored without an answer.
    const json request = json::parse(text, nullptr, false);
    if (!request.is_object() || request.value("type", "") != "request")
        return;
    const std::string command = request.value("command", "");
    const json arguments = request.contains("arguments") ? request["arguments"] : json::object();
    std::string error;
    json body;
    // Answer reads required fields with at() and get(), which throw when one is missing or of the
    // wrong type; the client then gets a failed response.
    try {
        body = Answer(command, arguments, error);
    } catch (const json::exception& e) {
        error = std::string("malformed arguments: ") + e.what();
    }
    Respond(request, body, error);
    // What a request starts is told after its answer.
    if (command == "initialize" && error.empty())
        Event("initialized", json::object());
}

// Returns the response body, or fills `error`, in which case the returned value is not sent.
json CDapServer::Answer(const std::string& command, const json& arguments, std::string& error)
{
    CScriptDebugger& debugger = m_debugger;
    if (command == "initialize") {
        return {{"supportsConfigurationDoneRequest", true},
                {"supportsConditionalBreakpoints", true},
                {"supportsSetVariable", true},
                {"supportsEvaluateForHovers", true},
                {"exceptionBreakpointFilters",
                 json::array({{{"filter", "errors"}, {"label", "Script errors"}, {"default", false}}})}};
    }
    // Nothing to launch, since the server lives in the game's process; the debugger is started by
    // configurationDone, after the client has sent its breakpoints.
    if (command == "launch" || command == "attach")
        return json::object();
    if (command == "configurationDone") {
        debugger.Start();
        return json::object();
    }
    if (command == "disconnect" || command == "terminate") {
        // Start covers a client that leaves before configurationDone, Continue one that leaves
        // while the script is paused.
        debugger.SetStopOnErrors(false);
        debugger.Start();
        debugger.Continue();
        return json::object();
    }
    if (command == "setBreakpoints") {
        const json& source = arguments.at("source");
        const std::string path = source.contains("path") ? source["path"].get<std::string>() : source.value("name", "");
        const std::string script = ScriptOf(path);
        std::vector<CScriptDebugger::Breakpoint> wanted;
        // The whole list is read before the debugger is touched, so a malformed entry fails the
        // request and leaves the earlier breakpoints in place.
        for (const json& breakpoint : arguments.value("breakpoints", json::array()))
            wanted.push_back({breakpoint.at("line").get<int32_t>(), breakpoint.value("condition", "")});
        json placed = json::array();
        for (int32_t line : debugger.SetBreakpoints(script, wanted))
            placed.push_back({{"verified", true}, {"line", line}, {"source", {{"name", script}, {"path", PathOf(script)}}}});
        return {{"breakpoints", placed}};
    }
    if (command == "setExceptionBreakpoints") {
        bool errors = false;
        // The filters sent are the complete selection: an empty list turns stopping on errors off.
        for (const json& filter : arguments.value("filters", json::array()))
            errors = errors || filter == "errors";
        debugger.SetStopOnErrors(errors);
        return json::object();
    }
    if (command == "threads")
        return {{"threads", json::array({{{"id", kThread}, {"name", "scenario"}}})}};
    if (command == "continue") {
        debugger.Continue();
        return {{"allThreadsContinued", true}};
    }
    if (command == "next" || command == "stepIn" || command == "stepOut") {
        if (!debugger.IsPaused()) {
            error = "the script is running";
            return json();
        }
        if (command == "next")
            debugger.StepOver();
        else if (command == "stepIn")
            debugger.StepIn();
        else
            debugger.StepOut();
        return json::object();
    }
    if (command == "pause") {
        debugger.Pause();
        return json::object();
    }
    if (command == "stackTrace") {
        json frames = json::array();
        // Frame ids are positions counted from 1 and are looked up again by scopes, so they hold
        // only while the stack is unchanged.
        int64_t id = 0;
        for (const CScriptDebugger::Frame& frame : debugger.Frames()) {
            frames.push_back({{"id", ++id},
                              {"name", frame.name},
                              {"source", {{"name", frame.file}, {"path", PathOf(frame.file)}}},
                              {"line", frame.line},
                              {"column", 1}});
        }
        return {{"stackFrames", frames}, {"totalFrames", frames.size()}};
    }
    if (command == "scopes") {
        const std::vector<CScriptDebugger::Frame> frames = debugger.Frames();
        const int64_t id = arguments.at("frameId").get<int64_t>();
        if (id < 1 || id > static_cast<int64_t>(frames.size())) {
            error = "no such frame";
            return json();
        }
        // The reference is built from the frame's own depth, not from its position in the list.
        const size_t depth = frames[static_cast<size_t>(id - 1)].depth;
        json scopes = json::array();
        // Depth 0 has no parameters, so the list then begins at scope 1.
        for (int scope = depth > 0 ? 0 : 1; scope < CScriptDebugger::kScopeCount; ++scope) {
            scopes.push_back({{"name", kScopeNames[scope]},
                              {"variablesReference", ReferenceOf(static_cast<CScriptDebugger::Scope>(scope), depth)},
                              {"expensive", false}});
        }
        return {{"scopes", scopes}};
    }
    CScriptDebugger::Scope scope = CScriptDebugger::kGame;
    size_t depth = 0;
    if (command == "variables") {
        json variables = json::array();
        // An invalid reference gives an empty list here, while setVariable reports it as an error.
        if (!FromReference(arguments.at("variablesReference").get<int64_t>(), scope, depth)) {
            for (const auto& [name, value] : debugger.Variables(scope, depth))
                variables.push_back({{"name", name}, {"value", value}, {"variablesReference", 0}});
        }
        return {{"variables", variables}};
    }
    if (command == "setVariable") {
        if (FromReference(arguments.at("variablesReference").get<int64_t>(), scope, depth)) {
            error = "no such scope";
            return json();
        }
        const std::string value = debugger.SetVariable(scope, depth, arguments.at("name").get<std::string>(),
                                                       arguments.at("value").get<std::string>());
        // The client is shown the value SetVariable returned, not the text it sent.
        return {{"value", value}, {"variablesReference", 0}};
    }
    if (command == "evaluate") {
        return {{"result", debugger.Evaluate(arguments.at("expression").get<std::string>())},
                {"variablesReference", 0}};
    }
    // An unknown command still gets a failed response, so the client is not left waiting.
    error = "velmora does not answer " + command;
    return json();
}

}  // namespace velmora
