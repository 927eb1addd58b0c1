// The expression evaluator: scanning into tokens, then reduction by precedence passes.
#include "VARIABLES/CCompute.h"

#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"

#include <algorithm>
#include <cstdint>

namespace velmora {

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The operator starting at p, longest match, or 0. A lone '=', '!', '&' or '|' is no operator:
// it belongs to a name.
uint32_t MatchOperator(const char* p, const char* end, int& length)
{
    const char next = end - p >= 2 ? p[1] : '\0';
    length = 1;
    switch (*p) {
    case '*': return CCompute::kMultiply;
    case '/': return CCompute::kDivide;
    case '%': return CCompute::kModulo;
    case '+': return CCompute::kAdd;
    case '-': return CCompute::kSubtract;
    case '<':
        if (next == '=') {
            length = 2;
            return CCompute::kLessEqual;
        }
        return CCompute::kLess;
    case '>':
        if (next == '=') {
            length = 2;
            return CCompute::kGreaterEqual;
        }
        return CCompute::kGreater;
    default:
        break;
    }
    length = 2;
    if (*p == '=' && next == '=')
        return CCompute::kEqual;
    if (*p == '!' && next == '=')
        return CCompute::kNotEqual;
    if (*p == '&' && next == '&')
        return CCompute::kAnd;
    if (*p == '|' && next == '|')
        return CCompute::kOr;
    length = 0;
    return 0;
}

// A number literal: decimal digits, or "0x"/"0X" and hexadecimal digits. Like the C library's
// signed conversion, a value past 2147483647 stays there.
int32_t ScanNumber(const char*& p, const char* end)
{
    constexpr uint64_t kLimit = INT32_MAX;
    uint64_t value = 0;
    if (*p == '0' && end - p >= 2 && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (int digit; p < end && (digit = HexDigitValue(*p)) >= 0; ++p)
            value = std::min(value * 16 + static_cast<unsigned>(digit), kLimit + 1);
    } else {
        for (; p < end && *p >= '0' && *p <= '9'; ++p)
            value = std::min(value * 10 + static_cast<unsigned>(*p - '0'), kLimit + 1);
    }
    return static_cast<int32_t>(std::min(value, kLimit));
}

// 32-bit wrap-around arithmetic, done unsigned so that no overflow is undefined.
int32_t Wrap(uint32_t value)
{
    return static_cast<int32_t>(value);
}

int32_t Negate(int32_t value)
{
    return Wrap(0u - static_cast<uint32_t>(value));
}

// Groups of the reduction passes, highest precedence first.
constexpr uint32_t kPassGroups[] = {
    CCompute::kMultiply | CCompute::kDivide | CCompute::kModulo,
    CCompute::kAdd | CCompute::kSubtract,
    CCompute::kLess | CCompute::kGreater | CCompute::kLessEqual | CCompute::kGreaterEqual,
    CCompute::kEqual | CCompute::kNotEqual,
    CCompute::kAnd,
    CCompute::kOr,
};

}  // namespace

void CCompute::SetQuoteCharacters(const std::set<char>& quotes)
{
    m_quotes = quotes;
    for (bool& isQuote : m_isQuote)
        isQuote = false;
    for (char quote : m_quotes)
        m_isQuote[static_cast<unsigned char>(quote)] = true;
}

void CCompute::AddQuoteCharacter(char quote)
{
    m_quotes.insert(quote);
    m_isQuote[static_cast<unsigned char>(quote)] = true;
}

