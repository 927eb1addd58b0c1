// The process-wide registry of start-up values (command line, paths, system.ini settings).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

namespace velmora {

using StringMap = std::map<std::string, std::string>;

// Written during boot only; read by everyone afterwards. Reading a present name as another
// kind than it holds is a programming error and throws std::bad_variant_access.
class CDynamicVariables final {
public:
    static CDynamicVariables& Instance();
    static void Release();

    void Set(const std::string& name, const std::string& value) { m_values[name] = value; }
    void Set(const std::string& name, const char* value) { m_values[name] = std::string(value); }
    void Set(const std::string& name, int32_t value) { m_values[name] = value; }
    void Set(const std::string& name, bool value) { m_values[name] = value; }
    void Set(const std::string& name, const StringMap& value) { m_values[name] = value; }

    int32_t GetInt(const std::string& name, int32_t def = 0) const;
    bool GetBool(const std::string& name, bool def = false) const;
    std::string GetString(const std::string& name) const;
    StringMap GetMap(const std::string& name) const;
    bool Has(const std::string& name) const { return m_values.count(name) != 0; }

private:
    using Value = std::variant<std::string, int32_t, bool, StringMap>;
    std::unordered_map<std::string, Value> m_values;

    static std::unique_ptr<CDynamicVariables>& Slot();
};

}  // namespace velmora
