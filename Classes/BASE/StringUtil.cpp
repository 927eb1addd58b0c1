// Byte-string helpers with the C library's conversion rules.
#include "BASE/StringUtil.h"

#include "BASE/Encoding.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace velmora {

// Parses numbers, replaces and trims text, folds case, percent-encodes and formats, keeping no
// state between calls. Text is handled as plain bytes except in ReplaceAll, which steps by whole
// characters of the given encoding. The number parsers accept null as 0 and clamp to 32 bits
// instead of failing, so callers get no error signal from them.
int32_t StrToInt(const char* text)
{
    if (!text)
        return 0;
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    // strtoll has clamped to 64 bits by now, so "99999999999" arrives intact and ends as
    // 2147483647 instead of wrapping in the cast.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t StrToHex(const char* text)
{
    if (!text)
        return 0;
    unsigned long long value = std::strtoull(text, nullptr, 16);
    // "1FFFFFFFF" needs 33 bits and so gives 0xFFFFFFFF.
    return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}

std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to,
                       EncodingKind kind)
{
    // An empty `from` would match at every position without advancing `i`, and the loop would
    // never end.
    if (from.empty())
        return text;
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
            continue;
        }
        // Copy one whole character so that a trail byte never starts a match.
        size_t n = CharacterLength(text.data(), i, text.size(), kind);
        out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string Trim(const std::string& text, const char* chars)
{
    size_t begin = text.find_first_not_of(chars);
    // Without this exit, substr would throw for a text made up only of `chars`.
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(chars);
    // Both ends are inclusive: "  ab " has begin 2 and end 3, so 2 bytes are kept.
    return text.substr(begin, end - begin + 1);
}

static char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

std::string ToLowerAscii(std::string text)
{
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

std::string UrlEncode(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    // Written into room for the worst case, then cut: no growth check per byte.
    std::string out(bytes.size() * 3, '\0');
    char* o = &out[0];
    // The unsigned type keeps `c >> 4` within 0 to 15 for bytes from 0x80 up.
    for (unsigned char c : bytes) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '%';
            *o++ = kHex[c >> 4];
            *o++ = kHex[c & 15];
        }
    }
    // "a b" gets 9 bytes of room and is cut to the 5 of "a%20b".
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it runs on a copy and `args` stays fresh for the real
    // pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        // The extra byte is for the NUL that vsnprintf writes; the second resize drops it.
        out.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&out[0], out.size(), format, args);
        out.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

}  // namespace velmora
