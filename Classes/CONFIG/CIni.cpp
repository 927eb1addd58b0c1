// The engine's INI reader.
#include "CONFIG/CIni.h"

#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"

namespace velmora {

// Parse states:
//   between entries: skip CR, LF, tab, space; '[' starts a section name; ';' a comment;
//                    any other byte starts a key.
//   section name:    ']' ends it; CR ignored; '\' takes the next byte literally; anything
//                    else (LF and spaces too) is part of the name, which is not trimmed.
//   key:             '=' starts the value; CR ignored; '\' takes the next byte literally;
//                    anything else is part of the key, LF included (a line without '='
//                    runs into the next line's key).
//   value:           LF ends the entry (key and value trimmed, stored); CR ignored;
//                    everything else, ';' and '\' included, is part of the value.
//   comment:         skipped up to LF.
// A two-byte Shift_JIS character is always copied whole, so its trail byte is never syntax.
// A section header stores the keys collected so far under the current section name,
// replacing any earlier section of that name.
void CIni::Parse(const std::string& text)
{
    enum State { kBetween, kSectionName, kKey, kValue, kComment };
    m_sections.clear();
    State state = kBetween;
    std::string sectionName, key, value;
    Section section;

    auto storeEntry = [&]() {
        section[Trim(key)] = Trim(value);
        key.clear();
        value.clear();
    };

    size_t size = text.find('\0');
    if (size == std::string::npos)
        size = text.size();
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = CharacterLength(text.data(), i, size, kEncodingShiftJis);
        if (length > 1) {
            std::string character = text.substr(i, length);
            i += length - 1;
            switch (state) {
            case kBetween: key = character; state = kKey; break;
            case kSectionName: sectionName += character; break;
            case kKey: key += character; break;
            case kValue: value += character; break;
            case kComment: break;
            }
            continue;
        }
        switch (state) {
        case kBetween:
            if (c == '\r' || c == '\n' || c == '\t' || c == ' ')
                break;
            if (c == '[') {
                m_sections[sectionName] = std::move(section);
                section.clear();
                sectionName.clear();
                state = kSectionName;
            } else if (c == ';') {
                state = kComment;
            } else {
                key.assign(1, static_cast<char>(c));
                state = kKey;
            }
            break;
        case kSectionName:
            if (c == ']')
                state = kBetween;
            else if (c == '\\') {
                if (i + 1 < size)
                    sectionName += text[++i];
            } else if (c != '\r')
                sectionName += static_cast<char>(c);
            break;
        case kKey:
            if (c == '=')
                state = kValue;
            else if (c == '\\') {
                if (i + 1 < size)
                    key += text[++i];
            } else if (c != '\r')
                key += static_cast<char>(c);
            break;
        case kValue:
            if (c == '\n') {
                storeEntry();
                state = kBetween;
            } else if (c != '\r')
                value += static_cast<char>(c);
            break;
        case kComment:
            if (c == '\n')
                state = kBetween;
            break;
        }
    }
    if (!Trim(key).empty())
        storeEntry();
    m_sections[sectionName] = std::move(section);
}

const std::string* CIni::Find(const std::string& section, const std::string& key) const
{
    auto s = m_sections.find(section);
    if (s == m_sections.end())
        return nullptr;
    auto k = s->second.find(key);
    if (k == s->second.end() || k->second.empty())
        return nullptr;
    return &k->second;
}

std::string CIni::GetString(const std::string& section, const std::string& key,
                            const std::string& def) const
{
    const std::string* value = Find(section, key);
    return value ? *value : def;
}

int32_t CIni::GetInt(const std::string& section, const std::string& key, int32_t def) const
{
    const std::string* value = Find(section, key);
    return value ? StrToInt(*value) : def;
}

bool CIni::GetBool(const std::string& section, const std::string& key, bool def) const
{
    const std::string* value = Find(section, key);
    return value ? StrToInt(*value) != 0 : def;
}

}  // namespace velmora
