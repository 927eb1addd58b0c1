// The HTTP client: the transport does the exchange; here are the limits, the idle timer, the
// download's part file and the failure results.
#include "NETWORK/CHttpSocket.h"

#include "FILE/CModule.h"
#include "FILE/Folders.h"
#include "NETWORK/IHttpTransport.h"

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// Start and TakeLoadFailure both go through this one static object, made at the first call. That
// is why a load failure met by a request can be fetched later without a socket at hand.
CModule& TransportModule()
{
    static CModule module(VELMORA_HTTP_MODULE, kHttpTransportFactory);
    return module;
}

}  // namespace

// The transport's callback holds a reference to this object, so its address must not change while
// a request runs. Start moves only the unique_ptr that owns it, never the object.
struct CHttpSocket::CTransfer {
    CHttpSocket& owner;
    std::unique_ptr<IHttpTransport> transport;

    std::string target;    // the download's file name; empty = memory
    std::string partPath;  // where the download is written until it is complete
    FileHandle file;
    int writeErrno = 0;    // why writing the download failed
    bool tooLarge = false;
    uint64_t received = 0;

    // The deadline counts from the start; the idle timer restarts whenever a byte moves in
    // either direction.
    const Clock::time_point started = Clock::now();
    Clock::time_point lastActivity = started;
    // A value no real count reaches: the first Poll sees a change and sets lastActivity, so the
    // idle time runs from that Poll and not from Start.
    uint64_t lastCount = UINT64_MAX;

    explicit CTransfer(CHttpSocket& owner) : owner(owner) {}
    // The transport goes first because its callback writes to the file that DiscardPart closes.
    // After a completed download the file is already reset, so nothing is removed here.
    ~CTransfer()
    {
        transport.reset();  // nothing arrives any more
        DiscardPart();
    }

    void DiscardPart()
    {
        if (file) {
            file.reset();
            std::remove(ToNativePath(partPath).c_str());
        }
    }

    // The body as it arrives; false stops the exchange.
    bool Receive(const char* data, size_t n)
    {
        // Counted before the check, so a chunk that passes the limit is refused whole: with a
        // limit of 100 and 90 received, 20 more make 110 and none of the 20 is stored. Exactly 100
        // is still accepted.
        received += n;
        const bool download = !target.empty();
        if (received > (download ? owner.m_maxDownload : owner.m_maxBody)) {
            tooLarge = true;
            return false;
        }
        if (!download) {
            owner.m_body.append(data, n);
            return true;
        }
        // The part file is made by the first bytes. The status is not looked at here, so an error
        // page is written too and Complete discards it.
        if (!file && OpenPart())
            return false;
        if (std::fwrite(data, 1, n, file.get()) != n) {
            writeErrno = errno;
            return false;
        }
        return true;
    }

    // Returns true on failure. Clearing errno first keeps an older error number from being
    // reported when the call fails without setting one.
    bool OpenPart()
    {
        errno = 0;
        if (CreateFileForWriting(partPath, &file)) {
            writeErrno = errno;
            return true;
        }
        return false;
    }
};

CHttpSocket::CHttpSocket() = default;

CHttpSocket::~CHttpSocket() = default;

std::string CHttpSocket::TakeLoadFailure() { return TransportModule().TakeFailure(); }

void CHttpSocket::Abandon()
{
    m_transfer.reset();
    m_finished = true;
}

// Abandon destroys the transfer, so a caller must copy what it needs from it beforehand. m_status
// is not reset: a download that fails at the rename keeps status 200 beside result -3.
void CHttpSocket::Fail(int result, int location, int systemError)
{
    Abandon();
    m_result = result;
    m_errorCode = location;
    m_systemError = systemError;
    m_body.clear();
}

bool CHttpSocket::Start(const HttpRequest& request)
{
    Abandon();
    m_finished = false;
    m_result = m_status = m_errorCode = m_systemError = 0;
    m_body.clear();
    m_downloaded = 0;

    auto* create = TransportModule().ResolveAs<HttpTransportFactory>();
    if (!create) {
        Fail(kFailedToStart, kResolve, 0);
        return true;
    }
    // Kept local until the transport has started: each early return below destroys it, and
    // m_transfer stays null while the socket is finished.
    auto transfer = std::make_unique<CTransfer>(*this);
    CTransfer& t = *transfer;
    create(&t.transport);
    if (!t.transport) {
        Fail(kFailedToStart, kResolve, ENOMEM);
        return true;
    }
    t.target = request.downloadPath;
    t.partPath = t.target.empty() ? std::string() : t.target + ".part";

    HttpTransportRequest wire;
    wire.url = RequestUrl(request);
    wire.headerLines = FormatRequestHeaders(request);
    wire.post = request.post;
    if (request.post)
        wire.body = request.body;
    wire.connectTimeout = m_connectTimeout;
    wire.maxSize = t.target.empty() ? m_maxBody : m_maxDownload;
    if (t.transport->Start(wire, [&t](const char* data, size_t n) { return t.Receive(data, n); })) {
        Fail(kFailedToStart, kResolve, t.transport->GetOutcome().systemError);
        return true;
    }
    m_transfer = std::move(transfer);
    return false;
}

