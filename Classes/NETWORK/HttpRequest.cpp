// An HTTP request as the engine sends it: URL parsing, header lines, script-input checks.
#include "NETWORK/HttpRequest.h"

#include "BASE/StringUtil.h"
#include "FILE/CFileName.h"

namespace velmora {

// Splits a URL into the fields of an HttpRequest, and turns a filled request back into the URL and
// header lines for the wire. ParseHttpUrl refuses line breaks first, then cuts scheme, authority
// and port by hand and leaves the path and query to CUrl. RequestUrl and FormatRequestHeaders only
// read the request, so its fields must be set before they run. IsGameRelativePath stands apart and
// judges a file name purely as text, without touching the disk.
bool HasLineBreak(const std::string& text)
{
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Fields are filled as the parts are accepted, so after a refusal `request` may hold a mix of old
// and new values.
bool ParseHttpUrl(const std::string& url, HttpRequest& request)
{
    if (HasLineBreak(url))
        return true;
    std::string text = url;
    size_t start = 0;
    request.https = false;
    size_t schemeEnd = text.find("://");
    if (schemeEnd != std::string::npos) {
        std::string scheme = ToLowerAscii(text.substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https")
            return true;
        request.https = scheme == "https";
        start = schemeEnd + 3;
    }
    // The authority ends at the path, the query or the fragment; a missing path is "/".
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = text.size();
    if (end == text.size() || text[end] != '/')
        text.insert(end, "/");
    std::string authority = text.substr(start, end - start);
    if (authority.empty() || authority.find('@') != std::string::npos)
        return true;

    // host, host:port, [v6], [v6]:port
    std::string port;
    size_t colon;
    if (authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos)
            return true;
        // "[::1]:8080" gives close 4 and colon 5. Anything but a colon after the bracket is
        // refused below.
        colon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1 : std::string::npos;
        if (colon == std::string::npos && close + 1 != authority.size())
            return true;
    } else {
        colon = authority.find(':');
    }
    request.host = authority.substr(0, colon);
    if (colon != std::string::npos) {
        port = authority.substr(colon + 1);
        // Five digits at most keep the number within 99999, so the conversion cannot overflow
        // before the range check.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos)
            return true;
        int number = StrToInt(port);
        if (number > 65535)
            return true;
        if (number == 0)
            port.clear();  // port 0 means the scheme's own
    }
    if (request.host.empty() || request.host.find_first_of(" \t") != std::string::npos)
        return true;
    request.port = port;

    // Path and query as the URL helper cuts them (the path normalised).
    CUrl parsed(text.substr(0, start) + "h" + text.substr(end));
    request.target = parsed.GetRequestTarget();
    size_t hash = request.target.find('#');
    if (hash != std::string::npos)
        request.target.resize(hash);
    if (request.target.empty() || request.target[0] != '/')
        request.target.insert(0, "/");
    return false;
}

std::string RequestUrl(const HttpRequest& request)
{
    std::string url = request.https ? "https://" : "http://";
    url += request.host;
    if (!request.port.empty()) {
        url += ':';
        url += request.port;
    }
    url += request.target;
    return url;
}

std::vector<std::string> FormatRequestHeaders(const HttpRequest& request)
{
    std::vector<std::string> lines;
    lines.push_back("Host: " + request.host);
    lines.push_back(std::string("User-Agent: ") + kHttpUserAgent);
    lines.push_back("Connection: Keep-Alive");
    lines.push_back("Cache-Control: no-cache");
    // A POST with an empty body still announces "Content-Length: 0".
    if (request.post)
        lines.push_back("Content-Length: " + std::to_string(request.body.size()));
    for (const auto& [name, value] : request.headers)
        lines.push_back(name + ": " + value);
    return lines;
}

bool IsGameRelativePath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;  // a drive letter
    int depth = 0;
    size_t pos = 0;
    // `pos` may equal the size: "a/" ends with an empty part, which counts for nothing.
    while (pos <= name.size()) {
        size_t next = name.find_first_of("/\\", pos);
        if (next == std::string::npos)
            next = name.size();
        std::string part = name.substr(pos, next - pos);
        if (part == "..") {
            if (--depth < 0)
                return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        pos = next + 1;
    }
    // "a/../b" runs 1, 0, 1 and passes; "a/.." ends at 0, naming the folder itself, and is
    // refused.
    return depth > 0;
}

}  // namespace velmora
