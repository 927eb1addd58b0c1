// The interpreter's dispatch table.
#include "SCRIPT/CTagTable.h"

namespace velmora {

bool CTagTable::Register(const std::string& name, TagHandler handler, const char* description)
{
    if (!m_handlers.emplace(name, std::move(handler)).second)
        return true;
    if (description)
        m_descriptions.emplace(name, description);
    return false;
}

}  // namespace velmora
