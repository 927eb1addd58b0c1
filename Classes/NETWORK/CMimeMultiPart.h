// One part of a multipart/form-data body, and the body built from a list of them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora {

class CMimeMultiPart {
public:
    // A plain field: `Content-Disposition: form-data; name="key"` and the value.
    static CMimeMultiPart Field(const std::string& key, const std::string& value);
    // An attached file: the header also carries the file name (without folders), and a
    // Content-Type line when `contentType` is not empty.
    static CMimeMultiPart File(const std::string& key, const std::string& fileName, std::string bytes,
                               const std::string& contentType = std::string());
    virtual ~CMimeMultiPart() = default;

    const std::string& GetHeader() const { return m_header; }
    const std::string& GetData() const { return m_data; }

    // The body: for every part "--" boundary CR LF, header CR LF CR LF, data CR LF; then
    // "--" boundary "--" CR LF. The boundary is what Content-Type names.
    static std::string BuildBody(const std::vector<CMimeMultiPart>& parts, const std::string& boundary);
    // A fresh random boundary (not derived from the clock, so no two requests share one and
    // no body can be crafted to contain it in advance).
    static std::string MakeBoundary();

private:
    CMimeMultiPart(std::string header, std::string data) : m_header(std::move(header)), m_data(std::move(data)) {}

    std::string m_header;
    std::string m_data;
};

}  // namespace velmora
