// The text and caret of a single-line entry, edited a whole character at a time.
#include "UI/CLineEditor.h"

#include <algorithm>

namespace velmora {

// Edits a line of encoded bytes around a caret kept between characters. Steps and cuts measure
// characters with CharacterLength, going forward from a known boundary. WholePrefix serves SetText
// and Insert, which hold the text to kMaxBytes: two two-byte characters under a limit of 3 give 2.
size_t CLineEditor::WholePrefix(const std::string& text, size_t limit) const
{
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t next = pos + CharacterLength(text.data(), pos, text.size(), m_kind);
        if (next > limit)
            break;
        pos = next;
    }
    return pos;
}

void CLineEditor::SetText(const std::string& text)
{
    m_text = text.substr(0, WholePrefix(text, kMaxBytes));
    m_caret = m_text.size();
}

size_t CLineEditor::Insert(const std::string& characters)
{
    // The min keeps the unsigned subtraction from wrapping. With 1022 bytes held, room is 1, and a
    // two-byte character is left out whole.
    const size_t room = kMaxBytes - std::min(kMaxBytes, m_text.size());
    const size_t length = WholePrefix(characters, room);
    m_text.insert(m_caret, characters, 0, length);
    m_caret += length;
    return length;
}

void CLineEditor::Backspace()
{
    if (m_caret == 0)
        return;
    const size_t start = PreviousBoundary(m_caret);
    m_text.erase(start, m_caret - start);
    m_caret = start;
}

void CLineEditor::Delete()
{
    if (m_caret < m_text.size())
        m_text.erase(m_caret, NextBoundary(m_caret) - m_caret);
}

void CLineEditor::Left() { m_caret = PreviousBoundary(m_caret); }

void CLineEditor::Right() { m_caret = NextBoundary(m_caret); }

// After characters of 1 and 2 bytes, offset 3 gives 1; offset 0 gives 0.
size_t CLineEditor::PreviousBoundary(size_t offset) const
{
    size_t pos = 0, previous = 0;
    while (pos < offset && pos < m_text.size()) {
        previous = pos;
        pos += CharacterLength(m_text.data(), pos, m_text.size(), m_kind);
    }
    return previous;
}

size_t CLineEditor::NextBoundary(size_t offset) const
{
    // At the end it returns the size, so Right stays there.
    if (offset >= m_text.size())
        return m_text.size();
    return offset + CharacterLength(m_text.data(), offset, m_text.size(), m_kind);
}

size_t CLineEditor::CharacterIndex(size_t offset) const
{
    size_t pos = 0, count = 0;
    while (pos < offset && pos < m_text.size()) {
        pos += CharacterLength(m_text.data(), pos, m_text.size(), m_kind);
        ++count;
    }
    return count;
}

}  // namespace velmora
