// The HTTP client against the test's own server on 127.0.0.1: requests on the wire,
// responses, failures and their codes, downloads, TLS.
#include "NETWORK/CHttpSocket.h"
#include "network/TestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <optional>

namespace velmora::test {
namespace {

// Drives CHttpSocket over real loopback connections and compares what comes back with what the
// server was asked to do. Fetch parses the URL, starts the socket, polls it to the end and copies
// its state into an Outcome, where finished tells a hang from a reported failure. ParseHttpUrl and
// Start both return true on failure. Tests that need headers or an early stop drive the socket
// themselves in the same order: fill the request, Start, then Poll.
struct Outcome {
    bool finished = false;
    int result = 0;
    int code = 0;
    int system = 0;
    std::string body;
};

// Runs one request to its end, polling as the frame loop does.
Outcome Fetch(CHttpSocket& socket, const std::string& url, bool post = false, const std::string& body = "",
            const std::string& download = "")
{
    HttpRequest request;
    request.post = post;
    request.body = body;
    request.downloadPath = download;
    Outcome outcome;
    if (ParseHttpUrl(url, request)) {
        ADD_FAILURE() << "bad URL " << url;
        return outcome;
    }
    // A true return means the request failed at once and is already over, so polling is skipped
    // and the codes are read straight away. Otherwise Poll is called until it returns true; if
    // PollFor's 10 seconds run out first, finished stays false.
    if (!socket.Start(request))
        outcome.finished = PollFor([&] { return socket.Poll(); });
    else
        outcome.finished = true;
    // These are read even when polling ran out of time, so they describe a completed request only
    // if finished is true.
    outcome.result = socket.GetResult();
    outcome.code = socket.GetErrorCode();
    outcome.system = socket.GetSystemError();
    outcome.body = socket.GetBody();
    return outcome;
}

Outcome Fetch(const std::string& url, bool post = false, const std::string& body = "")
{
    // The socket lives only for this call; the body is already copied into the Outcome when it is
    // destroyed.
    CHttpSocket socket;
    return Fetch(socket, url, post, body);
}

std::string Pattern(size_t n, const std::string& block)
{
    std::string out;
    // Whole blocks are added until n is reached and the surplus is cut: 70000 bytes of a 256-byte
    // block take 274 blocks, 70144 bytes, cut back to 70000. An empty block would never end the
    // loop.
    while (out.size() < n)
        out += block;
    out.resize(n);
    return out;
}

// A self-signed certificate and key for 127.0.0.1, made with `openssl req`; true on failure.
bool MakeSelfSignedCertificate(const std::string& certificate, const std::string& key)
{
    // -nodes leaves the key without a passphrase, so the server can load it unattended. The
    // alternative name carries the IP address, so the certificate matches the host and only its
    // issuer is unknown.
    ProcessResult result = RunProcess("/usr/bin/openssl",
                                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                       "-nodes", "-keyout", key, "-out", certificate, "-days", "1", "-subj",
                                       "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return result.exitCode != 0;
}

// Every byte value once, in order.
std::string AllBytes()
{
    std::string block;
    // The counter is an int because a char could never reach 256, and the loop would not end.
    for (int i = 0; i < 256; ++i)
        block += static_cast<char>(i);
    return block;
}

class HttpSocketTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one gets its own server. A failed
    // assertion here keeps the test body from running.
    void SetUp() override { ASSERT_NE(server.Port(), 0) << "test server did not start"; }
    TestServer server;
};

TEST_F(HttpSocketTest, RequestsGoOnTheWireExactlyAsTheEngineFormatsThem)
{
    // /echo sends the request back as the response body, so comparing the body checks the bytes
    // that were really sent, including order and line ends.
    Outcome get = Fetch(server.Url("/echo?x=1"));
    ASSERT_TRUE(get.finished);
    EXPECT_EQ(get.result, 200);
    EXPECT_EQ(get.body, "GET /echo?x=1 HTTP/1.1\r\n"
                        "Host: 127.0.0.1\r\n"
                        "User-Agent: CHttpSocket/1.0 (Windows,iOS) Velmora Framework\r\n"
                        "Connection: Keep-Alive\r\n"
                        "Cache-Control: no-cache\r\n"
                        "\r\n");

    // Built by hand because Fetch has no parameter for extra headers.
    HttpRequest request;
    ASSERT_FALSE(ParseHttpUrl(server.Url("/echo"), request));
    request.post = true;
    request.body = "name=alice&age=20";
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Empty", ""}};
    CHttpSocket socket;
    ASSERT_FALSE(socket.Start(request));
    ASSERT_TRUE(PollFor([&] { return socket.Poll(); }));
    // The body is 17 bytes: 10 for "name=alice", 1 for "&" and 6 for "age=20". An empty header
    // goes out as "X-Empty:" with nothing after the colon, although FormatRequestHeaders leaves a
    // space there.
    EXPECT_EQ(socket.GetBody(), "POST /echo HTTP/1.1\r\n"
                                "Host: 127.0.0.1\r\n"
                                "User-Agent: CHttpSocket/1.0 (Windows,iOS) Velmora Framework\r\n"
                                "Connection: Keep-Alive\r\n"
                                "Cache-Control: no-cache\r\n"
                                "Content-Length: 17\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "X-Empty:\r\n"
                                "\r\n"
                                "name=alice&age=20");
}

TEST_F(HttpSocketTest, ResponsesCompleteWithTheirStatusAndBody)
{
    // 404 and 302 are ordinary results here: a response that arrives whole reports its HTTP
    // status, and negative results are left for failures.
    struct Case {
        std::string path;
        int status;
        std::string body;
    } cases[] = {
        {"/hello", 200, "hello"},
        {"/chunked", 200, "Wikipedia"},
        {"/empty", 200, ""},        // Content-Length: 0 completes at once
        {"/nocontent", 204, ""},
        {"/missing", 404, "not found"},
        {"/redirect", 302, "moved"},  // not followed
        {"/close", 200, "until the end"},  // no length: the body ends with the connection
        {"/big?2097152", 200, Pattern(2097152, "0123456789abcdef")},
    };
    for (const Case& c : cases) {
        Outcome outcome = Fetch(server.Url(c.path));
        ASSERT_TRUE(outcome.finished) << c.path;
        EXPECT_EQ(outcome.result, c.status) << c.path;
        // Compared inside EXPECT_TRUE so that a mismatch prints only the size, not the 2 MiB body
        // of the last row.
        EXPECT_TRUE(outcome.body == c.body) << c.path << ": " << outcome.body.size() << " bytes";
    }
}

TEST_F(HttpSocketTest, FailuresCarryTheirResultAndLocation)
{
    struct Case {
        std::string url;
        int result, code, system;
        uint32_t timeout;
        uint64_t maxBody;
    } cases[] = {
        {"http://127.0.0.1:" + std::to_string(UnusedPort()) + "/x", -2, 199, ECONNREFUSED, 60000, 1 << 20},
        {server.Url("/cut"), -3, 148, 0, 60000, 1 << 20},            // a truncated body is a failure
        {server.Url("/headcut"), -3, 148, 0, 60000, 1 << 20},        // so is a header that never ends,
        {server.Url("/headless"), -3, 148, 0, 60000, 1 << 20},       // even between two of its lines,
        {server.Url("/chunkcut"), -3, 148, 0, 60000, 1 << 20},       // a chunk cut short
        {server.Url("/chunkopen"), -3, 148, 0, 60000, 1 << 20},      // and a missing last chunk
        {server.Url("/silent"), -3, 374, 0, 300, 1 << 20},           // never answers: idle time-out
        {server.Url("/big?5000"), -3, 423, EFBIG, 60000, 4096},      // over the body limit
    };
    for (const Case& c : cases) {
        CHttpSocket socket;
        socket.SetIdleTimeout(c.timeout);
        socket.SetMaxBodySize(c.maxBody);
        Outcome outcome = Fetch(socket, c.url);
        ASSERT_TRUE(outcome.finished) << c.url;
        EXPECT_EQ(outcome.result, c.result) << c.url;
        EXPECT_EQ(outcome.code, c.code) << c.url;
        EXPECT_EQ(outcome.system, c.system) << c.url;
        EXPECT_EQ(outcome.body, "") << c.url;
    }
}

TEST_F(HttpSocketTest, DownloadsReplaceTheTargetOnlyWhenComplete)
{
    TempDir dir;
    const std::string target = dir / "sub/file.bin";
    const std::string old = "old contents";
    const std::optional<std::string> kept;  // the old file stays
    struct Case {
        std::string path;
        int result, code;
        std::optional<std::string> replacedBy;
    } cases[] = {
        {"/missing", 404, 0, kept},  // an error page never replaces the file
        {"/cut", -3, 148, kept},     // neither does a cut connection
        {"/headcut", -3, 148, kept}, // nor one cut inside the header
        {"/headless", -3, 148, kept},
        {"/chunkcut", -3, 148, kept},
        {"/chunkopen", -3, 148, kept},
        {"/close", -3, 238, kept},   // a body that ends with the connection may be cut short
        {"/bin?70000", 200, 0, Pattern(70000, AllBytes())},
        {"/chunked", 200, 0, "Wikipedia"},
        {"/nocontent", 204, 0, ""},  // a complete empty body empties it
    };
    for (const Case& c : cases) {
        dir.Write("sub/file.bin", old);
        CHttpSocket socket;
        Outcome outcome = Fetch(socket, server.Url(c.path), false, "", target);
        ASSERT_TRUE(outcome.finished) << c.path;
        EXPECT_EQ(outcome.result, c.result) << c.path;
        EXPECT_EQ(outcome.code, c.code) << c.path;
        EXPECT_EQ(outcome.body, "") << c.path;  // the body went to the file
        const std::string now = ReadFileBytes(target);
        EXPECT_TRUE(now == (c.replacedBy.value_or(old))) << c.path << ": " << now.size() << " bytes";
        EXPECT_FALSE(std::ifstream(target + ".part").good()) << c.path;
    }
}

TEST_F(HttpSocketTest, ATricklingServerMeetsTheDeadline)
{
    // A byte every 50 ms keeps the idle timer from ever running out, in the body and in the
    // header alike; the deadline ends both.
    for (const char* path : {"/trickle?0.05", "/trickleheader?0.05"}) {
        TempDir dir;
        dir.Write("f.bin", "kept");
        CHttpSocket socket;
        socket.SetIdleTimeout(5000);
        socket.SetDeadline(600);
        Outcome outcome = Fetch(socket, server.Url(path), false, "", dir / "f.bin");
        ASSERT_TRUE(outcome.finished) << path;
        EXPECT_EQ(outcome.result, -3) << path;
        EXPECT_EQ(outcome.code, 374) << path;
        EXPECT_EQ(outcome.system, 0) << path;
        EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "kept") << path;
        EXPECT_FALSE(std::ifstream(dir / "f.bin.part").good()) << path;
    }
}

TEST_F(HttpSocketTest, AbandoningRemovesThePartFile)
{
    TempDir dir;
    dir.Write("f.txt", "kept");
    HttpRequest request;
    ASSERT_FALSE(ParseHttpUrl(server.Url("/slow"), request));
    request.downloadPath = dir / "f.txt";
    CHttpSocket socket;
    ASSERT_FALSE(socket.Start(request));
    // Until some of the body has been written.
    PollFor([&] { return socket.Poll() || std::ifstream(dir / "f.txt.part").good(); });
    // Abandoning halfway must finish the socket at once, delete the .part file and leave the
    // target with its old contents.
    socket.Abandon();
    EXPECT_TRUE(socket.IsFinished());
    EXPECT_FALSE(std::ifstream(dir / "f.txt.part").good());
    EXPECT_EQ(ReadFileBytes(dir / "f.txt"), "kept");
}

TEST(HttpSocketTls, ASelfSignedServerIsRefused)
{
    TempDir dir;
    // The files must exist before the server starts, since their paths are passed on its command
    // line.
    ASSERT_FALSE(MakeSelfSignedCertificate(dir / "cert.pem", dir / "key.pem"));
    TestServer server({"--cert", dir / "cert.pem", "--key", dir / "key.pem"});
    ASSERT_NE(server.Port(), 0);
    // Put together by hand because TestServer::Url gives http addresses only.
    Outcome outcome = Fetch("https://127.0.0.1:" + std::to_string(server.Port()) + "/hello");
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.result, -2);  // the certificate check is on, so TLS is
    // The same pair as for a refused port: a certificate that fails the check counts as a
    // connection that was never made.
    EXPECT_EQ(outcome.code, 199);
    // The same server over plain http is no HTTP server at all.
    Outcome plain = Fetch("http://127.0.0.1:" + std::to_string(server.Port()) + "/hello");
    // Only the sign is checked, since any negative result is a failure, whichever step notices it.
    EXPECT_LT(plain.result, 0);
}

}  // namespace
}  // namespace velmora::test
