// The HTTP transport on libcurl's multi interface: one easy handle per exchange, driven by Poll.
// Built into the transport module, whose entry makes these.
#include "NETWORK/IHttpTransport.h"

#include <curl/curl.h>

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

namespace velmora {

namespace {

// curl_global_init is not to be raced with other library users; the engine has one thread and
// initialises it on the first request. The process keeps it until it ends.
void InitLibrary()
{
    // The local static runs the lambda on the first call only; the returned value merely gives it
    // something to hold.
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

HttpTransportOutcome::Error ErrorOf(CURLcode code)
{
    using Outcome = HttpTransportOutcome;
    switch (code) {
    case CURLE_OK:
        return Outcome::kNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Outcome::kCannotResolve;
    case CURLE_URL_MALFORMAT:
        return Outcome::kBadUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return Outcome::kUnsupportedProtocol;
    case CURLE_OPERATION_TIMEDOUT:
        return Outcome::kTimedOut;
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
        return Outcome::kTls;
    case CURLE_SEND_ERROR:
        return Outcome::kSend;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return Outcome::kClosedEarly;
    // Comes from the limit that Start sets from the request's maxSize.
    case CURLE_FILESIZE_EXCEEDED:
        return Outcome::kTooLarge;
    // Write causes this one by returning 0 when the receiver refuses data, so it is reported as a
    // stop and not as a network fault.
    case CURLE_WRITE_ERROR:
        return Outcome::kStopped;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP3:
        return Outcome::kBadResponse;
    // A refused connection (CURLE_COULDNT_CONNECT) has no case of its own and lands here; the
    // outcome's `connected` flag helps to tell it from later trouble.
    default:
        return Outcome::kOther;
    }
}

class CCurlTransport final : public IHttpTransport {
public:
    CCurlTransport() = default;
    ~CCurlTransport() override
    {
        // The easy handle leaves the multi handle before either is destroyed, and the header list
        // goes last because the easy handle refers to it. The null checks cover a Start that
        // failed halfway or did not run.
        if (m_multi && m_easy)
            curl_multi_remove_handle(m_multi, m_easy);
        if (m_easy)
            curl_easy_cleanup(m_easy);
        if (m_multi)
            curl_multi_cleanup(m_multi);
        curl_slist_free_all(m_headers);
    }
    // Not copyable: the handles have one owner, and libcurl holds this object's address as the
    // write callback's user pointer.
    CCurlTransport(const CCurlTransport&) = delete;
    CCurlTransport& operator=(const CCurlTransport&) = delete;

    bool Start(const HttpTransportRequest& request, Receiver receive) override;
    bool Poll() override;
    uint64_t GetBytesMoved() const override;
    bool IsConnected() const override;
    const HttpTransportOutcome& GetOutcome() const override { return m_outcome; }

private:
    static size_t Write(char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CCurlTransport*>(user);
        const size_t n = size * count;
        // Returning anything but `n` makes libcurl abort the transfer with CURLE_WRITE_ERROR.
        return self.m_receive(data, n) ? n : 0;
    }

    // One header line of the response as the library hands it over, its line end included.
    // A 1xx interim response comes with a header of its own: each status line starts afresh.
    static size_t Header(char* data, size_t size, size_t count, void* user)
    {
        auto& self = *static_cast<CCurlTransport*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, 5, "HTTP/") == 0) {
            self.m_head = Head{};
            self.m_head.started = true;
        } else if (line.empty()) {
            self.m_head.ended = self.m_head.started;
        } else if (HasName(line, "content-length")) {
            self.m_head.length = true;
        } else if (HasName(line, "transfer-encoding")) {
            self.m_head.chunked = ContainsIgnoreCase(line, "chunked");
        }
        return n;
    }

    static bool HasName(const std::string& line, const char* name)
    {
        const size_t length = std::strlen(name);
        return line.size() > length && line[length] == ':' && strncasecmp(line.c_str(), name, length) == 0;
    }

    static bool ContainsIgnoreCase(const std::string& text, const char* word)
    {
        const size_t length = std::strlen(word);
        for (size_t i = 0; i + length <= text.size(); ++i) {
            if (strncasecmp(text.c_str() + i, word, length) == 0)
                return true;
        }
        return false;
    }

