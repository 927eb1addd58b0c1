// Glyph codes: how a character of scenario text is numbered, and which Unicode character a
// glyph code stands for in each text encoding.
#pragma once

#include "BASE/Encoding.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

// The 16-bit glyph code of one character, given as its bytes in encoding `kind`:
//   Shift_JIS, EUC-JP: lead byte << 8 | trail byte for a two-byte character, else the byte;
//   UTF-8: the code point (1 to 4 bytes) cut to its low 16 bits;
//   any other kind: 0.
uint16_t GlyphCode(const char* bytes, size_t length, EncodingKind kind);

// The Unicode character a glyph code names: Shift_JIS codes through the CP932 mapping,
// EUC-JP codes through the EUC-JP mapping, UTF-8 codes are UTF-16 units already. 0 when the
// code maps to nothing (an invalid byte pair, a lone surrogate) or the kind is unknown.
char32_t GlyphCodeToUnicode(uint16_t code, EncodingKind kind);

// A face name, bytes in encoding `kind`, in UTF-8 for the platform's font lookup. Characters
// without a Unicode mapping are left out.
std::string FaceNameToUtf8(const std::string& face, EncodingKind kind);

// Appends `character` in UTF-8.
void AppendUtf8(std::string& out, char32_t character);

}  // namespace velmora
