// The interpreter's dispatch table.
#include "SCRIPT/CTagTable.h"

#include "SCRIPT/CScriptBlock.h"

#include <algorithm>

namespace velmora {

// The name is the key of both maps, and m_info is written only after the handler went in, so a
// refused duplicate leaves the first handler and its description untouched.
bool CTagTable::Register(const std::string& name, TagHandler handler, const TagInfo& info)
{
    if (!m_handlers.emplace(name, std::move(handler)).second)
        return true;
    m_info.emplace(name, info);
    return false;
}

std::vector<std::string> CTagTable::UnknownAttributes(const TagInfo& info, const CScriptBlock& block)
{
    std::vector<std::string> unknown;
    // Only a null list skips the check; an empty list "" is not null, so each attribute of the
    // block is then reported.
    if (!info.attributes || block.HasAttribute("handler"))
        return unknown;
    for (const auto& item : block.attributes) {
        if (!Accepts(info, item.first))
            unknown.push_back(item.first);
    }
    return unknown;
}

bool CTagTable::Accepts(const TagInfo& info, const std::string& attribute)
{
    if (!info.attributes)
        return true;
    for (const std::string& item : SplitWords(info.attributes)) {
        if (item == attribute)
            return true;
        // With "key*", the size test demands at least one character after "key", and all of those
        // must be digits: "key12" passes, "key" and "key1a" do not.
        if (!item.empty() && item.back() == '*' && attribute.size() >= item.size() &&
            attribute.compare(0, item.size() - 1, item, 0, item.size() - 1) == 0 &&
            attribute.find_first_not_of("0123456789", item.size() - 1) == std::string::npos)
            return true;
    }
    return false;
}

// The list must not be null; Accepts tests for that first.
std::vector<std::string> CTagTable::SplitWords(const char* list)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = list; ; ++c) {
        // The closing NUL also ends a word, so the last one is stored before the loop stops;
        // repeated spaces add no empty words.
        if (*c == ' ' || *c == '\0') {
            if (!word.empty())
                words.push_back(std::move(word));
            word.clear();
            if (*c == '\0')
                break;
        } else {
            word += *c;
        }
    }
    return words;
}

std::vector<std::string> CTagTable::Names() const
{
    std::vector<std::string> names;
    names.reserve(m_handlers.size());
    for (const auto& entry : m_handlers)
        names.push_back(entry.first);
    // An unordered_map has no defined iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora
