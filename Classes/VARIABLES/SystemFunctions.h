// The pure functions behind `var system=...`: strings, arrays, encodings, digests, dates, files.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace velmora::varfn {

// `length` bytes of `source` from `position`; nothing when either is negative or the request
// runs past the end (the sum is taken in 64 bits, so it cannot wrap).
std::optional<std::string> Substr(const std::string& source, int32_t position, int32_t length);
// Byte position of the first occurrence of `needle`, -1 when absent.
int32_t Find(const std::string& source, const std::string& needle);

std::string Implode(const std::vector<std::string>& items, const std::string& delimiter);
// Splits `source` at each `delimiter`. The first byte of `escape` makes the character after it
// literal and is dropped. Scanning goes character by character in encoding `kind`, so a
// delimiter or escape byte inside a multi-byte character is not one. An empty delimiter
// gives the whole text as one item.
std::vector<std::string> Explode(const std::string& source, const std::string& delimiter,
                                 const std::string& escape, EncodingKind kind);

// The encodings a script names: "sjis", "euc", "jis", "utf8".
enum class TextCode { kNone, kSjis, kEuc, kJis, kUtf8 };
TextCode TextCodeFromName(const std::string& name);
// `source` converted with iconv; a character that cannot be read or written becomes "?".
std::string Convert(const std::string& source, TextCode from, TextCode to);

// "+" is a space; "%" and two hexadecimal digits the byte they spell (any other pair the byte
// 0); a "%" without two characters after it is copied as it is.
std::string UrlDecode(const std::string& source);
std::string Base64Encode(const std::string& bytes);
std::string HmacSha1Base64(const std::string& message, const std::string& key);

// Calendar fields of a local time.
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
DateFields LocalDate(std::time_t time);
// "yyyy" (else "yy"), "MM", "dd", "hh", "mm", "ss" replaced by the fields; other text copied.
std::string FormatDate(const std::string& format, const DateFields& date);

// Last-write time of a file of the file system; nothing when it does not exist.
std::optional<std::time_t> FileWriteTime(const std::string& path);
// CRC-32 as text: lower-case hexadecimal without leading zeros, optionally "0x" and upper case.
std::string FormatCrc(uint32_t crc, bool zerox, bool caps);
// CRC-32 of a byte run, continuing from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

}  // namespace velmora::varfn
