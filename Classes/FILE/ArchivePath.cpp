// The main pack archive's path.
#include "FILE/ArchivePath.h"

namespace velmora {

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

}  // namespace velmora
