// The expression evaluator over a table of script variables.
#pragma once

#include "BASE/Encoding.h"
#include "VARIABLES/CVariables.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Expressions are operands (decimal and 0x literals, quoted strings, variable names,
// parenthesised sub-expressions) joined by binary operators, reduced in six passes:
//   * / %      +  -      < > <= >=      == !=      &&      ||
// A '-' or '+' directly before a number literal is its sign when nothing or an operator comes
// before it. A name that is not defined yet is created as the integer 0. A failed evaluation
// has no value; Dereference and IsTrue tell the failure notice, when one is set, why.
class CCompute : public CVariables {
public:
    // Nesting of parentheses (including those spliced into names) deeper than this fails.
    static constexpr int kMaxDepth = 200;

    // Operator codes, as bits.
    enum Operator : uint32_t {
        kMultiply = 4, kDivide = 8, kModulo = 16, kAdd = 32, kSubtract = 64,
        kLess = 512, kGreater = 1024, kLessEqual = 2048, kGreaterEqual = 4096,
        kEqual = 8192, kNotEqual = 16384, kAnd = 262144, kOr = 524288,
    };

    // Evaluates from `cursor` up to `end` or up to the ')' closing this level, which is consumed;
    // the cursor is left after what was read. Returns the value, or nullptr on failure. The
    // value may be a temporary, valid until FreeTemporaries(), or a variable's own value.
    const CVariant* Evaluate(const char*& cursor, const char* end);
    // Frees the literals and intermediate results of the evaluations so far.
    void FreeTemporaries() { m_temporaries.clear(); }

    // ToString of the expression's value; the empty string when the evaluation fails.
    std::string Dereference(std::string_view expression);
    // A condition holds when its value, read as a decimal integer, is not 0; a failed
    // evaluation is false.
    bool IsTrue(std::string_view expression);

    // Told of a failed Dereference or IsTrue of a non-blank expression: the expression and the
    // reason ("division by zero", "malformed", "nested too deeply").
    using FailureNotice = std::function<void(std::string_view expression, const char* reason)>;
    void SetFailureNotice(FailureNotice notice) { m_failureNotice = std::move(notice); }

    // Bytes that open and close a string literal (none at first).
    const std::set<char>& QuoteCharacters() const { return m_quotes; }
    void SetQuoteCharacters(const std::set<char>& quotes);
    void AddQuoteCharacter(char quote);

    // Encoding kind (BASE/Encoding.h) whose multi-byte characters are kept whole in string
    // literals and names.
    EncodingKind GetEncodingKind() const { return m_encodingKind; }
    void SetEncodingKind(EncodingKind kind) { m_encodingKind = kind; }

private:
    // An operand (op 0) refers to a variable or a temporary; an operator has no value.
    struct Token {
        uint32_t op;
        const CVariant* value;
    };

    bool Scan(const char*& cursor, const char* end, size_t base);
    bool OperandAllowed(size_t base) const;
    bool PushNumber(size_t base, int32_t value);
    bool ScanIdentifier(const char*& p, const char* end, size_t base);
    const CVariant* Reduce(size_t base);
    bool ReducePass(size_t base, uint32_t group);
    const CVariant* Apply(uint32_t op, const CVariant& left, const CVariant& right);
    const CVariant* Temporary(int32_t value);
    const CVariant* Temporary(std::string_view text);

    // Why the evaluation under way failed, for the failure notice.
    enum class Failure { kNone, kDivisionByZero, kTooDeep };
    void NoticeFailure(std::string_view expression);

    Failure m_failure = Failure::kNone;
    FailureNotice m_failureNotice;
    std::set<char> m_quotes;
    bool m_isQuote[256] = {};
    EncodingKind m_encodingKind = kEncodingShiftJis;
    int m_depth = 0;
    // The tokens of every level being scanned; a level owns the tail from its base index.
    std::vector<Token> m_tokens;
    // A deque, so that a temporary's address survives the creation of the next ones.
    std::deque<CVariant> m_temporaries;
};

}  // namespace velmora
