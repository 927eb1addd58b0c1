// Folder operations and the mapping of engine file names onto the file system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace velmora {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The file-system form of an engine file name: backslashes (outside multi-byte characters)
// become slashes.
std::string ToNativePath(const std::string& name);

// Opens a file for binary reading. A name not found exactly is looked up again ignoring
// ASCII letter case, component by component (games authored on case-insensitive file
// systems mix case). Null on failure. When the file was found only ignoring case, its
// file-system path goes to `foundIgnoringCase` (left alone otherwise).
std::FILE* OpenForReading(const std::string& name, std::string* foundIgnoringCase = nullptr);

// The existing file-system path for `name`, exact or found ignoring case; empty when none.
std::string ResolveExistingPath(const std::string& name);

// Makes `path` the process's current directory. Returns true on failure.
bool SetCurrentFolder(const std::string& path);
std::string GetCurrentFolder();

// Creates every folder named by the text before each separator of `name`, then opens
// `name` for binary writing (truncating). Returns true on failure; on success hands the
// stream to `out` when given, else closes it.
bool CreateFileForWriting(const std::string& name, FileHandle* out = nullptr);

// Flushes a written stream to the disk (after fflush). Returns true on failure.
bool SyncFileToDisk(std::FILE* file);
// Makes the folder entries of the folder holding `path` durable (after a rename); best effort.
void SyncFolderOfFile(const std::string& path);

// Creates one folder; an existing folder is success. Returns true on failure.
bool CreateFolder(const std::string& path);
bool FolderIsWritable(const std::string& path);
bool FileExists(const std::string& path);
// Sets the last-write (and access) time of a file, in seconds since the epoch. Returns true on
// failure.
bool SetFileWriteTime(const std::string& path, int64_t seconds);

// The save folder, chosen at boot (empty: the current folder, which is the game folder).
void SetSaveFolder(const std::string& folder);
const std::string& GetSaveFolder();
// Path of a file in the save folder.
std::string SaveFolderPath(const std::string& name);

// Full path of the running executable.
std::string ExecutablePath();

}  // namespace velmora
