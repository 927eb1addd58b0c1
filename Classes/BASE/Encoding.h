// The multi-byte character rule that every text scanner of the engine uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// Text encoding kinds of scenario text and names.
enum EncodingKind : int {
    kEncodingShiftJis = 0,
    kEncodingEucJp = 1,
    kEncodingUtf8 = 2,
};

// Number of trail bytes that follow `lead` in encoding `kind`; 0 for a single-byte character.
//   Shift_JIS: leads 0x81-0x9F and 0xE0-0xFC, one trail byte.
//   EUC-JP:    leads 0xA1-0xF4 and 0x8E, one trail byte.
//   UTF-8:     any byte with the top bit set, (leading 1 bits - 1) trail bytes.
//   other kinds: no leads.
inline int TrailByteCount(unsigned char lead, EncodingKind kind)
{
    switch (kind) {
    case kEncodingShiftJis:
        return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 1 : 0;
    case kEncodingEucJp:
        return ((lead >= 0xA1 && lead <= 0xF4) || lead == 0x8E) ? 1 : 0;
    case kEncodingUtf8: {
        int ones = 0;
        for (unsigned char b = lead; b & 0x80; b = static_cast<unsigned char>(b << 1))
            ++ones;
        return ones > 0 ? ones - 1 : 0;
    }
    default:
        return 0;
    }
}

inline bool IsMultiByteLead(unsigned char byte, EncodingKind kind)
{
    return TrailByteCount(byte, kind) > 0;
}

// Byte length of the character starting at text[pos], never running past `size`.
inline size_t CharacterLength(const char* text, size_t pos, size_t size, EncodingKind kind)
{
    size_t n = 1 + static_cast<size_t>(TrailByteCount(static_cast<unsigned char>(text[pos]), kind));
    return pos + n > size ? size - pos : n;
}

// Encoding kind of a game's text named by its `system.ini` CHARSET value: "utf-8" (any case)
// is UTF-8, everything else Shift_JIS.
EncodingKind EncodingKindFromCharset(const std::string& charset);

// At most the first `maxBytes` bytes of `text`, ending on a whole character of `kind`.
std::string CutText(const std::string& text, size_t maxBytes, EncodingKind kind);

// `text` with every control character made a '?': the C0 codes but tab, DEL, and in UTF-8
// the C1 codes (U+0080-U+009F). A terminal then cannot be made to move its cursor, start a
// line, change colours or drop the rest of the line. Valid characters are kept whole.
std::string ReplaceControlCharacters(const std::string& text, EncodingKind kind);

// iconv's name of a text encoding kind (Shift_JIS as Windows writes it: CP932).
const char* IconvCharset(EncodingKind kind);

// The offset of the first byte of `text` that does not decode in `kind`, or npos when all
// of it does.
size_t FirstUndecodableByte(const std::string& text, EncodingKind kind);

// `text` converted between two iconv encodings; bytes that do not convert become '?'.
std::string ConvertEncoding(const std::string& text, const char* from, const char* to);

// ConvertEncoding for many texts between the same two encodings, with one iconv handle.
class CEncodingConverter final {
public:
    CEncodingConverter(const char* from, const char* to);
    ~CEncodingConverter();
    CEncodingConverter(const CEncodingConverter&) = delete;
    CEncodingConverter& operator=(const CEncodingConverter&) = delete;
    // `text` unchanged when iconv knows neither encoding.
    std::string Convert(const std::string& text);

private:
    void* m_handle;  // iconv_t, or null
};

}  // namespace velmora
