// The engine's HTTP client: one request at a time, advanced without waiting once a frame. The
// exchange on the wire is the transport module's (IHttpTransport.h), loaded by the first request.
#pragma once

#include "NETWORK/HttpRequest.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

struct HttpTransportOutcome;

// A request runs from Start until Poll reports it finished; nothing ever blocks the caller.
// The result is the HTTP status on completion, or one of the failure results with an error
// location and the system's error number (0 where none applies):
//
//   result  location  where
//   -1      110       the URL is refused or the host name cannot be resolved
//   -2      173       idle time-out or deadline before the connection was made
//   -2      199       connecting failed (also: TLS handshake or certificate refused)
//   -2      316       sending failed
//   -3      148       the connection closed before the response was complete (also inside
//                     its header)
//   -3      238       the response could not be read as HTTP; for a download also a 2xx
//                     body without Content-Length or chunked framing (its end is unknown)
//   -3      274       writing the download failed
//   -3      374       idle time-out or deadline after the connection was made
//   -3      423       receiving failed, or the body exceeds the size limit
//
// Only http and https are spoken, redirects are not followed (the 3xx status is the result),
// TLS peers are verified. A download goes to "<path>.part" and replaces the target only
// after a complete header, a 2xx status and the whole body its header announced (all of
// Content-Length, or a chunked body up to its last chunk); otherwise the part file is removed
// and the target is left as it was. When the transport module cannot be loaded, every request
// fails to start (-1, 110).
class CHttpSocket final {
public:
    enum Result : int { kFailedToStart = -1, kSendFailed = -2, kReceiveFailed = -3 };
    enum Location : int {
        kResolve = 110,
        kClosedEarly = 148,
        kConnectTimeout = 173,
        kConnect = 199,
        kBadResponse = 238,
        kWrite = 274,
        kSend = 316,
        kReceiveTimeout = 374,
        kReceive = 423,
    };
    static constexpr uint32_t kDefaultIdleTimeout = 60000;                // ms
    static constexpr uint32_t kDefaultDeadline = 300000;                  // ms for a whole request
    static constexpr uint64_t kDefaultMaxBodySize = 64ull << 20;          // bytes kept in memory
    static constexpr uint64_t kDefaultMaxDownloadSize = 2048ull << 20;    // bytes written to a file

    CHttpSocket();
    ~CHttpSocket();
    CHttpSocket(const CHttpSocket&) = delete;
    CHttpSocket& operator=(const CHttpSocket&) = delete;

    // No byte in either direction for this long ends the request (ms, at least 1).
    void SetIdleTimeout(uint32_t ms) { m_idleTimeout = ms ? ms : 1; }
    // The whole request, from Start to the last byte, must take no longer than this (ms, at
    // least 1): a server that trickles a byte now and then never lets the idle timer run out.
    void SetDeadline(uint32_t ms) { m_deadline = ms ? ms : 1; }
    // The connection must be made within this long (ms; 0: only the idle time-out applies).
    void SetConnectTimeout(uint32_t ms) { m_connectTimeout = ms; }
    void SetMaxBodySize(uint64_t bytes) { m_maxBody = bytes; }
    void SetMaxDownloadSize(uint64_t bytes) { m_maxDownload = bytes; }

    // Begins `request` (the URL fields already parsed). Returns true when it cannot start:
    // the socket is then finished with result -1. A running request is abandoned first.
    bool Start(const HttpRequest& request);
    // Moves the transfer on with whatever the network has ready. Returns true once finished.
    bool Poll();
    bool IsFinished() const { return m_finished; }
    // Drops a running request: nothing more is sent or received, a part file is removed.
    void Abandon();

    int GetResult() const { return m_result; }
    int GetStatus() const { return m_status; }
    int GetErrorCode() const { return m_errorCode; }
    int GetSystemError() const { return m_systemError; }
    // The body of a completed response kept in memory (empty for a download).
    const std::string& GetBody() const { return m_body; }
    // Bytes written by a completed download.
    uint64_t GetDownloadSize() const { return m_downloaded; }

    // Why the transport module cannot be loaded, the first time it is asked after a request
    // found out; else empty.
    static std::string TakeLoadFailure();

private:
    struct CTransfer;  // the request under way: its transport and its download

    void Fail(int result, int location, int systemError);
    void Complete(const HttpTransportOutcome& outcome);

    std::unique_ptr<CTransfer> m_transfer;
    uint32_t m_idleTimeout = kDefaultIdleTimeout;
    uint32_t m_deadline = kDefaultDeadline;
    uint32_t m_connectTimeout = 0;
    uint64_t m_maxBody = kDefaultMaxBodySize;
    uint64_t m_maxDownload = kDefaultMaxDownloadSize;

    bool m_finished = true;
    int m_result = 0;
    int m_status = 0;
    int m_errorCode = 0;
    int m_systemError = 0;
    std::string m_body;
    uint64_t m_downloaded = 0;
};

}  // namespace velmora
