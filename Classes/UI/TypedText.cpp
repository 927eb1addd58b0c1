// Text the player types (UTF-8 from the window system) turned into the game's encoding.
#include "UI/TypedText.h"

#include <iconv.h>

#include <cerrno>

namespace velmora {

namespace {

const char* IconvTarget(EncodingKind kind)
{
    switch (kind) {
    case kEncodingEucJp: return "EUC-JP-MS";
    case kEncodingUtf8: return "UTF-8";
    default: return "CP932";  // strict SHIFT_JIS lacks characters players type every day
    }
}

// Bytes of the UTF-8 character at `text`; 1 when it is not a well-formed one.
size_t WellFormedLength(const char* text, size_t size)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    if (lead < 0xC2 || lead > 0xF4)
        return 1;
    const size_t length = 1 + static_cast<size_t>(TrailByteCount(lead, kEncodingUtf8));
    if (length > size)
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 1;
    return length;
}

}  // namespace

std::string TypedTextToGame(const std::string& utf8, EncodingKind kind)
{
    // Control bytes are single bytes in UTF-8 (never part of a longer character): dropped
    // first, so that a NUL cannot cut the text and a line feed cannot break the line.
    std::string input;
    input.reserve(utf8.size());
    for (char c : utf8) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F)
            input += c;
    }
    iconv_t converter = iconv_open(IconvTarget(kind), "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::string();
    std::string out(input.size() + 16, '\0');
    size_t written = 0;
    char* in = input.data();
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* output = &out[written];
        size_t outLeft = out.size() - written;
        const size_t result = iconv(converter, &in, &inLeft, &output, &outLeft);
        const int error = errno;
        written = out.size() - outLeft;
        if (result != static_cast<size_t>(-1))
            break;
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        if (error == EINVAL)
            break;  // a character cut off at the end
        // A character the game's encoding lacks is skipped whole; a byte that begins no
        // UTF-8 character is skipped alone.
        const size_t skip = WellFormedLength(in, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(converter);
    out.resize(written);
    return out;
}

}  // namespace velmora
