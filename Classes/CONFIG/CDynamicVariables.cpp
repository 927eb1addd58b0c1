// The process-wide registry of start-up values.
#include "CONFIG/CDynamicVariables.h"

namespace velmora {

// Keeps one registry behind a function-local static pointer: the first Instance() call creates it,
// Release() destroys it, and a later Instance() starts with an empty one. The getters fall back to
// a default for absent names.
std::unique_ptr<CDynamicVariables>& CDynamicVariables::Slot()
{
    static std::unique_ptr<CDynamicVariables> instance;
    return instance;
}

CDynamicVariables& CDynamicVariables::Instance()
{
    auto& slot = Slot();
    if (!slot)
        slot.reset(new CDynamicVariables());
    return *slot;
}

void CDynamicVariables::Release()
{
    // References taken from Instance() dangle after this.
    Slot().reset();
}

int32_t CDynamicVariables::GetInt(const std::string& name, int32_t def) const
{
    auto it = m_values.find(name);
    // The default covers only an absent name: a value stored as bool throws here rather than
    // converting.
    return it == m_values.end() ? def : std::get<int32_t>(it->second);
}

bool CDynamicVariables::GetBool(const std::string& name, bool def) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? def : std::get<bool>(it->second);
}

std::string CDynamicVariables::GetString(const std::string& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? std::string() : std::get<std::string>(it->second);
}

StringMap CDynamicVariables::GetMap(const std::string& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? StringMap() : std::get<StringMap>(it->second);
}

}  // namespace velmora
