// The engine's INI reader: system.ini, tag.ini and pre-rendered font headers.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace velmora {

// Sections of keys and values, all byte strings, looked up exactly (case-sensitive).
// Any byte sequence parses; see Parse for the syntax.
class CIni final {
public:
    using Section = std::map<std::string, std::string>;

    void Parse(const std::string& text);

    // A missing section or key, or an empty value, gives the default.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& def = std::string()) const;
    // C `atoi` of the value.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t def = 0) const;
    // True when the value's `atoi` is non-zero ("true" and "yes" are false).
    bool GetBool(const std::string& section, const std::string& key, bool def = false) const;

    const std::map<std::string, Section>& Sections() const { return m_sections; }

private:
    std::map<std::string, Section> m_sections;

    const std::string* Find(const std::string& section, const std::string& key) const;
};

}  // namespace velmora
