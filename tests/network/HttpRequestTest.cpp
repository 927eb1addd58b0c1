// Requests as the engine builds them: URL checks, header lines, download paths, form bodies.
#include "NETWORK/CMimeMultiPart.h"
#include "NETWORK/HttpRequest.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Checks the request-building code as pure string work, with no connection made. A URL is parsed
// into an HttpRequest, and the request is then turned into header lines or back into a URL;
// download names and multipart bodies are judged separately. ParseHttpUrl returns true on failure,
// so good URLs are asserted false and refused ones expected true.
TEST(HttpRequest, UrlsAreCutIntoHostPortAndTarget)
{
    struct Case {
        const char* url;
        bool https;
        const char* host;
        const char* port;
        const char* target;
    } cases[] = {
        {"http://example.test/a/b.php?x=1&y=2", false, "example.test", "", "/a/b.php?x=1&y=2"},
        {"http://example.test:8080", false, "example.test", "8080", "/"},  // no path: "/"
        {"http://example.test:8080?q=1", false, "example.test", "8080", "/?q=1"},
        {"HTTPS://example.test/x", true, "example.test", "", "/x"},
        {"example.test/x", false, "example.test", "", "/x"},  // no scheme: http
        {"http://h:0/x", false, "h", "", "/x"},                 // port 0: the scheme's own
        {"http://[::1]:81/x#frag", false, "[::1]", "81", "/x"},
        {"http://h/a/./b/../c", false, "h", "", "/a/c"},
    };
    for (const Case& c : cases) {
        // A fresh request for each row, so that fields left by one URL cannot satisfy the checks
        // of the next.
        HttpRequest request;
        ASSERT_FALSE(ParseHttpUrl(c.url, request)) << c.url;
        EXPECT_EQ(request.https, c.https) << c.url;
        EXPECT_EQ(request.host, c.host) << c.url;
        EXPECT_EQ(request.port, c.port) << c.url;
        EXPECT_EQ(request.target, c.target) << c.url;
    }
}

TEST(HttpRequest, RefusesOtherSchemesAndSplittingBytes)
{
    const std::string refused[] = {
        "file:///etc/passwd", "ftp://h/x", "http:///x", "http://", "http://h:99999/", "http://h:8o/",
        "http://user@h/", "http://h/x\r\nX-Injected: 1", "http://h/x\n", std::string("http://h/x\0y", 12),
        "http://[::1/x",
    };
    for (const std::string& url : refused) {
        HttpRequest request;
        EXPECT_TRUE(ParseHttpUrl(url, request)) << url;
    }
}

TEST(HttpRequest, HeaderLinesFollowTheEngineOrder)
{
    HttpRequest request;
    ASSERT_FALSE(ParseHttpUrl("http://example.test:8080/p", request));
    request.headers = {{"A-First", "1"}, {"Z-Last", ""}};
    std::vector<std::string> get = FormatRequestHeaders(request);
    std::vector<std::string> expected = {
        "Host: example.test",  // never with the port
        "User-Agent: CHttpSocket/1.0 (Windows,iOS) Velmora Framework",
        "Connection: Keep-Alive",
        "Cache-Control: no-cache",
        "A-First: 1",
        "Z-Last: ",
    };
    EXPECT_EQ(get, expected);
    request.post = true;
    request.body = "name=alice";
    // Index 4 is just behind the four fixed lines, so Content-Length must come before the
    // request's own headers. "name=alice" is 10 bytes.
    expected.insert(expected.begin() + 4, "Content-Length: 10");
    EXPECT_EQ(FormatRequestHeaders(request), expected);
    // The port left out of the Host line must still be in the rebuilt URL.
    EXPECT_EQ(RequestUrl(request), "http://example.test:8080/p");
}

TEST(HttpRequest, DownloadPathsStayInTheGameFolder)
{
    // Both slash and backslash separate folders. "a/../b.txt" climbs back only to the game folder
    // and passes, while "a/../../x" ends one level above it. "a/.." and "." name the folder
    // itself, so they are refused as files.
    struct Case {
        const char* name;
        bool inside;
    } cases[] = {
        {"save/news.txt", true},  {"save\\news.txt", true},  {"a/../b.txt", true}, {"./b.txt", true},
        {"", false},              {"/etc/passwd", false},    {"\\x", false},       {"C:\\x", false},
        {"../x", false},          {"a/../../x", false},      {"a\\..\\..\\x", false}, {"a/..", false},
        {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGameRelativePath(c.name), c.inside) << c.name;
}

TEST(MimeMultiPart, BodyHasThePartsInOrderBetweenBoundaries)
{
    std::vector<CMimeMultiPart> parts = {
        CMimeMultiPart::Field("name", "alice"),
        CMimeMultiPart::File("doc", "note.txt", std::string("a\0b", 3)),
        CMimeMultiPart::Field("q\"uote", ""),
    };
    // The expected body needs its length, 201, because the second part contains a NUL. The quote
    // in the third name becomes %22, so it cannot close the quoted name early.
    EXPECT_EQ(CMimeMultiPart::BuildBody(parts, "B"),
              std::string("--B\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nalice\r\n"
                          "--B\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"note.txt\"\r\n\r\na\0b\r\n"
                          "--B\r\nContent-Disposition: form-data; name=\"q%22uote\"\r\n\r\n\r\n"
                          "--B--\r\n",
                          201));
    EXPECT_EQ(CMimeMultiPart::BuildBody({}, "B"), "--B--\r\n");
}

TEST(MimeMultiPart, BoundariesAreRandom)
{
    std::string a = CMimeMultiPart::MakeBoundary();
    std::string b = CMimeMultiPart::MakeBoundary();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 40u);
    // find_first_not_of takes the text as a set of characters, so this checks the alphabet and not
    // that the boundary starts with those letters.
    EXPECT_EQ(a.find_first_not_of("VelmoraFormBoundary0123456789abcdef"), std::string::npos);
}

}  // namespace
}  // namespace velmora
