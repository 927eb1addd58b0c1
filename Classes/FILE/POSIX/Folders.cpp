// Folder operations on POSIX file systems, with the case-insensitive fallback for lookups.
#include "FILE/Folders.h"

#include "FILE/ArchivePath.h"
#include "BASE/StringUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <unordered_map>

namespace velmora {

// Names are first turned into slash-separated paths, then handed to POSIX calls. Lookups try the
// exact path before anything else; only when that fails does ResolveExistingPath walk it component
// by component through ListFolder, whose scans stay in g_listings for later lookups.
// OpenForReading builds on that walk and reports a path found this way to its caller. The scans
// and the save folder are process-wide variables used without a lock, so calls touching them must
// not overlap across threads.
std::string ToNativePath(const std::string& name)
{
    return ReplaceAll(name, "\\", "/", GetFileNameEncoding());
}

namespace {

// One scan per folder, kept while the folder's modification time stays the same.
struct FolderListing {
    struct timespec mtime {};
    // Lower-cased name to the name on disk. emplace keeps the first of several names differing
    // only in case, so readdir's order decides which one is found.
    std::unordered_map<std::string, std::string> byLowerName;
};
std::map<std::string, FolderListing> g_listings;

// The result points into g_listings: a map keeps its elements in place when others are added, but
// a rescan of the same folder replaces the contents.
const FolderListing* ListFolder(const std::string& folder)
{
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return nullptr;
    auto it = g_listings.find(folder);
    if (it != g_listings.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return &it->second;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return nullptr;
    FolderListing listing;
    // This time was read before the scan, so a folder changed meanwhile normally shows a newer
    // time at the next call and is scanned again.
    listing.mtime = st.st_mtim;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        listing.byLowerName.emplace(ToLowerAscii(name), name);
    }
    ::closedir(dir);
    return &(g_listings[folder] = std::move(listing));
}

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

std::string ResolveExistingPath(const std::string& name)
{
    std::string path = ToNativePath(name);
    if (path.empty())
        return std::string();
    if (Exists(path))
        return path;
    // Rebuild the path component by component, matching each one ignoring case.
    std::string resolved;
    size_t start = 0;
    if (path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    // The bound includes path.size() so that a trailing slash yields one last, empty component:
    // "a/" gives "a", then "", and the result keeps its slash.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == "." || component == "..") {
            // Dot components are copied without a lookup; empty ones, from doubled slashes, are
            // dropped.
            if (!component.empty())
                resolved += component + "/";
            continue;
        }
        std::string candidate = resolved + component;
        if (!Exists(candidate)) {
            // With nothing resolved yet the path is relative, so its first component is sought in
            // the current folder.
            const FolderListing* listing = ListFolder(resolved.empty() ? "." : resolved);
            if (!listing)
                return std::string();
            auto it = listing->byLowerName.find(ToLowerAscii(component));
            if (it == listing->byLowerName.end())
                return std::string();
            candidate = resolved + it->second;
        }
        resolved = candidate;
        if (end < path.size())
            resolved += "/";
    }
    return resolved;
}

std::FILE* OpenForReading(const std::string& name, std::string* foundIgnoringCase)
{
    std::string path = ToNativePath(name);
    if (path.empty())
        return nullptr;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string resolved;
    if (!file) {
        resolved = ResolveExistingPath(name);
        // An equal path means the file exists but would not open, so a second try is pointless.
        if (!resolved.empty() && resolved != path)
            file = std::fopen(resolved.c_str(), "rb");
    }
    if (file) {
        // A folder opens with fopen on Linux but cannot be read as a file.
        struct stat st {};
        if (::fstat(::fileno(file), &st) != 0 || S_ISDIR(st.st_mode)) {
            std::fclose(file);
            return nullptr;
        }
        // `resolved` is still empty when the exact name opened.
        if (!resolved.empty() && foundIgnoringCase)
            *foundIgnoringCase = resolved;
    }
    return file;
}

bool SyncFileToDisk(std::FILE* file)
{
    return ::fsync(::fileno(file)) != 0;
}

void SyncFolderOfFile(const std::string& path)
{
    const std::string native = ToNativePath(path);
    const size_t slash = native.rfind('/');
    // "a.sav" gives ".", "/a.sav" gives "/", "save/a.sav" gives "save".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : native.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return;
    ::fsync(descriptor);
    ::close(descriptor);
}

bool SetCurrentFolder(const std::string& path)
{
    return ::chdir(ToNativePath(path).c_str()) != 0;
}

std::string GetCurrentFolder()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool CreateFolder(const std::string& path)
{
    std::string native = ToNativePath(path);
    if (::mkdir(native.c_str(), 0777) == 0)
        return false;
    // mkdir also fails when the folder exists, so its failure counts only if no folder is there
    // now.
    struct stat st {};
    return !(::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
}

bool CreateFileForWriting(const std::string& name, FileHandle* out)
{
    std::string native = ToNativePath(name);
    // Starting at 1 skips the root slash: "/a/b/c.dat" makes "/a", then "/a/b".
    for (size_t pos = native.find('/', 1); pos != std::string::npos; pos = native.find('/', pos + 1))
        ::mkdir(native.substr(0, pos).c_str(), 0777);  // "already exists" and other errors are ignored
    // A folder that could not be made shows up here, as fopen fails without it.
    FileHandle file(std::fopen(native.c_str(), "wb"));
    if (!file)
        return true;
    if (out)
        *out = std::move(file);
    return false;
}

bool FolderIsWritable(const std::string& path)
{
    std::string native = ToNativePath(path);
    struct stat st {};
    // Creating entries in a folder takes search permission as well as write permission.
    return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(native.c_str(), W_OK | X_OK) == 0;
}

bool FileExists(const std::string& path)
{
    return Exists(ToNativePath(path));
}

bool SetFileWriteTime(const std::string& path, int64_t seconds)
{
    struct timespec times[2] {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    return ::utimensat(AT_FDCWD, ToNativePath(path).c_str(), times, 0) != 0;
}

namespace {
std::string g_saveFolder;
}  // namespace

void SetSaveFolder(const std::string& folder)
{
    g_saveFolder = folder;
}

const std::string& GetSaveFolder()
{
    return g_saveFolder;
}

std::string SaveFolderPath(const std::string& name)
{
    const std::string& folder = g_saveFolder;
    // Joining an empty folder would put a slash in front and point the name at the root.
    if (folder.empty())
        return ToNativePath(name);
    return ToNativePath(folder) + "/" + ToNativePath(name);
}

std::string ExecutablePath()
{
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace velmora
