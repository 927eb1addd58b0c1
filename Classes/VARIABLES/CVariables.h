// A plain table of named script values.
#pragma once

#include "VARIABLES/CVariant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velmora {

// Names are byte strings compared exactly (case-sensitive). Lookups take a string_view and
// never build a std::string. A value's address stays the same while its variable exists, so
// the evaluator can hold pointers to variables while it creates others.
class CVariables {
public:
    CVariables() = default;
    virtual ~CVariables() = default;
    CVariables(const CVariables&) = delete;
    CVariables& operator=(const CVariables&) = delete;

    // The value, or nullptr when there is no such variable.
    virtual const CVariant* Find(std::string_view name) const { return FindOwn(name); }
    // ToInt of the value, 0 when absent. ToString of the value, empty when absent.
    int32_t GetInt(std::string_view name) const;
    std::string GetString(std::string_view name) const;
    // Create the variable when absent, then set it.
    virtual void SetInt(std::string_view name, int32_t value) { Emplace(name).SetInt(value); }
    virtual void SetString(std::string_view name, std::string_view text)
    {
        Emplace(name).SetString(text);
    }

    // Every variable of this table, in no particular order: f(const std::string&, const CVariant&).
    template <class F>
    void ForEach(F&& f) const
    {
        for (const auto& item : m_table)
            f(item.second->name, item.second->value);
    }
    size_t Size() const { return m_table.size(); }
    void Clear() { m_table.clear(); }

protected:
    // This table only, whatever a derived Find consults.
    const CVariant* FindOwn(std::string_view name) const;
    CVariant* FindOwn(std::string_view name);
    // The variable, created as the integer 0 when absent.
    CVariant& Emplace(std::string_view name);

private:
    // The key views the entry's own name, which never moves because the entry is on the heap.
    struct Entry {
        std::string name;
        CVariant value;
    };
    std::unordered_map<std::string_view, std::unique_ptr<Entry>> m_table;
};

}  // namespace velmora
