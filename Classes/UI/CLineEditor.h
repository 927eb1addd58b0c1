// The text and caret of a single-line entry, edited a whole character at a time.
#pragma once

#include "BASE/Encoding.h"

#include <cstddef>
#include <string>

namespace velmora {

// Bytes in the game's encoding with a caret between characters. Character boundaries are
// found by scanning from the start: a Shift_JIS trail byte can look like a lead byte, so a
// backward scan could cut a character in two.
class CLineEditor final {
public:
    static constexpr size_t kMaxBytes = 1023;  // what an entry holds at most

    explicit CLineEditor(EncodingKind kind = kEncodingShiftJis) : m_kind(kind) {}

    // Replaces the text (cut to kMaxBytes at a character boundary); the caret goes to its end.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    size_t GetCaret() const { return m_caret; }
    EncodingKind GetEncoding() const { return m_kind; }

    // Inserts whole characters at the caret, as many as fit in kMaxBytes, and moves the caret
    // past them. Returns the bytes inserted.
    size_t Insert(const std::string& characters);
    void Backspace();  // the character before the caret
    void Delete();     // the character after the caret
    void Left();
    void Right();
    void Home() { m_caret = 0; }
    void End() { m_caret = m_text.size(); }

    // Start of the character before `offset`, and the end of the one starting at `offset`.
    size_t PreviousBoundary(size_t offset) const;
    size_t NextBoundary(size_t offset) const;
    // Number of characters that begin before byte `offset`.
    size_t CharacterIndex(size_t offset) const;

private:
    // The length of `text`'s longest prefix of whole characters that is at most `limit` bytes.
    size_t WholePrefix(const std::string& text, size_t limit) const;

    EncodingKind m_kind;
    std::string m_text;
    size_t m_caret = 0;
};

}  // namespace velmora
