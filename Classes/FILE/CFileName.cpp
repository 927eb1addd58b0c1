// File paths and HTTP URLs.
#include "FILE/CFileName.h"

#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"

#include <vector>

namespace velmora {

// Breaks paths and URLs into their parts. Normalise splits at either slash, resolves "." and "..",
// and joins the rest with one separator; the constructor stores that form and the getters search
// it anew on each call. CUrl first passes the whole text through the same constructor, then
// replaces the path with the part between host and query.
static bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

std::string CFileName::Normalise(const std::string& text, char separator, EncodingKind kind)
{
    std::vector<std::string> parts;
    std::string current;
    auto store = [&parts](const std::string& component) {
        if (component == ".")
            return;
        if (component == "..") {
            // A ".." with nothing left to remove is dropped, so "a/../../b" becomes "b".
            if (!parts.empty())
                parts.pop_back();
            return;
        }
        // Empty components are kept: "/a" is stored as "" and "a", which puts the leading
        // separator back on joining.
        parts.push_back(component);
    };
    for (size_t i = 0; i < text.size();) {
        size_t n = CharacterLength(text.data(), i, text.size(), kind);
        // A Shift_JIS trail byte can equal a backslash (0x5C); the length test keeps it inside its
        // character.
        if (n == 1 && IsSeparator(text[i])) {
            store(current);
            current.clear();
        } else {
            current.append(text, i, n);
        }
        i += n;
    }
    // True when the text ends in a separator, so "a/" keeps its last one. Empty text also counts
    // and becomes a lone separator.
    bool trailing = current.empty();
    if (!trailing)
        store(current);

    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i)
            out += separator;
        out += parts[i];
    }
    if (trailing)
        out += separator;
    return out;
}

CFileName::CFileName(const std::string& text, char separator, EncodingKind kind)
    : m_path(Normalise(text, separator, kind)), m_separator(separator), m_kind(kind)
{
}

// Position of the last separator, skipping bytes inside multi-byte characters.
static size_t LastSeparator(const std::string& path, char separator, EncodingKind kind)
{
    // The scan runs forward from the start because, going backwards, a trail byte can't be told
    // from a single-byte character.
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size();) {
        size_t n = CharacterLength(path.data(), i, path.size(), kind);
        if (n == 1 && path[i] == separator)
            last = i;
        i += n;
    }
    return last;
}

std::string CFileName::GetDirectory() const
{
    size_t pos = LastSeparator(m_path, m_separator, m_kind);
    return pos == std::string::npos ? std::string() : m_path.substr(0, pos);
}

std::string CFileName::GetDirectoryWithSeparator() const
{
    std::string directory = GetDirectory();
    return directory.empty() ? directory : directory + m_separator;
}

std::string CFileName::GetFileName() const
{
    size_t pos = LastSeparator(m_path, m_separator, m_kind);
    return pos == std::string::npos ? m_path : m_path.substr(pos + 1);
}

std::string CFileName::GetStem() const
{
    std::string name = GetFileName();
    // A plain byte search is enough, since no trail byte of the supported encodings equals a dot.
    // "a.tar.gz" gives the stem "a.tar".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string CFileName::GetExtension() const
{
    std::string name = GetFileName();
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string CFileName::GetPathWithoutExtension() const
{
    return GetDirectoryWithSeparator() + GetStem();
}

CUrl::CUrl(const std::string& url) : CFileName(url, '/')
{
    size_t h = url.find("://");
    h = (h == std::string::npos) ? 0 : h + 3;
    size_t p = url.find('/', h);
    // Without a slash after the host, the path stays the normalised whole text and no other part
    // is filled in.
    if (p == std::string::npos)
        return;
    if (h > 0)
        m_scheme = url.substr(0, h);
    if (h < p) {
        m_host = url.substr(h, p - h);
        size_t colon = m_host.find(':');
        if (colon != std::string::npos) {
            // The port must be copied out before the host is cut at the colon.
            m_port = m_host.substr(colon + 1);
            m_host.resize(colon);
        }
    }
    size_t q = url.find('?', p);
    if (q == std::string::npos) {
        m_path = Normalise(url.substr(p), '/', m_kind);
    } else {
        // Only the path is normalised, so slashes and dots inside the query stay as given.
        m_path = Normalise(url.substr(p, q - p), '/', m_kind);
        m_query = url.substr(q);
    }
}

int CUrl::GetPort() const
{
    // 0 means the URL names no port.
    return m_port.empty() ? 0 : StrToInt(m_port);
}

std::string CUrl::GetQuery(bool strip) const
{
    if (strip && !m_query.empty())
        return m_query.substr(1);
    return m_query;
}

}  // namespace velmora
