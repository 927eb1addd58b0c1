// Process-wide settings of the file layer.
#include "FILE/ArchivePath.h"

namespace velmora {

// Holds two process-wide values behind setters and getters. The path is a function-local static,
// built on first use, so even code running during static initialisation can reach it.
static std::string& ArchivePathSlot()
{
    static std::string path = "root.pfs";
    return path;
}

void SetPackArchivePath(const std::string& path)
{
    ArchivePathSlot() = path;
}

const std::string& GetPackArchivePath()
{
    return ArchivePathSlot();
}

static EncodingKind g_fileNameEncoding = kEncodingShiftJis;

void SetFileNameEncoding(EncodingKind kind)
{
    g_fileNameEncoding = kind;
}

EncodingKind GetFileNameEncoding()
{
    return g_fileNameEncoding;
}

}  // namespace velmora
