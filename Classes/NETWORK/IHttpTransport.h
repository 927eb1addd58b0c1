// One HTTP exchange on the wire, as the engine's client (CHttpSocket) drives it. The transport
// on the transfer library lives in a module loaded by the first request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// The request in the form the wire needs it.
struct HttpTransportRequest {
    std::string url;
    std::vector<std::string> headerLines;  // "Name: value", sent as they are and nothing else
    bool post = false;
    std::string body;                      // of a POST
    uint32_t connectTimeout = 0;           // ms; 0: none
    uint64_t maxSize = 0;                  // a response announcing a larger body is refused
};

// How an exchange ended, in the engine's terms: the library's own codes stay in the module.
struct HttpTransportOutcome {
    enum Error {
        kNone,
        kCannotResolve,        // the host or proxy name is unknown
        kBadUrl,               // the URL is malformed
        kUnsupportedProtocol,  // not http or https, on either side
        kTimedOut,
        kTls,                  // the TLS handshake, or the peer's certificate, refused
        kSend,
        kClosedEarly,          // the connection closed before the response was complete (also
                               // inside its header)
        kTooLarge,             // the announced body exceeds maxSize
        kStopped,              // the receiver refused the bytes
        kBadResponse,          // the answer is not HTTP as spoken
        kOther,
    };
    Error error = kNone;
    bool connected = false;  // whether the connection was ever made
    int systemError = 0;     // the system's error number; 0 where none applies
    int status = 0;          // the HTTP status of a complete response
    // Whether the response said where its body ends (Content-Length, a chunked body, or a
    // status that has none), so a complete exchange has all of it. A body that ends only with
    // the connection cannot be told from one cut short.
    bool framed = false;
};

// Redirects are not followed, TLS peers are verified, a proxy from the environment serves
// everything but this machine. Nothing ever blocks the caller.
class IHttpTransport {
public:
    // Hands over the body as it arrives; false stops the exchange (kStopped).
    using Receiver = std::function<bool(const char* data, size_t size)>;

    virtual ~IHttpTransport() = default;

    // Begins the exchange. True when it cannot start; GetOutcome then tells why (systemError
    // ENOMEM when the library ran out of memory).
    virtual bool Start(const HttpTransportRequest& request, Receiver receive) = 0;
    // Moves on with whatever the network has ready. True once finished; GetOutcome tells how.
    virtual bool Poll() = 0;
    // Bytes moved so far both ways, headers included: the client's idle timer watches this.
    virtual uint64_t GetBytesMoved() const = 0;
    virtual bool IsConnected() const = 0;
    virtual const HttpTransportOutcome& GetOutcome() const = 0;
};

// The transport module's entry: a new transport into `out`.
using HttpTransportFactory = void(std::unique_ptr<IHttpTransport>* out);
constexpr const char* kHttpTransportFactory = "VelmoraCreateHttpTransport";

}  // namespace velmora
