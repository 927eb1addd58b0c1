// File paths: normalisation and cutting into folder, stem and extension; HTTP URLs.
#pragma once

#include "FILE/ArchivePath.h"

#include <string>

namespace velmora {

// A normalised path. Both "\" and "/" separate components on input (games mix them); the
// normalised path joins components with `separator`. "." components are dropped, ".." removes
// the component before it (never climbing above the first), a leading separator and doubled
// separators survive, and a trailing separator (or an empty text) is kept as one separator.
// Bytes of a multi-byte character (of the file-name encoding unless told otherwise) never
// separate.
class CFileName {
public:
    explicit CFileName(const std::string& text, char separator = '\\',
                       EncodingKind kind = GetFileNameEncoding());
    virtual ~CFileName() = default;

    const std::string& GetPath() const { return m_path; }
    char GetSeparator() const { return m_separator; }

    std::string GetDirectory() const;
    std::string GetDirectoryWithSeparator() const;
    std::string GetFileName() const;
    std::string GetStem() const;
    std::string GetExtension() const;
    std::string GetPathWithoutExtension() const;

    static std::string Normalise(const std::string& text, char separator,
                                 EncodingKind kind = GetFileNameEncoding());

protected:
    std::string m_path;
    char m_separator;
    EncodingKind m_kind;
};

// An HTTP URL cut into scheme ("http://"), host, port (digits as written), path and query
// ("?..."). A URL needs at least "/" after the host; without it only the path is set.
class CUrl final : public CFileName {
public:
    explicit CUrl(const std::string& url);

    const std::string& GetScheme() const { return m_scheme; }
    const std::string& GetHost() const { return m_host; }
    int GetPort() const;
    const std::string& GetPortText() const { return m_port; }
    std::string GetQuery(bool strip = false) const;
    std::string GetRequestTarget() const { return m_path + m_query; }

private:
    std::string m_scheme;
    std::string m_host;
    std::string m_port;
    std::string m_query;
};

}  // namespace velmora
