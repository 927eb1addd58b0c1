// The HTTP client on libcurl's multi interface: one easy handle per request, driven by Poll.
#include "NETWORK/CHttpSocket.h"

#include "FILE/Folders.h"

#include <curl/curl.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// curl_global_init is not to be raced with other library users; the engine has one thread and
// initialises it on the first request. The process keeps it until it ends.
void InitLibrary()
{
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

bool IsTlsFailure(CURLcode code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_USE_SSL_FAILED:
        return true;
    default:
        return false;
    }
}

}  // namespace

struct CHttpSocket::CTransfer {
    CHttpSocket& owner;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string url;
    std::string body;  // the library reads the POST body from here

    std::string target;    // the download's file name; empty = memory
    std::string partPath;  // where the download is written until it is complete
    FileHandle file;
    int writeErrno = 0;    // why writing the download failed
    bool tooLarge = false;
    uint64_t received = 0;

    // The idle timer: restarted whenever a byte moves in either direction.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastCount = -1;

    explicit CTransfer(CHttpSocket& owner) : owner(owner) {}
    ~CTransfer()
    {
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
        DiscardPart();
    }

    void DiscardPart()
    {
        if (file) {
            file.reset();
            std::remove(ToNativePath(partPath).c_str());
        }
    }

    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        CTransfer& self = *static_cast<CTransfer*>(user);
        const size_t n = size * count;
        self.received += n;
        const bool download = !self.target.empty();
        if (self.received > (download ? self.owner.m_maxDownload : self.owner.m_maxBody)) {
            self.tooLarge = true;
            return 0;
        }
        if (!download) {
            self.owner.m_body.append(data, n);
            return n;
        }
        if (!self.file && self.OpenPart())
            return 0;
        if (std::fwrite(data, 1, n, self.file.get()) != n) {
            self.writeErrno = errno;
            return 0;
        }
        return n;
    }

    bool OpenPart()
    {
        errno = 0;
        if (CreateFileForWriting(partPath, &file)) {
            writeErrno = errno;
            return true;
        }
        return false;
    }

    // Bytes moved so far, both ways, headers included.
    curl_off_t Count() const
    {
        curl_off_t down = 0, up = 0;
        long header = 0, request = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
        curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &header);
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request);
        return down + up + header + request;
    }

    // Whether the connection was made (for telling a connect failure from a later one).
    bool Connected() const
    {
        curl_off_t connect = 0;
        long request = 0;
        curl_easy_getinfo(easy, CURLINFO_CONNECT_TIME_T, &connect);
        curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &request);
        return connect > 0 || request > 0;
    }

    int OsError() const
    {
        long error = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &error);
        return static_cast<int>(error);
    }
};

CHttpSocket::CHttpSocket() = default;

CHttpSocket::~CHttpSocket() = default;

void CHttpSocket::Abandon()
{
    m_transfer.reset();
    m_finished = true;
}

void CHttpSocket::Fail(int result, int location, int systemError)
{
    m_transfer.reset();
    m_finished = true;
    m_result = result;
    m_errorCode = location;
    m_systemError = systemError;
    m_body.clear();
}

