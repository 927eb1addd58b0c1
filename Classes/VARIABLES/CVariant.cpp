// Conversions of script values between their string and integer forms.
#include "VARIABLES/CVariant.h"

#include "BASE/StringUtil.h"

#include <charconv>

namespace velmora {

namespace {

bool IsCBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool HasHexPrefix(std::string_view text)
{
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

// The C library's unsigned conversion with a 32-bit unsigned long: blanks, a sign, digits up to
// the first other character; a minus negates modulo 2^32; overflow gives 4294967295 whatever
// the sign. A hexadecimal text has its "0x" prefix and no sign.
int32_t CVariant::TextToInt(std::string_view text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    int base = 10;
    bool negative = false;
    if (HasHexPrefix(text)) {
        base = 16;
        p += 2;
    } else {
        while (p < end && IsCBlank(*p))
            ++p;
        if (p < end && (*p == '+' || *p == '-')) {
            negative = *p == '-';
            ++p;
        }
    }
    uint64_t value = 0;
    for (; p < end; ++p) {
        int digit = base == 16 ? HexDigitValue(*p) : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
        if (digit < 0)
            break;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > UINT32_MAX)
            return -1;  // overflow: 4294967295 as a signed value
    }
    uint32_t result = static_cast<uint32_t>(value);
    if (negative)
        result = 0u - result;
    return static_cast<int32_t>(result);
}

bool CVariant::TextIsNumeric(std::string_view text)
{
    if (HasHexPrefix(text)) {
        for (size_t i = 2; i < text.size(); ++i) {
            if (HexDigitValue(text[i]) < 0)
                return false;
        }
        return true;
    }
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

const std::string& CVariant::ToString() const
{
    if (!m_isString && !m_cacheValid) {
        char buffer[16];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        m_text.assign(buffer, end);
        m_cacheValid = true;
    }
    return m_text;
}

int32_t CVariant::ToInt() const
{
    if (m_isString && !m_cacheValid) {
        m_number = TextToInt(m_text);
        m_cacheValid = true;
    }
    return m_number;
}

void CVariant::SetString(std::string_view text)
{
    m_text.assign(text.data(), text.size());
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::SetInt(int32_t value)
{
    m_number = value;
    m_isString = false;
    m_cacheValid = false;
}

bool CVariant::IsNumeric() const
{
    return !m_isString || TextIsNumeric(m_text);
}

}  // namespace velmora
