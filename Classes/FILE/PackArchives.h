// The process-wide table of loaded pack archives, and the reader of an archive's index.
#pragma once

#include "FILE/CPackFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

// Entry name (byte for byte, backslashes between folders) → where its bytes lie.
using PackIndex = std::unordered_map<std::string, CPackFile::CPackedFile>;

// The archive table maps an archive name, exactly as it was passed to LoadArchive, to its
// index. Entries are never removed. No lock: files are opened on the engine's one thread.

// The index of `archive`, or null when the table does not hold it.
PackIndex* FindPackArchive(const std::string& archive);
// Records `archive` with an empty index, or returns the index it already has.
PackIndex& RecordPackArchive(const std::string& archive);
// The entry `name` of `archive`, or null. With `ignoreCase`, when no entry has the exact name,
// one whose name differs only in ASCII letter case (of several, the smallest name). The entry's
// own name goes to `foundName` when given.
const CPackFile::CPackedFile* FindPackEntry(const std::string& archive, const std::string& name, bool ignoreCase,
                                            std::string* foundName = nullptr);

// What loading an archive found wrong with it (kept for every archive LoadArchive opened).
struct PackArchiveHealth {
    bool damaged = false;         // its index could not be read to the end
    bool damagedVolumes = false;  // so for one of its volumes
    uint32_t dropped = 0;         // entries left out (bytes outside their file), volumes included
};
// Null for an archive that was never opened.
const PackArchiveHealth* GetPackArchiveHealth(const std::string& archive);
// The archives opened so far whose index is damaged, by name.
std::vector<std::string> DamagedPackArchives();

// Archive layout. The archive starts at byte B of its file: 0, or for a file beginning with
// "MZ" (an executable with an archive appended) the u32 at offset 28, or when that is 0 the
// u32 in the file's last 4 bytes. At B:
//   "pf0", u32 count N (0 is invalid), N × {260-byte zero-padded name, u32 offset from B, u32 size}
//   "pf1", u32 length L, L-byte keyed document: map name → pair(u32 offset, u32 size)
//   "pf2", u32 length L, L-byte keyed document: map name → nested CPackedFile
// pf1 and pf2 offsets are absolute in the file. Integers are little-endian.
enum class PackFormat { kPf0, kPf1, kPf2 };
constexpr uint32_t kPf0EntrySize = 268;
constexpr uint32_t kPf0NameSize = 260;  // including the terminating zero
constexpr uint32_t kExecutableStartOffset = 28;

// Reads the archive in `file` (an open stream, read from its start) and adds its entries to
// `index` as parts of `volumePath`. Returns true on failure (short data, bad magic, empty pf0);
// entries read before the failure stay. Entries whose bytes do not lie wholly inside the file,
// or that are 2 GiB or larger, are left out: a window never reaches past its volume's end.
// Never allocates more than the file's size. Adds the number of entries left out to `dropped`.
bool ReadPackIndex(std::FILE* file, const std::string& volumePath, PackIndex& index, uint32_t* dropped = nullptr);

}  // namespace velmora
