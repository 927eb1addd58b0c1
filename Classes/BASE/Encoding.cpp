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

std::string ConvertEncoding(const std::string& text, const char* from, const char* to)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return text;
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
    iconv_close(converter);
    return out;
}

}  // namespace velmora