bool CHttpSocket::Start(const HttpRequest& request)
{
    Abandon();
    InitLibrary();
    m_finished = false;
    m_result = m_status = m_errorCode = m_systemError = 0;
    m_body.clear();
    m_downloaded = 0;

    auto transfer = std::make_unique<CTransfer>(*this);
    CTransfer& t = *transfer;
    t.multi = curl_multi_init();
    t.easy = curl_easy_init();
    if (!t.multi || !t.easy) {
        Fail(kFailedToStart, kResolve, ENOMEM);
        return true;
    }
    t.url = RequestUrl(request);
    t.target = request.downloadPath;
    t.partPath = t.target.empty() ? std::string() : t.target + ".part";

    // The request's own header lines; the library adds none of its own but the request line
    // ("Accept" and "Expect" are switched off, the others are not set).
    for (const std::string& line : FormatRequestHeaders(request)) {
        // "Name:" with nothing after it would remove the header: "Name;" sends it empty.
        std::string entry = line;
        if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, ": ") == 0)
            entry.replace(entry.size() - 2, 2, ";");
        t.headers = curl_slist_append(t.headers, entry.c_str());
    }
    t.headers = curl_slist_append(t.headers, "Accept:");
    t.headers = curl_slist_append(t.headers, "Expect:");

    CURL* easy = t.easy;
    bool failed = false;
    auto set = [&failed](CURLcode code) { failed = failed || code != CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, t.url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    // A proxy from the environment serves everything but this machine.
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t.headers));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CTransfer::Write));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t));
    set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024));
    if (m_connectTimeout != 0)
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_connectTimeout)));
    const uint64_t limit = t.target.empty() ? m_maxBody : m_maxDownload;
    set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit)));
    if (request.post) {
        t.body = request.body;
        set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size())));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t.body.data()));
    }
    if (failed || curl_multi_add_handle(t.multi, easy) != CURLM_OK) {
        Fail(kFailedToStart, kResolve, 0);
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
    int running = 0;
    curl_multi_perform(t.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(t.multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            Complete(message->data.result);
            return true;
        }
    }
    const Clock::time_point now = Clock::now();
    const curl_off_t count = t.Count();
    if (count != t.lastCount) {
        t.lastCount = count;
        t.lastActivity = now;
    } else if (now - t.lastActivity >= std::chrono::milliseconds(m_idleTimeout)) {
        if (t.Connected())
            Fail(kReceiveFailed, kReceiveTimeout, 0);
        else
            Fail(kSendFailed, kConnectTimeout, 0);
        return true;
    }
    return false;
}

void CHttpSocket::Complete(int curlResult)
{
    CTransfer& t = *m_transfer;
    const CURLcode code = static_cast<CURLcode>(curlResult);
    if (code != CURLE_OK) {
        const int os = t.OsError();
        if (IsTlsFailure(code))
            return Fail(kSendFailed, kConnect, 0);
        if (!t.Connected()) {
            switch (code) {
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
                return Fail(kFailedToStart, kResolve, os);
            case CURLE_URL_MALFORMAT:
            case CURLE_UNSUPPORTED_PROTOCOL:
                return Fail(kFailedToStart, kResolve, 0);
            case CURLE_OPERATION_TIMEDOUT:
                return Fail(kSendFailed, kConnectTimeout, 0);
            default:
                return Fail(kSendFailed, kConnect, os);
            }
        }
        switch (code) {
        case CURLE_SEND_ERROR:
            return Fail(kSendFailed, kSend, os);
        case CURLE_OPERATION_TIMEDOUT:
            return Fail(kReceiveFailed, kReceiveTimeout, 0);
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
            return Fail(kReceiveFailed, kClosedEarly, 0);
        case CURLE_FILESIZE_EXCEEDED:
            return Fail(kReceiveFailed, kReceive, EFBIG);
        case CURLE_WRITE_ERROR:
            if (t.tooLarge)
                return Fail(kReceiveFailed, kReceive, EFBIG);
            return Fail(kReceiveFailed, kWrite, t.writeErrno);
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2:
        case CURLE_HTTP3:
            return Fail(kReceiveFailed, kBadResponse, 0);
        default:
            return Fail(kReceiveFailed, kReceive, os);
        }
    }

    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    m_status = static_cast<int>(status);
    if (!t.target.empty()) {
        const bool success = status >= 200 && status <= 299;
        if (!success) {
            t.DiscardPart();
        } else {
            // An empty body still replaces the target (with an empty file).
            if (!t.file && t.OpenPart())
                return Fail(kReceiveFailed, kWrite, t.writeErrno);
            errno = 0;
            const bool flushed = std::fflush(t.file.get()) == 0;
            if (!flushed) {
                int error = errno;
                t.DiscardPart();
                return Fail(kReceiveFailed, kWrite, error);
            }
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
