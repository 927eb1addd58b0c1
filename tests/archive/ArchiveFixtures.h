// Helpers of the archive tests: archives built with the writer or byte by byte, and reads.
#pragma once

#include "FILE/CKelPackFile.h"
#include "FILE/CPackWriter.h"
#include "FILE/PackArchives.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace velmora::test {

using Entries = std::map<std::string, std::string>;  // entry name → bytes

inline std::string U32(uint32_t value)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

inline std::string Str(const std::string& text)
{
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// One 268-byte pf0 index entry.
inline std::string Pf0Entry(const std::string& name, uint32_t offset, uint32_t size)
{
    std::string padded = name;
    padded.resize(kPf0NameSize, '\0');
    return padded + U32(offset) + U32(size);
}

// Writes an archive of `entries` to `path` with the engine's writer.
inline void WriteArchive(const std::string& path, PackFormat format, const Entries& entries)
{
    CPackWriter writer(format);
    for (const auto& [name, bytes] : entries)
        writer.AddBytes(name, bytes);
    ASSERT_FALSE(writer.Write(path)) << writer.GetError();
}

// The bytes of `name` opened through the pack-aware lookup, or "(missing)" when it fails.
inline std::string Contents(const std::string& name)
{
    CKelPackFile file;
    if (file.Open(name))
        return "(missing)";
    std::string bytes;
    if (ReadAll(file, bytes))
        return "(short read)";
    return bytes;
}

inline const char* FormatName(PackFormat format)
{
    return format == PackFormat::kPf0 ? "pf0" : format == PackFormat::kPf1 ? "pf1" : "pf2";
}

}  // namespace velmora::test
