// An HTTP request as the engine sends it: target, header lines, body, and the checks on what
// a script may put into it.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora {

struct HttpRequest {
    bool post = false;
    bool https = false;
    std::string host;    // as written in the URL (an IPv6 literal keeps its brackets)
    std::string port;    // digits as written; empty = the scheme's own
    std::string target;  // path and query, always beginning with "/"
    // The script's extra headers, in the order they are sent (ascending name).
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;          // POST only
    std::string downloadPath;  // empty: the body is kept in memory
};

// Fills the scheme, host, port and target of `request` from `url`. "http://" and "https://"
// are accepted (no scheme means http); a URL without a path gets "/". Returns true when the
// URL is refused: another scheme, no host, a bad port, or a CR, LF or NUL byte anywhere.
bool ParseHttpUrl(const std::string& url, HttpRequest& request);

// The URL handed to the transfer library: scheme, host, port and target.
std::string RequestUrl(const HttpRequest& request);

// The header lines after the request line, without line ends, in sending order:
//   Host: <host, never with the port>
//   User-Agent: <kHttpUserAgent>
//   Connection: Keep-Alive
//   Cache-Control: no-cache
//   Content-Length: <body size>        (POST only)
//   <name>: <value>                   (the extra headers)
std::vector<std::string> FormatRequestHeaders(const HttpRequest& request);

constexpr const char* kHttpUserAgent = "CHttpSocket/1.0 (Windows,iOS) Velmora Framework";

// A CR, LF or NUL byte: text that would split a request line or header.
bool HasLineBreak(const std::string& text);

// Whether `name` stays inside the game folder: relative (no leading separator, no drive
// letter), not empty, and no ".." climbing above where it starts. Either separator counts.
bool IsGameRelativePath(const std::string& name);

}  // namespace velmora
