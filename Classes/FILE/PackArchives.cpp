// The archive table, the index reader of the three archive formats, and loading with volumes.
#include "FILE/PackArchives.h"

#include "BASE/StringUtil.h"
#include "FILE/CSerializer.h"

#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace velmora {

namespace {

std::unordered_map<std::string, PackIndex>& Table()
{
    static std::unordered_map<std::string, PackIndex> table;
    return table;
}

uint32_t LittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads exactly `n` bytes at the current position; true on a short read.
bool ReadExactly(std::FILE* file, void* buffer, size_t n)
{
    return std::fread(buffer, 1, n, file) != n;
}

// True when the 4 bytes at `position` cannot be read.
bool ReadU32At(std::FILE* file, off_t position, uint32_t& value)
{
    uint8_t bytes[4];
    if (::fseeko(file, position, SEEK_SET) != 0 || ReadExactly(file, bytes, 4))
        return true;
    value = LittleEndian32(bytes);
    return false;
}

// Whether `size` bytes at `offset` lie inside a file of `fileSize` bytes and can be read
// through 32-bit window positions.
bool FitsInFile(uint64_t offset, uint64_t size, uint64_t fileSize)
{
    return offset <= UINT32_MAX && size <= INT32_MAX && offset + size <= fileSize;
}

std::unordered_map<std::string, PackArchiveHealth>& Health()
{
    static std::unordered_map<std::string, PackArchiveHealth> health;
    return health;
}

// One archive file's index on its way into `index`. Every Read* returns true on failure.
struct IndexReader {
    std::FILE* file;
    const std::string& volume;
    PackIndex& index;
    uint64_t fileSize = 0;
    uint32_t dropped = 0;  // entries left out because their bytes lie outside the file

    bool Read();
    bool ReadPf0(uint64_t base);
    // The length-prefixed index document of pf1 and pf2, which starts at `position`.
    bool ReadDocument(off_t position, std::string& document);
    bool ReadPf1(const std::string& document);
    bool ReadPf2(const std::string& document);
    // Adds an entry of the volume; a later equal name replaces an earlier one.
    void AddEntry(std::string name, uint64_t offset, uint64_t size);
};

void IndexReader::AddEntry(std::string name, uint64_t offset, uint64_t size)
{
    if (!FitsInFile(offset, size, fileSize)) {
        ++dropped;
        return;
    }
    index[std::move(name)] = CPackFile::CPackedFile(volume, static_cast<uint32_t>(offset),
                                                    static_cast<uint32_t>(size));
}

bool IndexReader::ReadPf0(uint64_t base)
{
    uint8_t countBytes[4];
    if (ReadExactly(file, countBytes, 4))
        return true;
    uint32_t count = LittleEndian32(countBytes);
    if (count == 0)
        return true;
    // The loop ends at the file's end whatever the count claims; nothing is sized by it.
    uint8_t entry[kPf0EntrySize];
    for (uint32_t i = 0; i < count; ++i) {
        if (ReadExactly(file, entry, sizeof entry))
            return true;
        const char* name = reinterpret_cast<const char*>(entry);
        size_t length = ::strnlen(name, kPf0NameSize);
        AddEntry(std::string(name, length), base + LittleEndian32(entry + kPf0NameSize),
                 LittleEndian32(entry + kPf0NameSize + 4));
    }
    return false;
}

bool IndexReader::ReadDocument(off_t position, std::string& document)
{
    uint8_t lengthBytes[4];
    if (ReadExactly(file, lengthBytes, 4))
        return true;
    uint64_t length = LittleEndian32(lengthBytes);
    // A length beyond the file's end is a short index: nothing is allocated for it.
    if (length > fileSize - static_cast<uint64_t>(position) - 4)
        return true;
    document.resize(static_cast<size_t>(length));
    return length > 0 && ReadExactly(file, &document[0], document.size());
}

bool IndexReader::ReadPf1(const std::string& document)
{
    CSerializer serializer(true);
    serializer.Attach(document);
    std::map<std::string, std::pair<uint32_t, uint32_t>> entries;
    bool complete = serializer.TryRead(entries);
    for (auto& [name, place] : entries)
        AddEntry(name, place.first, place.second);
    return !complete;
}

bool IndexReader::ReadPf2(const std::string& document)
{
    CSerializer serializer(true);
    serializer.Attach(document);
    PackIndex entries;
    bool complete = serializer.TryRead(entries);
    index.clear();
    // The volume path stored in each entry is the writer's; the bytes lie in this file.
    for (auto& [name, entry] : entries)
        AddEntry(name, entry.offset, entry.size);
    return !complete;
}

bool IndexReader::Read()
{
    if (::fseeko(file, 0, SEEK_END) != 0)
        return true;
    off_t end = ::ftello(file);
    if (end < 0 || ::fseeko(file, 0, SEEK_SET) != 0)
        return true;
    fileSize = static_cast<uint64_t>(end);

    char magic[3];
    if (ReadExactly(file, magic, 3))
        return true;
    uint64_t base = 0;
    if (magic[0] == 'M' && magic[1] == 'Z') {
        uint32_t start = 0;
        if (ReadU32At(file, kExecutableStartOffset, start))
            return true;
        if (start == 0 && (fileSize < 4 || ReadU32At(file, end - 4, start)))
            return true;
        base = start;
        if (base > fileSize || ::fseeko(file, static_cast<off_t>(base), SEEK_SET) != 0 ||
            ReadExactly(file, magic, 3))
            return true;
    }

    const off_t indexPosition = static_cast<off_t>(base + 3);
    if (std::memcmp(magic, "pf0", 3) == 0)
        return ReadPf0(base);
    bool pf1 = std::memcmp(magic, "pf1", 3) == 0;
    if (!pf1 && std::memcmp(magic, "pf2", 3) != 0)
        return true;
    std::string document;
    if (ReadDocument(indexPosition, document))
        return true;
    return pf1 ? ReadPf1(document) : ReadPf2(document);
}

}  // namespace

