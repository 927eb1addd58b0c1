// Fuzzes the INI reader: any bytes parse; every stored key and value comes trimmed and is what
// the lookups return, and nothing after a NUL byte counts.
#include "CONFIG/CIni.h"
#include "BASE/StringUtil.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CIni ini;
    ini.Parse(text);
    const std::string absent = "\x01 absent";  // a default no trimmed value can equal
    for (const auto& [name, section] : ini.Sections()) {
        for (const auto& [key, value] : section) {
            if (Trim(key) != key || Trim(value) != value)
                __builtin_trap();
            if (ini.GetString(name, key, absent) != (value.empty() ? absent : value))
                __builtin_trap();
        }
    }
    CIni cut;
    cut.Parse(text + '\0' + "[tail]\nk=v\n" + text);
    if (cut.Sections() != ini.Sections())
        __builtin_trap();
    return 0;
}
