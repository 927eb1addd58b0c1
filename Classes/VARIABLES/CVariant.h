// A script value: a byte string or a signed 32-bit integer that converts lazily to the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// One representation is primary (the last one set); the other is computed on first use and
// cached until the next set, which is why the conversions are const.
class CVariant final {
public:
    CVariant() = default;  // the integer 0
    explicit CVariant(int32_t value) : m_number(value) {}
    explicit CVariant(std::string_view text) : m_text(text), m_isString(true) {}

    // Integer: its "%d" text. String: the text.
    const std::string& ToString() const;
    // String: hexadecimal after "0x"/"0X", else decimal, with the unsigned C conversion taken
    // as signed ("-5" is -5, "0xFFFFFFFF" is -1, "abc" is 0, overflow is -1).
    int32_t ToInt() const;

    void SetString(std::string_view text);
    void SetInt(int32_t value);

    bool IsString() const { return m_isString; }
    // Integer: true. String: hexadecimal digits after "0x"/"0X", or decimal digits after an
    // optional '-'; an empty remainder counts, so "", "-" and "0x" are numeric.
    bool IsNumeric() const;

    // The conversions of a string value, usable without a CVariant.
    static int32_t TextToInt(std::string_view text);
    static bool TextIsNumeric(std::string_view text);

private:
    mutable std::string m_text;
    mutable int32_t m_number = 0;
    bool m_isString = false;
    mutable bool m_cacheValid = false;
};

}  // namespace velmora
