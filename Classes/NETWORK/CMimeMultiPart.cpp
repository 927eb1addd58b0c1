// Multipart/form-data parts and bodies.
#include "NETWORK/CMimeMultiPart.h"

#include <cstdint>
#include <random>

namespace velmora {

namespace {

// A quoted header parameter: a quote would end it early, so it goes percent-encoded as
// browsers send it.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // The quote is the one character altered, so a"b becomes "a%22b". Line breaks pass
        // through, and a caller has to refuse them itself, as the save upload does.
        if (c == '"')
            out += "%22";
        else
            out += c;
    }
    out += '"';
    return out;
}

}  // namespace

CMimeMultiPart CMimeMultiPart::Field(const std::string& key, const std::string& value)
{
    return CMimeMultiPart("Content-Disposition: form-data; name=" + Quoted(key), value);
}

CMimeMultiPart CMimeMultiPart::File(const std::string& key, const std::string& fileName, std::string bytes,
                                    const std::string& contentType)
{
    std::string header = "Content-Disposition: form-data; name=" + Quoted(key) + "; filename=" + Quoted(fileName);
    // The header ends without a line break here, because BuildBody adds the blank line that
    // separates it from the data.
    if (!contentType.empty())
        header += "\r\nContent-Type: " + contentType;
    return CMimeMultiPart(std::move(header), std::move(bytes));
}

std::string CMimeMultiPart::BuildBody(const std::vector<CMimeMultiPart>& parts, const std::string& boundary)
{
    // Adds up the exact length so the body grows without reallocating. The 6 is the closing line's
    // two "--" and its CR LF; the 10 per part is "--" (2), CR LF after the boundary (2), the blank
    // line (4) and CR LF after the data (2).
    size_t size = boundary.size() + 6;
    for (const CMimeMultiPart& part : parts)
        size += boundary.size() + part.m_header.size() + part.m_data.size() + 10;
    std::string body;
    body.reserve(size);
    for (const CMimeMultiPart& part : parts) {
        body += "--";
        body += boundary;
        body += "\r\n";
        body += part.m_header;
        body += "\r\n\r\n";
        body += part.m_data;
        body += "\r\n";
    }
    body += "--";
    body += boundary;
    body += "--\r\n";
    return body;
}

std::string CMimeMultiPart::MakeBoundary()
{
    static const char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::string boundary = "VelmoraFormBoundary";
    for (int i = 0; i < 8; ++i) {
        uint32_t bits = device();
        // Takes the lowest byte first and its high digit first: 0x1234abcd adds "cdab3412".
        for (int j = 0; j < 4; ++j, bits >>= 8) {
            boundary += kHex[(bits >> 4) & 15];
            boundary += kHex[bits & 15];
        }
    }
    return boundary;
}

}  // namespace velmora
