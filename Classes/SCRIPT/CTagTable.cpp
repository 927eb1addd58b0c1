// The interpreter's dispatch table.
#include "SCRIPT/CTagTable.h"

#include <algorithm>

namespace velmora {

bool CTagTable::Register(const std::string& name, TagHandler handler, const TagInfo& info)
{
    if (!m_handlers.emplace(name, std::move(handler)).second)
        return true;
    m_info.emplace(name, info);
    return false;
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