PackIndex* FindPackArchive(const std::string& archive)
{
    auto it = Table().find(archive);
    return it == Table().end() ? nullptr : &it->second;
}

PackIndex& RecordPackArchive(const std::string& archive)
{
    return Table()[archive];
}

const CPackFile::CPackedFile* FindPackEntry(const std::string& archive, const std::string& name, bool ignoreCase,
                                            std::string* foundName)
{
    const PackIndex* index = FindPackArchive(archive);
    if (!index)
        return nullptr;
    auto exact = index->find(name);
    if (exact != index->end()) {
        if (foundName)
            *foundName = name;
        return &exact->second;
    }
    if (!ignoreCase)
        return nullptr;
    // Names folded to lower case, made again whenever the archive gained entries.
    struct Folded {
        size_t entries = 0;
        std::unordered_map<std::string, std::string> names;  // folded -> smallest real name
    };
    static std::unordered_map<std::string, Folded> folded;
    Folded& table = folded[archive];
    if (table.entries != index->size() || table.names.empty()) {
        table.names.clear();
        for (const auto& entry : *index) {
            auto [slot, added] = table.names.emplace(ToLowerAscii(entry.first), entry.first);
            if (!added && entry.first < slot->second)
                slot->second = entry.first;
        }
        table.entries = index->size();
    }
    auto found = table.names.find(ToLowerAscii(name));
    if (found == table.names.end())
        return nullptr;
    if (foundName)
        *foundName = found->second;
    return &index->at(found->second);
}

std::vector<std::string> DamagedPackArchives()
{
    std::vector<std::string> names;
    for (const auto& [name, health] : Health()) {
        if (health.damaged)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

const PackArchiveHealth* GetPackArchiveHealth(const std::string& archive)
{
    auto it = Health().find(archive);
    return it == Health().end() ? nullptr : &it->second;
}

bool ReadPackIndex(std::FILE* file, const std::string& volumePath, PackIndex& index, uint32_t* dropped)
{
    IndexReader reader{file, volumePath, index};
    const bool failed = reader.Read();
    if (dropped)
        *dropped += reader.dropped;
    return failed;
}

bool CPackFile::LoadArchive(const std::string& archive)
{
    return LoadArchive(archive, false);
}

bool CPackFile::LoadArchive(const std::string& archive, bool isVolume)
{
    if (FindPackArchive(archive))
        return false;
    std::shared_ptr<Stream> stream = OpenStream(archive);
    if (!stream)
        return true;
    // From here on the archive counts as loaded, whatever its index holds.
    PackArchiveHealth& health = Health()[archive];
    if (ReadPackIndex(stream->file, archive, RecordPackArchive(archive), &health.dropped)) {
        health.damaged = true;
        return true;
    }
    stream.reset();
    if (isVolume)
        return false;
    // Every volume number is tried: a missing one does not end the scan. Later volumes replace
    // equal names of earlier ones and of the archive itself.
    for (int j = 0; j < 1000; ++j) {
        std::string volume = Format("%s.%03d", archive.c_str(), j);
        if (LoadArchive(volume, true)) {
            const PackArchiveHealth* volumeHealth = GetPackArchiveHealth(volume);
            if (volumeHealth && volumeHealth->damaged)
                Health()[archive].damagedVolumes = true;
            continue;
        }
        const PackIndex& volumeIndex = *FindPackArchive(volume);
        PackIndex& index = *FindPackArchive(archive);
        if (const PackArchiveHealth* volumeHealth = GetPackArchiveHealth(volume))
            Health()[archive].dropped += volumeHealth->dropped;
        for (const auto& [name, entry] : volumeIndex)
            index[name] = entry;
    }
    return false;
}

bool CPackFile::ListArchive(const std::string& archive, std::vector<std::string>& names)
{
    if (LoadArchive(archive))
        return true;
    names.clear();
    for (const auto& entry : *FindPackArchive(archive))
        names.push_back(entry.first);
    return false;
}

}  // namespace velmora
