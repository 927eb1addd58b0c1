// Byte-string helpers with the C library's conversion rules, used across the engine.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
#include <string>

namespace velmora {

// C `atoi`: optional leading white space and sign, then decimal digits; stops at the first
// other character; no digits gives 0. Values beyond 32 bits saturate at INT32_MIN/INT32_MAX.
int32_t StrToInt(const char* text);
inline int32_t StrToInt(const std::string& text) { return StrToInt(text.c_str()); }

// C `strtoul` in base 16: optional white space, optional "0x"/"0X", hexadecimal digits.
uint32_t StrToHex(const char* text);
inline uint32_t StrToHex(const std::string& text) { return StrToHex(text.c_str()); }

// Value of a hexadecimal digit, -1 for any other character.
inline int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Every occurrence of `from` replaced by `to`, left to right, resuming after the inserted
// text. An occurrence whose first byte is the trail byte of a multi-byte character of
// encoding `kind` is not a match.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to,
                       EncodingKind kind = kEncodingShiftJis);

// Leading and trailing bytes of `chars` removed.
std::string Trim(const std::string& text, const char* chars = " \t\r\n");

bool EqualsIgnoreCase(const std::string& a, const std::string& b);
std::string ToLowerAscii(std::string text);

// Percent-encoding of a byte string: every byte except A-Z, a-z, 0-9, "-", ".", "_" and "~"
// becomes "%" and two upper-case hexadecimal digits (a space gives "%20"). Used for form
// bodies and URL parts.
std::string UrlEncode(const std::string& bytes);

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace velmora