    // Whether the last response's header ended and said where its body ends. The library
    // takes a connection that closes inside the header for a response without a body.
    void CheckHead(int status)
    {
        using Outcome = HttpTransportOutcome;
        if (!m_head.ended) {
            m_outcome.error = Outcome::kClosedEarly;
            return;
        }
        const bool bodiless = (status >= 100 && status < 200) || status == 204 || status == 304;
        m_outcome.framed = bodiless || m_head.length || m_head.chunked;
    }

    int OsError() const
    {
        long error = 0;
        curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &error);
        return static_cast<int>(error);
    }

    CURLM* m_multi = nullptr;
    CURL* m_easy = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_url;
    std::string m_body;  // the library reads the POST body from here
    Receiver m_receive;
    HttpTransportOutcome m_outcome;
    struct Head {
        bool started = false;  // a status line came
        bool ended = false;    // and the empty line after its header lines
        bool length = false;   // Content-Length
        bool chunked = false;  // Transfer-Encoding: chunked
    } m_head;
};

bool CCurlTransport::Start(const HttpTransportRequest& request, Receiver receive)
{
    InitLibrary();
    m_receive = std::move(receive);
    m_multi = curl_multi_init();
    m_easy = curl_easy_init();
    if (!m_multi || !m_easy) {
        m_outcome.error = HttpTransportOutcome::kOther;
        m_outcome.systemError = ENOMEM;
        return true;
    }
    m_url = request.url;

    // The request's own header lines; the library adds none of its own but the request line
    // ("Accept" and "Expect" are switched off, the others are not set).
    for (const std::string& line : request.headerLines) {
        // "Name:" with nothing after it would remove the header: "Name;" sends it empty.
        std::string entry = line;
        if (entry.size() >= 2 && entry.compare(entry.size() - 2, 2, ": ") == 0)
            entry.replace(entry.size() - 2, 2, ";");
        m_headers = curl_slist_append(m_headers, entry.c_str());
    }
    m_headers = curl_slist_append(m_headers, "Accept:");
    m_headers = curl_slist_append(m_headers, "Expect:");

    CURL* easy = m_easy;
    bool failed = false;
    auto set = [&failed](CURLcode code) { failed = failed || code != CURLE_OK; };
    set(curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1"));
    set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CCurlTransport::Write));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CCurlTransport::Header));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
    set(curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 128L * 1024));
    if (request.connectTimeout != 0)
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout)));
    set(curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxSize)));
    if (request.post) {
        m_body = request.body;
        set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size())));
        set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, m_body.data()));
    }
    if (failed || curl_multi_add_handle(m_multi, easy) != CURLM_OK) {
        m_outcome.error = HttpTransportOutcome::kOther;
        return true;
    }
    return false;
}

bool CCurlTransport::Poll()
{
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        const CURLcode code = message->data.result;
        m_outcome.error = ErrorOf(code);
        m_outcome.connected = IsConnected();
        if (code != CURLE_OK) {
            m_outcome.systemError = OsError();
        } else {
            long status = 0;
            curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
            m_outcome.status = static_cast<int>(status);
            CheckHead(m_outcome.status);
        }
        return true;
    }
    return false;
}

uint64_t CCurlTransport::GetBytesMoved() const
{
    // Sums body bytes both ways plus header and request bytes: 1000 down, 0 up, 200 of headers and
    // a 300-byte request give 1500. A caller can compare successive values to notice a stalled
    // exchange.
    curl_off_t down = 0, up = 0;
    long header = 0, request = 0;
    curl_easy_getinfo(m_easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(m_easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(m_easy, CURLINFO_HEADER_SIZE, &header);
    curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &request);
    return static_cast<uint64_t>(down + up + header + request);
}

// Whether the connection was made (for telling a connect failure from a later one).
bool CCurlTransport::IsConnected() const
{
    curl_off_t connect = 0;
    long request = 0;
    curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connect);
    curl_easy_getinfo(m_easy, CURLINFO_REQUEST_SIZE, &request);
    // Either value is proof enough: the connect time stays 0 until a connection is made, and
    // request bytes need a connection to go out on.
    return connect > 0 || request > 0;
}

}  // namespace

}  // namespace velmora

// The module's one exported function (CModule resolves it by name).
extern "C" __attribute__((visibility("default"))) void VelmoraCreateHttpTransport(std::unique_ptr<velmora::IHttpTransport>* out)
{
    *out = std::make_unique<velmora::CCurlTransport>();
}
// Looking a function up by name loses its type, so this stops the build if the signature drifts
// from the one the loader calls through.
static_assert(std::is_same_v<decltype(VelmoraCreateHttpTransport), velmora::HttpTransportFactory>);
