// Builds pack archives: single files, split volumes, or appended to an "MZ" executable.
#pragma once

#include "FILE/PackArchives.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora {

// Collects entries, then writes them as an archive the engine's reader accepts. Entries are
// written in name order, their bytes one after the other behind the index. Every operation
// that can fail returns true on failure and leaves a message in GetError().
class CPackWriter final {
public:
    // Where an archive appended to an executable records its start.
    enum class StartRecord {
        kHeader,   // the u32 at offset 28 of the "MZ" header
        kTrailer,  // the file's last 4 bytes (offset 28 stays 0)
    };

    explicit CPackWriter(PackFormat format = PackFormat::kPf2) : m_format(format) {}

    // `name` uses "\" between folders and matches the engine's lookups byte for byte.
    void AddBytes(const std::string& name, std::string bytes);
    void AddFile(const std::string& name, const std::string& path, uint64_t size);
    // Adds every regular file below `folder`, named by its path relative to `folder`. Files and
    // folders for which `skip` (given the path) says true are left out. Fails on a symbolic
    // link that leads outside `folder`; links to folders are not followed.
    bool AddFolder(const std::string& folder,
                   const std::function<bool(const std::string&)>& skip = nullptr);

    // One archive in `path`.
    bool Write(const std::string& path);
    // Volumes "<path>.000", "<path>.001", ... of at most `volumeSize` bytes each (an entry that
    // alone is larger gets a volume of its own), each a complete archive. `path` itself becomes
    // an archive without entries (pf1 for the pf0 format, which cannot be empty): the engine
    // looks for volumes only beside an archive it could open.
    bool WriteVolumes(const std::string& path, uint64_t volumeSize);
    // A copy of `executable` with the archive behind it, in `path` (which may be `executable`
    // itself). Only an "MZ" executable can carry an archive: for any other file the engine
    // reads the archive from offset 0.
    bool WriteAppended(const std::string& executable, const std::string& path, StartRecord where);

    const std::string& GetError() const { return m_error; }
    size_t GetEntryCount() const { return m_entries.size(); }

private:
    struct Entry {
        std::string path;   // file holding the bytes, or empty for `bytes`
        std::string bytes;
        uint64_t size = 0;
    };
    using EntryList = std::vector<const std::pair<const std::string, Entry>*>;

    // The index of `entries` with their bytes from `dataStart` on, for an archive starting at
    // `base` in a file named `volumeName`: magic and index, ready to write at `base`.
    std::string BuildIndex(PackFormat format, const EntryList& entries, uint64_t base,
                           const std::string& volumeName) const;
    // Checks names and sizes for `format`; true (with a message) when they cannot be stored.
    bool CheckEntries(PackFormat format, const EntryList& entries, uint64_t base, uint64_t extra);
    // Writes magic, index and bytes of `entries` at the current end of `out` (which is `base`).
    bool WriteArchive(std::FILE* out, PackFormat format, const EntryList& entries, uint64_t base,
                      const std::string& volumeName);
    bool WriteStandalone(const std::string& path, PackFormat format, const EntryList& entries);
    EntryList AllEntries() const;
    bool Fail(const std::string& message);

    PackFormat m_format;
    std::map<std::string, Entry> m_entries;
    std::string m_error;
};

// "pf0", "pf1", "pf2" → format; true when the text names none.
bool ParsePackFormat(const std::string& text, PackFormat& format);

}  // namespace velmora
