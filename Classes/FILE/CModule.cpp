// Loading the engine's modules with the dynamic loader.
#include "FILE/CModule.h"

#include "FILE/Folders.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

namespace velmora {

std::vector<std::string> CModule::DefaultFolders()
{
    std::vector<std::string> folders;
    const std::string executable = ExecutablePath();
    const size_t slash = executable.rfind('/');
    const std::string executableFolder = slash == std::string::npos ? "" : executable.substr(0, std::max<size_t>(slash, 1));
    // The build's folder only for programs of that build (tests live in its subfolders): an
    // installed engine never loads code from wherever it happened to be built.
    const std::string build = VELMORA_MODULE_BUILD_DIR;
    const bool inBuild = executable.compare(0, build.size() + 1, build + "/") == 0;
    // An installed engine moved to another prefix keeps its modules at the same place beside it.
    for (const std::string& folder : {executableFolder, inBuild ? build : std::string(),
                                      executableFolder.empty() ? "" : executableFolder + "/../" VELMORA_MODULE_INSTALL_SUBDIR,
                                      std::string(VELMORA_MODULE_INSTALL_DIR)}) {
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    return folders;
}

CModule::CModule(std::string fileName, std::string function, std::vector<std::string> folders)
    : m_fileName(std::move(fileName)), m_function(std::move(function)), m_folders(std::move(folders))
{
}

void* CModule::Resolve()
{
    if (m_tried)
        return m_address;
    m_tried = true;
    void* handle = nullptr;
    std::string reason = "no folder to look in";
    std::string searched;
    for (const std::string& folder : m_folders) {
        const std::string path = folder + "/" + m_fileName;
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            m_path = path;
            break;
        }
        const char* error = ::dlerror();
        reason = error ? error : path + ": not loaded";
        // A module that is there but does not load (a library it needs is missing) is the
        // one to explain; the folders after it are not looked in.
        if (::access(path.c_str(), F_OK) == 0) {
            searched.clear();
            break;
        }
        searched += (searched.empty() ? " (looked in " : ", ") + folder;
    }
    if (!handle) {
        m_failure = m_fileName + " cannot be loaded: " + reason + (searched.empty() ? "" : searched + ")");
        return nullptr;
    }
    ::dlerror();
    m_address = ::dlsym(handle, m_function.c_str());
    if (!m_address) {
        const char* error = ::dlerror();
        m_failure = m_fileName + " cannot be loaded: " + (error ? error : m_function + " is null");
    }
    return m_address;
}

std::string CModule::TakeFailure()
{
    std::string failure;
    failure.swap(m_failure);
    return failure;
}

}  // namespace velmora
