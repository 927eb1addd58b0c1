// The pure functions behind `var system=...`, on iconv, libgcrypt and zlib.
#include "VARIABLES/SystemFunctions.h"

#include "BASE/StringUtil.h"

#include <gcrypt.h>
#include <iconv.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace velmora::varfn {

std::optional<std::string> Substr(const std::string& source, int32_t position, int32_t length)
{
    if (position < 0 || length < 0)
        return std::nullopt;
    // A request may end exactly at the end of the text: on "abc", position 3 with length 0 gives
    // an empty string, while position 2 with length 2 needs 4 bytes and gives nothing.
    if (static_cast<int64_t>(position) + length > static_cast<int64_t>(source.size()))
        return std::nullopt;
    return source.substr(static_cast<size_t>(position), static_cast<size_t>(length));
}

int32_t Find(const std::string& source, const std::string& needle)
{
    // An empty needle is found at position 0, even in an empty source.
    size_t at = source.find(needle);
    return at == std::string::npos ? -1 : static_cast<int32_t>(at);
}

std::string Implode(const std::vector<std::string>& items, const std::string& delimiter)
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        // The delimiter goes in front of every item but the first, so an empty list and a list of
        // one empty item both give an empty string.
        if (i > 0)
            out += delimiter;
        out += items[i];
    }
    return out;
}

std::vector<std::string> Explode(const std::string& source, const std::string& delimiter,
                                 const std::string& escape, EncodingKind kind)
{
    // There is one item from the start, so the result is never an empty list: an empty source
    // gives one empty item, and "a,,b," split at "," gives "a", "", "b" and "".
    std::vector<std::string> items(1);
    const char* text = source.data();
    const size_t size = source.size();
    const bool escapes = !escape.empty();
    const char escapeByte = escapes ? escape[0] : '\0';
    // With an empty delimiter this is the byte 0. Such a byte in the source then only ends the
    // fast loop; the split below still asks for a non-empty delimiter.
    const char first = delimiter.empty() ? '\0' : delimiter[0];
    size_t run = 0;  // start of the bytes not yet copied into the current item
    // Appends instead of assigning, because an escape cuts one item into several runs.
    auto flush = [&](size_t end) {
        items.back().append(text + run, end - run);
    };
    // The first delimiter byte occurs at least as often as the whole delimiter, so this count plus
    // one is an upper bound and the list does not reallocate while splitting.
    if (!delimiter.empty())
        items.reserve(static_cast<size_t>(std::count(source.begin(), source.end(), first)) + 1);
    for (size_t pos = 0; pos < size;) {
        // Plain bytes that can start nothing are passed over in a tight loop.
        while (pos < size) {
            char c = text[pos];
            // A byte with the high bit set may begin a multi-byte character, so it leaves the loop
            // to be measured with CharacterLength.
            if ((static_cast<unsigned char>(c) & 0x80) || c == first || (escapes && c == escapeByte))
                break;
            ++pos;
        }
        if (pos >= size)
            break;
        unsigned char byte = static_cast<unsigned char>(text[pos]);
        if (byte & 0x80) {
            size_t length = CharacterLength(text, pos, size, kind);
            // A high byte that is a character by itself falls through and can still match the
            // escape or the delimiter.
            if (length > 1) {
                pos += length;  // a multi-byte character is never a delimiter or an escape
                continue;
            }
        }
        // The escape is tested before the delimiter, so it wins when both begin with the same
        // byte. With "\" as escape and "," as delimiter, a\,b flushes "a", starts the next run at
        // the comma and steps over it; the last flush appends ",b", giving the single item "a,b".
        if (escapes && text[pos] == escapeByte) {
            flush(pos);
            ++pos;
            run = pos;
            // An escape that is the last byte of the source has nothing to protect and is just
            // dropped.
            if (pos < size)
                pos += CharacterLength(text, pos, size, kind);  // copied with the next run
            continue;
        }
        // The first byte is a cheap filter before the full comparison. A delimiter cut short by
        // the end of the source compares unequal and stays ordinary text.
        if (!delimiter.empty() && text[pos] == first && source.compare(pos, delimiter.size(), delimiter) == 0) {
            flush(pos);
            items.emplace_back();
            pos += delimiter.size();
            run = pos;
            continue;
        }
        ++pos;
    }
    flush(size);
    return items;
}

TextCode TextCodeFromName(const std::string& name)
{
    // Names match exactly, in lower case. Anything else becomes kNone, for which IconvName gives
    // nullptr and Convert hands the source back unchanged.
    if (name == "sjis")
        return TextCode::kSjis;
    if (name == "euc")
        return TextCode::kEuc;
    if (name == "jis")
        return TextCode::kJis;
    if (name == "utf8")
        return TextCode::kUtf8;
    return TextCode::kNone;
}

