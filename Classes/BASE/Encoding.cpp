// Encodings: the kind a configuration names, and conversions between encodings.
#include "BASE/Encoding.h"

#include "BASE/StringUtil.h"

#include <iconv.h>

#include <cerrno>

namespace velmora {

EncodingKind EncodingKindFromCharset(const std::string& charset)
{
    if (EqualsIgnoreCase(charset, "utf-8"))
        return kEncodingUtf8;
    return kEncodingShiftJis;
}

std::string CutText(const std::string& text, size_t maxBytes, EncodingKind kind)
{
    if (text.size() <= maxBytes)
        return text;
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + CharacterLength(text.data(), end, text.size(), kind);
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::string ReplaceControlCharacters(const std::string& text, EncodingKind kind)
{
    // Byte by byte: no trail byte of a valid character is a C0 code or DEL in any of the
    // encodings, and a broken character must not carry one past the check either.
    std::string out = text;
    for (size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
            out[i] = '?';
        } else if (kind == kEncodingUtf8 && byte == 0xC2 && i + 1 < out.size() &&
                   static_cast<unsigned char>(out[i + 1]) >= 0x80 && static_cast<unsigned char>(out[i + 1]) <= 0x9F) {
            out.replace(i, 2, "?");  // U+0080-U+009F
        }
    }
    return out;
}

const char* IconvCharset(EncodingKind kind)
{
    switch (kind) {
    case kEncodingEucJp: return "EUC-JP";
    case kEncodingUtf8: return "UTF-8";
    default: return "CP932";
    }
}

size_t FirstUndecodableByte(const std::string& text, EncodingKind kind)
{
    iconv_t converter = iconv_open("UTF-8", IconvCharset(kind));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string::npos;
    char* input = const_cast<char*>(text.data());
    size_t inputLeft = text.size();
    size_t bad = std::string::npos;
    char buffer[1024];
    while (inputLeft > 0) {
        char* output = buffer;
        size_t outputLeft = sizeof buffer;
        if (iconv(converter, &input, &inputLeft, &output, &outputLeft) == static_cast<size_t>(-1) && errno != E2BIG) {
            bad = text.size() - inputLeft;
            break;
        }
    }
    iconv_close(converter);
    return bad;
}

std::string ConvertEncoding(const std::string& text, const char* from, const char* to)
{
    return CEncodingConverter(from, to).Convert(text);
}

CEncodingConverter::CEncodingConverter(const char* from, const char* to)
{
    iconv_t handle = iconv_open(to, from);
    m_handle = handle == reinterpret_cast<iconv_t>(-1) ? nullptr : handle;
}

CEncodingConverter::~CEncodingConverter()
{
    if (m_handle)
        iconv_close(static_cast<iconv_t>(m_handle));
}

std::string CEncodingConverter::Convert(const std::string& text)
{
    if (!m_handle)
        return text;
    iconv_t converter = static_cast<iconv_t>(m_handle);
    // A conversion left in a shift state by the last text starts afresh.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(text.size() * 3 / 2 + 8);
    char* input = const_cast<char*>(text.data());
    size_t inputLeft = text.size();
    char buffer[1024];
    while (inputLeft > 0) {
        char* output = buffer;
        size_t outputLeft = sizeof buffer;
        size_t result = iconv(converter, &input, &inputLeft, &output, &outputLeft);
        out.append(buffer, sizeof buffer - outputLeft);
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // An invalid or cut-off sequence: one '?' for its first byte, then go on.
            out += '?';
            ++input;
            --inputLeft;
        }
    }
    return out;
}

}  // namespace velmora