void CCompute::NoticeFailure(std::string_view expression)
{
    const Failure failure = m_failure;
    m_failure = Failure::kNone;
    if (!m_failureNotice || expression.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return;
    m_failureNotice(expression, failure == Failure::kDivisionByZero ? "division by zero"
                                : failure == Failure::kTooDeep    ? "nested too deeply"
                                                                  : "malformed");
}

std::string CCompute::Dereference(std::string_view expression)
{
    const char* cursor = expression.data();
    m_failure = Failure::kNone;
    const CVariant* value = Evaluate(cursor, cursor + expression.size());
    if (!value)
        NoticeFailure(expression);
    std::string text = value ? value->ToString() : std::string();
    FreeTemporaries();
    return text;
}

bool CCompute::IsTrue(std::string_view expression)
{
    const char* cursor = expression.data();
    m_failure = Failure::kNone;
    const CVariant* value = Evaluate(cursor, cursor + expression.size());
    if (!value)
        NoticeFailure(expression);
    // An integer's decimal text reads back as the integer itself.
    bool truth = value && (value->IsString() ? StrToInt(value->ToString()) != 0 : value->ToInt() != 0);
    FreeTemporaries();
    return truth;
}

const CVariant* CCompute::Evaluate(const char*& cursor, const char* end)
{
    if (m_depth >= kMaxDepth) {
        m_failure = Failure::kTooDeep;
        return nullptr;
    }
    ++m_depth;
    const size_t base = m_tokens.size();
    const CVariant* result = Scan(cursor, end, base) ? nullptr : Reduce(base);
    m_tokens.resize(base);
    --m_depth;
    return result;
}

// Reads one level into tokens: up to the end or a ')' (consumed). Returns true on failure.
bool CCompute::Scan(const char*& cursor, const char* end, size_t base)
{
    const char* p = cursor;
    bool failed = false;
    while (p < end && !failed) {
        const unsigned char c = static_cast<unsigned char>(*p);
        int length = 0;
        if (IsBlank(c)) {
            ++p;
        } else if (c == ')') {
            ++p;
            break;
        } else if (c >= '0' && c <= '9') {
            failed = PushNumber(base, ScanNumber(p, end));
        } else if (m_isQuote[c]) {
            // A literal ends at the same quote; a backslash keeps the next byte from ending it
            // (both stay in the text); multi-byte characters are stepped over whole.
            const char* start = ++p;
            while (p < end && static_cast<unsigned char>(*p) != c) {
                if (*p == '\\')
                    p += end - p >= 2 ? 2 : 1;
                else
                    p += CharacterLength(p, 0, static_cast<size_t>(end - p), m_encodingKind);
            }
            if (p >= end || !OperandAllowed(base)) {
                failed = true;
            } else {
                m_tokens.push_back({0, Temporary(std::string_view(start, static_cast<size_t>(p - start)))});
                ++p;
            }
        } else if (uint32_t op = MatchOperator(p, end, length)) {
            m_tokens.push_back({op, nullptr});
            p += length;
        } else if (c == '(') {
            ++p;
            const CVariant* value = OperandAllowed(base) ? Evaluate(p, end) : nullptr;
            if (value)
                m_tokens.push_back({0, value});
            else
                failed = true;
        } else {
            failed = ScanIdentifier(p, end, base);
        }
    }
    cursor = p;
    return failed;
}

bool CCompute::OperandAllowed(size_t base) const
{
    return m_tokens.size() == base || m_tokens.back().op != 0;
}

// A sign directly before a literal belongs to it when the operator starts the level or follows
// another operator: "-5", "3 - -5", "2 * -1". Any other operator there fails ("3 - *5").
bool CCompute::PushNumber(size_t base, int32_t value)
{
    const size_t count = m_tokens.size() - base;
    if (count > 0) {
        const uint32_t last = m_tokens.back().op;
        if (last == 0)
            return true;
        if (count == 1 || m_tokens[m_tokens.size() - 2].op != 0) {
            if (last == kSubtract)
                value = Negate(value);
            else if (last != kAdd)
                return true;
            m_tokens.pop_back();
        }
    }
    m_tokens.push_back({0, Temporary(value)});
    return false;
}

// A name runs to a blank, an operator, ')' or the end. A '(' inside it splices the nested
// expression's text into the name: with i = 3, "a(i)b" names "a3b". An unknown name is
// created as the integer 0.
bool CCompute::ScanIdentifier(const char*& p, const char* end, size_t base)
{
    const char* start = p;
    const char* segment = p;
    std::string spliced;  // only built when a '(' splices
    bool splicing = false;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        int length = 0;
        if (IsBlank(c) || c == ')' || MatchOperator(p, end, length))
            break;
        if (m_isQuote[c])
            return true;
        if (c == '(') {
            spliced.append(segment, p);
            splicing = true;
            ++p;
            const CVariant* value = Evaluate(p, end);
            if (!value)
                return true;
            spliced += value->ToString();
            segment = p;
            continue;
        }
        p += CharacterLength(p, 0, static_cast<size_t>(end - p), m_encodingKind);
    }
    if (!OperandAllowed(base))
        return true;
    std::string_view name(start, static_cast<size_t>(p - start));
    if (splicing) {
        spliced.append(segment, p);
        name = spliced;
    }
    const CVariant* value = Find(name);
    if (!value) {
        SetInt(name, 0);
        value = Find(name);
        if (!value)
            return true;
    }
    m_tokens.push_back({0, value});
    return false;
}