namespace {

// CP932 maps Shift_JIS the way Windows does (0x8160 is U+FF5E); EUC-JP-MS reads the
// vendor rows (circled numbers) that plain EUC-JP rejects.
const char* IconvName(TextCode code)
{
    switch (code) {
    case TextCode::kSjis: return "CP932";
    case TextCode::kEuc: return "EUC-JP-MS";
    case TextCode::kJis: return "ISO-2022-JP";
    case TextCode::kUtf8: return "UTF-8";
    default: return nullptr;
    }
}

// Bytes of the character at `pos` that a failed conversion skips.
size_t SkipLength(const std::string& source, size_t pos, TextCode from)
{
    // In ISO-2022-JP the length of a character depends on the shift state set by earlier escape
    // sequences, which is not tracked here, so the skip is a single byte.
    if (from == TextCode::kJis)
        return 1;
    EncodingKind kind = from == TextCode::kSjis  ? kEncodingShiftJis
                        : from == TextCode::kEuc ? kEncodingEucJp
                                                 : kEncodingUtf8;
    size_t length = CharacterLength(source.data(), pos, source.size(), kind);
    // A broken sequence loses only its first byte: what follows may be a character again.
    if (length > 4)
        return 1;
    for (size_t i = 1; i < length; ++i) {
        unsigned char trail = static_cast<unsigned char>(source[pos + i]);
        // UTF-8 trail bytes have the form 10xxxxxx; for the other two encodings a byte below 0x40
        // cannot be a trail. A Shift_JIS lead 0x81 followed by a line feed (0x0A) therefore skips
        // only the lead, and the line feed survives.
        if (kind == kEncodingUtf8 ? (trail & 0xC0) != 0x80 : trail < 0x40)
            return 1;
    }
    return length;
}

}  // namespace

std::string Convert(const std::string& source, TextCode from, TextCode to)
{
    const char* fromName = IconvName(from);
    const char* toName = IconvName(to);
    if (!fromName || !toName)
        return source;
    iconv_t converter = iconv_open(toName, fromName);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return source;
    // Japanese text grows at most by half between these encodings; E2BIG grows it further.
    std::string out(source.size() + source.size() / 2 + 16, '\0');
    size_t written = 0;
    char* input = const_cast<char*>(source.data());
    size_t inputLeft = source.size();
    for (;;) {
        // Taken anew on each pass, since a resize may have moved the buffer.
        char* output = &out[written];
        size_t outputLeft = out.size() - written;
        // With the input used up, a last call writes the return to the initial shift state.
        bool flushing = inputLeft == 0;
        size_t result = flushing ? iconv(converter, nullptr, nullptr, &output, &outputLeft)
                                 : iconv(converter, &input, &inputLeft, &output, &outputLeft);
        // Saved at once, before another library call can overwrite it.
        int error = errno;
        // Counted after failures too: iconv has already advanced past what it converted, so the
        // next pass resumes from there without repeating output.
        written = out.size() - outputLeft;
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            // Success with input means all of it was consumed, so the next pass is the flushing
            // one. An empty source starts with that pass.
            continue;
        }
        if (error == E2BIG) {
            out.resize(out.size() * 2 + 64);
            continue;
        }
        if (flushing)
            break;
        // Not readable, or not writable in the target: one "?" for the whole character.
        if (written == out.size())
            out.resize(out.size() * 2 + 64);
        out[written++] = '?';
        // EINVAL means the input ends in the middle of a character, so the whole remainder goes
        // under one "?".
        size_t skip = error == EINVAL ? inputLeft
                                      : SkipLength(source, static_cast<size_t>(input - source.data()), from);
        // At least one byte is skipped so that the loop always advances, and at most what is left
        // so that inputLeft cannot wrap below zero.
        skip = std::max<size_t>(1, std::min(skip, inputLeft));
        input += skip;
        inputLeft -= skip;
    }
    iconv_close(converter);
    out.resize(written);
    return out;
}

