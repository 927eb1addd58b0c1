// Glyph-code rules and their mapping to Unicode through glibc's iconv tables.
#include "TEXT/GlyphCodes.h"

#include "BASE/Encoding.h"

#include <iconv.h>

namespace velmora {

namespace {

// One converter per legacy encoding, opened on first use and kept for the process: a glyph
// that misses the glyph cache converts one code, and opening a converter costs far more.
class CCodeConverter {
public:
    // A failed iconv_open gives -1 rather than null; valid() tests for it, and convert then
    // answers 0 for every code. Naming the byte order in UTF-32LE keeps a byte order mark out of
    // the output.
    explicit CCodeConverter(const char* from) : m_handle(iconv_open("UTF-32LE", from)) {}
    ~CCodeConverter()
    {
        if (valid())
            iconv_close(m_handle);
    }
    CCodeConverter(const CCodeConverter&) = delete;
    CCodeConverter& operator=(const CCodeConverter&) = delete;

    // Exactly one character from `bytes`, or 0.
    char32_t convert(const char* bytes, size_t length)
    {
        if (!valid())
            return 0;
        char input[2] = {bytes[0], length > 1 ? bytes[1] : '\0'};
        // Room for two UTF-32 units, so two bytes that decode to two characters show up as eight
        // bytes written and are turned down below.
        unsigned char output[8] = {};
        char* in = input;
        size_t inLeft = length;
        char* out = reinterpret_cast<char*>(output);
        size_t outLeft = sizeof output;
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);  // reset after an earlier error
        const size_t result = iconv(m_handle, &in, &inLeft, &out, &outLeft);
        // Success needs all three: no error, all input consumed and exactly four bytes written,
        // which is one character.
        if (result == static_cast<size_t>(-1) || inLeft != 0 || sizeof output - outLeft != 4)
            return 0;
        return char32_t(output[0]) | char32_t(output[1]) << 8 | char32_t(output[2]) << 16 |
               char32_t(output[3]) << 24;
    }

private:
    bool valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t m_handle;
};

}  // namespace

uint16_t GlyphCode(const char* bytes, size_t length, EncodingKind kind)
{
    if (length == 0)
        return 0;
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    switch (kind) {
    case kEncodingShiftJis:
    case kEncodingEucJp:
        // A lead byte with its trail byte cut off falls through and is numbered as a single byte.
        if (IsMultiByteLead(lead, kind) && length >= 2)
            return static_cast<uint16_t>(lead << 8 | static_cast<unsigned char>(bytes[1]));
        return lead;
    case kEncodingUtf8: {
        int ones = 0;
        // The count of leading one bits is the sequence length: 0xE3 (1110 0011) gives 3, an ASCII
        // byte gives 0.
        for (unsigned char b = lead; (b & 0x80) && ones < 8; b = static_cast<unsigned char>(b << 1))
            ++ones;
        uint32_t value = lead & (0xFFu >> (ones + 1));
        size_t trail = ones > 1 ? static_cast<size_t>(ones - 1) : 0;
        if (trail > 3)
            trail = 3;
        // For E3 81 82 the value goes 0x3, 0xC1, 0x3042. A sequence cut short by `length` yields
        // the bits gathered so far.
        for (size_t i = 1; i <= trail && i < length; ++i)
            value = value << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3Fu);
        // The cut loses the plane: U+1F600 becomes 0xF600.
        return static_cast<uint16_t>(value);
    }
    default:
        return 0;
    }
}

char32_t GlyphCodeToUnicode(uint16_t code, EncodingKind kind)
{
    if (kind == kEncodingUtf8)
        return (code >= 0xD800 && code <= 0xDFFF) ? 0 : code;
    if (kind != kEncodingShiftJis && kind != kEncodingEucJp)
        return 0;
    if (code < 0x80)
        return code;  // ASCII in both (CP932 keeps 0x5C and 0x7E as ASCII too)
    // Both converters open on the first call that gets this far, whichever encoding it asks for.
    // They hold conversion state and are shared, so calls must not overlap between threads.
    static CCodeConverter shiftJis("CP932");
    static CCodeConverter eucJp("EUC-JP");
    CCodeConverter& converter = kind == kEncodingShiftJis ? shiftJis : eucJp;
    const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    // A one-byte code such as 0xB1 must go in without its zero high byte, which would decode as a
    // character of its own.
    return code < 0x100 ? converter.convert(bytes + 1, 1) : converter.convert(bytes, 2);
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+3042 becomes E3 81 82: the top 4 bits, then two groups of 6.
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string FaceNameToUtf8(const std::string& face, EncodingKind kind)
{
    // Returning early also spares characters above U+FFFF, which a 16-bit glyph code could not
    // carry.
    if (kind == kEncodingUtf8)
        return face;
    std::string out;
    for (size_t i = 0; i < face.size();) {
        const size_t length = CharacterLength(face.data(), i, face.size(), kind);
        const char32_t c = GlyphCodeToUnicode(GlyphCode(face.data() + i, length, kind), kind);
        if (c != 0)
            AppendUtf8(out, c);
        i += length;
    }
    return out;
}

}  // namespace velmora
