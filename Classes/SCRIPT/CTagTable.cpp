// The interpreter's dispatch table.
#include "SCRIPT/CTagTable.h"

namespace velmora {

bool CTagTable::Register(const std::string& name, TagHandler handler)
{
    return !m_handlers.emplace(name, std::move(handler)).second;
}

}  // namespace velmora