std::string UrlDecode(const std::string& source)
{
    // Decoding never lengthens the text, so a buffer of the source's size is enough; it is cut to
    // the bytes written at the end.
    std::string out(source.size(), '\0');
    char* o = &out[0];
    const size_t size = source.size();
    for (size_t i = 0; i < size; ++i) {
        char c = source[i];
        if (c == '+') {
            *o++ = ' ';
        } else if (c == '%' && i + 2 < size) {
            int high = HexDigitValue(source[i + 1]);
            int low = HexDigitValue(source[i + 2]);
            *o++ = (high < 0 || low < 0) ? '\0' : static_cast<char>(high * 16 + low);
            // Together with the loop's own increment this passes all three characters, also when
            // the pair was not hexadecimal. "a%41+b" becomes "aA b".
            i += 2;
        } else {
            *o++ = c;
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

std::string Base64Encode(const std::string& bytes)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for every started group of three bytes: 4 bytes make (4 + 2) / 3 = 2 groups,
    // hence 8 characters.
    out.reserve(4 * ((bytes.size() + 2) / 3));
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // The cast to uint8_t keeps bytes from 0x80 up from being sign-extended into the other
        // bits of the group. For "M" (0x4D) alone the group is 0x4D0000, whose top two digits are
        // 19 and 16, giving "TQ==".
        uint32_t group = uint32_t(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1)
            group |= uint32_t(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2)
            group |= static_cast<uint8_t>(bytes[i + 2]);
        out += kDigits[group >> 18];
        out += kDigits[(group >> 12) & 63];
        out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
        out += left > 2 ? kDigits[group & 63] : '=';
    }
    return out;
}

std::string HmacSha1Base64(const std::string& message, const std::string& key)
{
    // libgcrypt is in the process anyway (the desktop libraries under SDL bring it), so the
    // digest costs the start-up nothing. Its first use must check the version.
    static const bool ready = gcry_check_version(nullptr) != nullptr;
    // The check runs once, on the first call, and its result is kept; if it failed, every call
    // returns an empty string.
    if (!ready)
        return std::string();
    // With the HMAC flag the first buffer is the key.
    gcry_buffer_t buffers[2] = {};
    buffers[0].size = buffers[0].len = key.size();
    buffers[0].data = const_cast<char*>(key.data());
    buffers[1].size = buffers[1].len = message.size();
    buffers[1].data = const_cast<char*>(message.data());
    unsigned char digest[20];
    // A failed digest also gives an empty string, which cannot be mistaken for a result: the 20
    // bytes of a SHA-1 digest always encode to 28 characters.
    if (gcry_md_hash_buffers(GCRY_MD_SHA1, GCRY_MD_FLAG_HMAC, digest, buffers, 2) != 0)
        return std::string();
    return Base64Encode(std::string(reinterpret_cast<const char*>(digest), sizeof(digest)));
}

DateFields LocalDate(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    DateFields date;
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 stand for January 2024.
    date.year = local.tm_year + 1900;
    date.month = local.tm_mon + 1;
    date.day = local.tm_mday;
    date.hour = local.tm_hour;
    date.minute = local.tm_min;
    date.second = local.tm_sec;
    return date;
}

std::string FormatDate(const std::string& format, const DateFields& date)
{
    std::string out = format;
    // The long form has to be looked for first, since replacing "yy" inside "yyyy" would print
    // 2024 as "2424". When "yyyy" is present, a separate "yy" stays as text.
    if (out.find("yyyy") != std::string::npos)
        out = ReplaceAll(out, "yyyy", Format("%04d", date.year));
    else
        out = ReplaceAll(out, "yy", Format("%02d", date.year % 100));
    // Case tells months ("MM") from minutes ("mm"). The inserted numbers contain no letters, so a
    // later replacement cannot hit an earlier one: "yyyy/MM/dd" becomes "2024/01/05".
    out = ReplaceAll(out, "MM", Format("%02d", date.month));
    out = ReplaceAll(out, "dd", Format("%02d", date.day));
    out = ReplaceAll(out, "hh", Format("%02d", date.hour));
    out = ReplaceAll(out, "mm", Format("%02d", date.minute));
    out = ReplaceAll(out, "ss", Format("%02d", date.second));
    return out;
}

std::optional<std::time_t> FileWriteTime(const std::string& path)
{
    struct stat info{};
    // Directories and devices also give nothing; only a regular file has a time here.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return info.st_mtime;
}

std::string FormatCrc(uint32_t crc, bool zerox, bool caps)
{
    // Upper case applies to the digits alone, so 0xAB with both options is "0xAB", never "0XAB".
    return Format(caps ? "%s%X" : "%s%x", zerox ? "0x" : "", crc);
}

uint32_t Crc32(uint32_t crc, const void* data, size_t size)
{
    // The value returned can be passed back in as it is, so data read in pieces gets the same CRC
    // as in one run.
    return static_cast<uint32_t>(::crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

}  // namespace velmora::varfn
