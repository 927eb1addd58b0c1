// Fuzzes the archive index reader: any bytes as an archive file, stand-alone or behind "MZ".
#include "FILE/PackArchives.h"

#include <cstdint>
#include <cstdio>
#include <string>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::FILE* file = ::fmemopen(&bytes[0], bytes.size(), "rb");
    if (!file)
        return 0;
    PackIndex index;
    ReadPackIndex(file, "fuzz.pfs", index);
    std::fclose(file);
    // Every entry kept lies inside the file.
    for (const auto& entry : index) {
        if (uint64_t(entry.second.offset) + entry.second.size > size)
            __builtin_trap();
    }
    return 0;
}
