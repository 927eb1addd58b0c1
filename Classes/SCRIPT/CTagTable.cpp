// The interpreter's dispatch table.
#include "SCRIPT/CTagTable.h"

#include "SCRIPT/CScriptBlock.h"

#include <algorithm>

namespace velmora {

// Keeps what each tag and var function was registered with, and answers lookups and attribute
// checks from it. Registration fills the handler map, the info map and, for tags with required
// attributes, the bucket index that FindRequired searches. Attribute checks all end in Listed,
// which matches one name against one row's list. Lookups that find no row yield an empty one, so
// callers need no null check.
bool CTagTable::Register(const std::string& name, TagHandler handler, TagInfo info)
{
    // The empty name is refused first because Bucket reads the name's first byte.
    if (name.empty() || !m_handlers.emplace(name, std::move(handler)).second)
        return true;
    // The key is taken from the map, not from `name`: the index stores a view of it, and rehashing
    // an unordered_map does not move its elements.
    const auto& [key, stored] = *m_info.emplace(name, std::move(info)).first;
    Required required;
    for (const TagAttribute& attribute : stored.attributes) {
        if (attribute.Required())
            required.push_back(attribute.name);
    }
    if (!required.empty())
        m_required[Bucket(key)].push_back({key, std::move(required)});
    return false;
}

const TagInfo& CTagTable::Info(const std::string& name) const
{
    static const TagInfo kNone;
    auto found = m_info.find(name);
    return found != m_info.end() ? found->second : kNone;
}

std::string CTagTable::KeptAt(TagSave history, int32_t entry) const
{
    // Names is sorted, so when several tags match, the first by byte order is returned whatever
    // the map's own order.
    for (const std::string& name : Names()) {
        const TagInfo& info = Info(name);
        if ((info.save & history) && (entry < 0 || info.entry == entry))
            return name;
    }
    return std::string();
}

const CTagTable::Required* CTagTable::FindRequired(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    // "var" falls in bucket (3 * 7 + 118) % 64 = 11; other names can share it, so the whole name
    // is still compared.
    for (const RequiredEntry& entry : m_required[Bucket(name)]) {
        if (entry.tag == name)
            return &entry.required;
    }
    return nullptr;
}

bool CTagTable::RegisterFunction(const std::string& system, VarFunction function, TagInfo info)
{
    return !m_functions.emplace(system, Function{std::move(function), std::move(info)}).second;
}

const TagInfo& CTagTable::FunctionInfo(const std::string& system) const
{
    static const TagInfo kNone;
    auto found = m_functions.find(system);
    return found != m_functions.end() ? found->second.info : kNone;
}

std::vector<std::string> CTagTable::FunctionNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_functions)
        names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> CTagTable::UnknownAttributes(const CScriptBlock& block) const
{
    std::vector<std::string> unknown = UnknownAttributes(Info(block.text), block);
    if (block.text != "var" || block.HasAttribute("data") || !block.HasAttribute("system"))
        return unknown;
    const TagInfo& function = FunctionInfo(block.GetAttribute("system"));
    // The function's list can only shorten the result; a `system` nobody registered has an empty
    // list and removes nothing.
    unknown.erase(std::remove_if(unknown.begin(), unknown.end(),
                                 [&function](const std::string& name) { return Accepts(function, name); }),
                  unknown.end());
    return unknown;
}

std::vector<std::string> CTagTable::UnknownAttributes(const TagInfo& info, const CScriptBlock& block)
{
    std::vector<std::string> unknown;
    if (block.HasAttribute("handler"))
        return unknown;
    for (const auto& item : block.attributes) {
        if (!Accepts(info, item.first))
            unknown.push_back(item.first);
    }
    return unknown;
}

const TagAttribute* CTagTable::Listed(const TagInfo& info, const std::string& attribute)
{
    const TagAttribute* others = nullptr;
    for (const TagAttribute& listed : info.attributes) {
        const std::string_view item = listed.name;
        if (item == attribute)
            return &listed;
        // A bare "*" is only remembered, so an exact or numbered entry later in the list still
        // wins.
        if (item == "*")
            others = &listed;
        else if (!item.empty() && item.back() == '*' && attribute.size() >= item.size() &&
                 std::string_view(attribute).substr(0, item.size() - 1) == item.substr(0, item.size() - 1) &&
                 attribute.find_first_not_of("0123456789", item.size() - 1) == std::string::npos)
            return &listed;
    }
    return others;
}

std::vector<std::string> CTagTable::SplitWords(const char* list)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* c = list; ; ++c) {
        // The terminator ends a word as a space does, so "a  b" gives "a" and "b", with no empty
        // word between. `list` must not be null.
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
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace velmora