bool CHttpSocket::Poll()
{
    if (m_finished)
        return true;
    CTransfer& t = *m_transfer;
    // Asked before the timers, so an exchange that ends in the same frame as its deadline still
    // counts as complete.
    if (t.transport->Poll()) {
        Complete(t.transport->GetOutcome());
        return true;
    }
    const Clock::time_point now = Clock::now();
    const uint64_t count = t.transport->GetBytesMoved();
    bool timedOut = now - t.started >= std::chrono::milliseconds(m_deadline);
    // Activity is dated by the Poll that notices it, not by the moment the byte moved. The
    // deadline above is unaffected by it.
    if (count != t.lastCount) {
        t.lastCount = count;
        t.lastActivity = now;
    } else if (now - t.lastActivity >= std::chrono::milliseconds(m_idleTimeout)) {
        timedOut = true;
    }
    if (timedOut) {
        if (t.transport->IsConnected())
            Fail(kReceiveFailed, kReceiveTimeout, 0);
        else
            Fail(kSendFailed, kConnectTimeout, 0);
        return true;
    }
    return false;
}

void CHttpSocket::Complete(const HttpTransportOutcome& outcome)
{
    using Outcome = HttpTransportOutcome;
    CTransfer& t = *m_transfer;
    if (outcome.error != Outcome::kNone) {
        const int os = outcome.systemError;
        // Tested before the connected flag, so a TLS failure gives -2, 199 whether or not the
        // connection counts as made.
        if (outcome.error == Outcome::kTls)
            return Fail(kSendFailed, kConnect, 0);
        if (!outcome.connected) {
            switch (outcome.error) {
            case Outcome::kCannotResolve:
                return Fail(kFailedToStart, kResolve, os);
            case Outcome::kBadUrl:
            case Outcome::kUnsupportedProtocol:
                return Fail(kFailedToStart, kResolve, 0);
            case Outcome::kTimedOut:
                return Fail(kSendFailed, kConnectTimeout, 0);
            default:
                return Fail(kSendFailed, kConnect, os);
            }
        }
        switch (outcome.error) {
        case Outcome::kSend:
            return Fail(kSendFailed, kSend, os);
        case Outcome::kTimedOut:
            return Fail(kReceiveFailed, kReceiveTimeout, 0);
        case Outcome::kClosedEarly:
            return Fail(kReceiveFailed, kClosedEarly, 0);
        case Outcome::kTooLarge:
            return Fail(kReceiveFailed, kReceive, EFBIG);
        case Outcome::kStopped:
            // Receive returns false for two reasons; tooLarge separates the size limit from a
            // failed write. The transport's own kTooLarge ends in the same result.
            if (t.tooLarge)
                return Fail(kReceiveFailed, kReceive, EFBIG);
            return Fail(kReceiveFailed, kWrite, t.writeErrno);
        case Outcome::kBadResponse:
        case Outcome::kUnsupportedProtocol:
            return Fail(kReceiveFailed, kBadResponse, 0);
        default:
            return Fail(kReceiveFailed, kReceive, os);
        }
    }

    m_status = outcome.status;
    if (!t.target.empty()) {
        const bool success = m_status >= 200 && m_status <= 299;
        if (!success) {
            // The result is still the status: a 404 gives 404, leaves the target alone and reports
            // a download size of 0.
            t.DiscardPart();
        } else if (!outcome.framed) {
            // All that came may be all there is, or what a cut connection left.
            t.DiscardPart();
            return Fail(kReceiveFailed, kBadResponse, 0);
        } else {
            // An empty body still replaces the target (with an empty file).
            if (!t.file && t.OpenPart())
                return Fail(kReceiveFailed, kWrite, t.writeErrno);
            // Buffered bytes may reach the disk only now, so a full disk can first show here. The
            // error is saved before DiscardPart, whose calls may change errno.
            errno = 0;
            const bool flushed = std::fflush(t.file.get()) == 0;
            if (!flushed) {
                int error = errno;
                t.DiscardPart();
                return Fail(kReceiveFailed, kWrite, error);
            }
            // Closed before the rename, which some systems refuse for an open file. DiscardPart
            // does nothing once the file is reset, so the failure branch removes the part file
            // itself.
            t.file.reset();
            if (std::rename(ToNativePath(t.partPath).c_str(), ToNativePath(t.target).c_str()) != 0) {
                int error = errno;
                std::remove(ToNativePath(t.partPath).c_str());
                return Fail(kReceiveFailed, kWrite, error);
            }
            m_downloaded = t.received;
        }
    }
    m_result = m_status;
    m_transfer.reset();
    m_finished = true;
}

}  // namespace velmora
