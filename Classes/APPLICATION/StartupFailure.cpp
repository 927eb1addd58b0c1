// The cause of a start-up failure, told in the line before the start-up message.
#include "APPLICATION/StartupFailure.h"

#include "FILE/ArchivePath.h"
#include "FILE/CFile.h"
#include "FILE/PackArchives.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

// Turns a failed start into a sentence for the user, by looking again at the disk and the
// archives. Both functions return an empty string when they find nothing wrong. The error code
// passed to `status` keeps a failed lookup from throwing.
std::string DescribeGameFolderProblem(const std::string& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status))
        return "the game folder " + folder + " does not exist";
    if (!fs::is_directory(status))
        return "the game folder " + folder + " is a file, not a folder";
    return std::string();
}

std::string DescribeBootScriptProblem(const CFileFactory& files, const std::string& bootFile,
                                      const std::string& gameFolder)
{
    const std::string name = bootFile.empty() ? "main.iet" : bootFile;
    std::unique_ptr<CFile> probe = files.Create();
    // Open returns false on success. The name is tried as given, then with ".iet" added: "start"
    // also tries "start.iet".
    if (probe && (!probe->Open(name) || !probe->Open(name + ".iet")))
        return std::string();

    std::string text = "the boot script " + name + " was found neither in the game folder " + gameFolder;
    const std::string& archive = GetPackArchivePath();
    const PackArchiveHealth* health = GetPackArchiveHealth(archive);
    // Without a .pfs beside the game the main archive is the engine itself, which rarely holds one.
    const bool appended = fs::path(archive).extension() != ".pfs";
    // A damaged index in a file other than a .pfs is reported as no archive at all; a damaged .pfs
    // is named below.
    if (!health || (appended && health->damaged)) {
        text += " nor in an archive (no root.pfs or archive named like the engine there)";
    } else {
        text += " nor in the archive " + archive;
        if (health->damaged)
            text += ", whose index is damaged";
    }
    // The main archive is skipped because its state is already told above.
    for (const std::string& damaged : DamagedPackArchives()) {
        if (damaged != archive && fs::path(damaged).extension() == ".pfs")
            text += "; the index of the archive " + damaged + " is damaged";
    }
    return text;
}

}  // namespace velmora
