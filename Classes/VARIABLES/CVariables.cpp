// A plain table of named script values.
#include "VARIABLES/CVariables.h"

namespace velmora {

int32_t CVariables::GetInt(std::string_view name) const
{
    // Lookup goes through the virtual Find, so a derived store that overrides it also decides what
    // this read sees.
    const CVariant* value = Find(name);
    return value ? value->ToInt() : 0;
}

std::string CVariables::GetString(std::string_view name) const
{
    const CVariant* value = Find(name);
    return value ? value->ToString() : std::string();
}

const CVariant* CVariables::FindOwn(std::string_view name) const
{
    auto it = m_table.find(name);
    return it == m_table.end() ? nullptr : &it->second->value;
}

CVariant* CVariables::FindOwn(std::string_view name)
{
    auto it = m_table.find(name);
    return it == m_table.end() ? nullptr : &it->second->value;
}

CVariant& CVariables::Emplace(std::string_view name)
{
    auto it = m_table.find(name);
    if (it != m_table.end())
        return it->second->value;
    auto entry = std::make_unique<Entry>();
    entry->name.assign(name.data(), name.size());
    // The key must view the entry's own copy, because the caller's bytes may be gone after the
    // call. Taking the view before the move is fine: moving the unique_ptr leaves the Entry at its
    // address.
    std::string_view key = entry->name;
    return m_table.emplace(key, std::move(entry)).first->second->value;
}

}  // namespace velmora