const CVariant* CCompute::Reduce(size_t base)
{
    if (m_tokens.size() == base)
        return nullptr;
    uint32_t present = 0;
    for (size_t i = base; i < m_tokens.size(); ++i)
        present |= m_tokens[i].op;
    for (uint32_t group : kPassGroups) {
        if ((present & group) && ReducePass(base, group))
            return nullptr;
    }
    if (m_tokens.size() - base != 1 || m_tokens[base].op != 0)
        return nullptr;
    return m_tokens[base].value;
}

// One pass, left to right, compacting the level in place: each operator of the group joins the
// operand written last (which may be the result of the previous operator) with the operand
// after it. An operator without an operand on either side fails.
bool CCompute::ReducePass(size_t base, uint32_t group)
{
    const size_t size = m_tokens.size();
    size_t write = base;
    for (size_t read = base; read < size; ++read) {
        const Token token = m_tokens[read];
        if (!(token.op & group)) {
            m_tokens[write++] = token;
            continue;
        }
        if (write == base || m_tokens[write - 1].op != 0 || read + 1 >= size || m_tokens[read + 1].op != 0)
            return true;
        const CVariant* result = Apply(token.op, *m_tokens[write - 1].value, *m_tokens[read + 1].value);
        if (!result)
            return true;
        m_tokens[write - 1].value = result;
        ++read;
    }
    m_tokens.resize(write);
    return false;
}

const CVariant* CCompute::Apply(uint32_t op, const CVariant& left, const CVariant& right)
{
    switch (op) {
    case kMultiply:
        return Temporary(Wrap(static_cast<uint32_t>(left.ToInt()) * static_cast<uint32_t>(right.ToInt())));
    case kDivide:
    case kModulo: {
        const int32_t l = left.ToInt();
        const int32_t r = right.ToInt();
        if (r == 0) {
            m_failure = Failure::kDivisionByZero;
            return nullptr;  // no defined result: the evaluation fails
        }
        // x / -1 is the wrapped negation (INT_MIN stays INT_MIN) and x % -1 is 0, which the
        // hardware division would trap on for INT_MIN.
        if (r == -1)
            return Temporary(op == kDivide ? Negate(l) : 0);
        return Temporary(op == kDivide ? l / r : l % r);
    }
    case kAdd:
        if (left.IsNumeric() && right.IsNumeric())
            return Temporary(Wrap(static_cast<uint32_t>(left.ToInt()) + static_cast<uint32_t>(right.ToInt())));
        else {
            const std::string& l = left.ToString();
            const std::string& r = right.ToString();
            std::string joined;
            joined.reserve(l.size() + r.size());
            joined.append(l).append(r);
            return Temporary(joined);
        }
    case kSubtract:
        return Temporary(Wrap(static_cast<uint32_t>(left.ToInt()) - static_cast<uint32_t>(right.ToInt())));
    case kLess:
        return Temporary(left.ToInt() < right.ToInt() ? 1 : 0);
    case kGreater:
        return Temporary(left.ToInt() > right.ToInt() ? 1 : 0);
    case kLessEqual:
        return Temporary(left.ToInt() <= right.ToInt() ? 1 : 0);
    case kGreaterEqual:
        return Temporary(left.ToInt() >= right.ToInt() ? 1 : 0);
    case kEqual:
    case kNotEqual: {
        // Two integers compare as numbers; as soon as one side is a string, as bytes.
        const bool equal = !left.IsString() && !right.IsString() ? left.ToInt() == right.ToInt()
                                                                 : left.ToString() == right.ToString();
        return Temporary((op == kEqual) == equal ? 1 : 0);
    }
    case kAnd:
        return Temporary(left.ToInt() != 0 && right.ToInt() != 0 ? 1 : 0);
    case kOr:
        return Temporary(left.ToInt() != 0 || right.ToInt() != 0 ? 1 : 0);
    default:
        return nullptr;
    }
}

const CVariant* CCompute::Temporary(int32_t value)
{
    return &m_temporaries.emplace_back(value);
}

const CVariant* CCompute::Temporary(std::string_view text)
{
    return &m_temporaries.emplace_back(text);
}

}  // namespace velmora
