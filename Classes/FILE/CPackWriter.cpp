// Writing pack archives: index layout, size limits, volumes and executables with an archive.
#include "FILE/CPackWriter.h"

#include "BASE/StringUtil.h"
#include "FILE/CSerializer.h"
#include "FILE/Folders.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Appends the low 32 bits of the value, least significant byte first: 0x12345678 becomes 78 56 34
// 12. Higher bits are dropped without notice, so sizes and offsets have to pass CheckEntries
// before they are written.
void PutU32(std::string& out, uint64_t value)
{
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

const char* MagicOf(PackFormat format)
{
    switch (format) {
    case PackFormat::kPf0: return "pf0";
    case PackFormat::kPf1: return "pf1";
    case PackFormat::kPf2: return "pf2";
    }
    // Reached only by a value that is none of the enumerators.
    return "pf2";
}

// Call it straight after the library call that failed, because a later call may change errno.
std::string ErrorText()
{
    return std::strerror(errno);
}

// Copies `size` bytes of the file `path` to `out`; false when the file no longer has them.
bool CopyFileBytes(std::FILE* out, const std::string& path, uint64_t size, std::string& error)
{
    // The file is opened even for a size of 0, so an empty entry still fails when its file has
    // gone.
    FileHandle in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        error = "cannot read " + path + ": " + ErrorText();
        return false;
    }
    std::vector<char> buffer(1 << 20);
    while (size > 0) {
        // Copies in pieces of at most 1 MiB: 2.5 MiB takes two full pieces and one of half a MiB.
        size_t want = size < buffer.size() ? static_cast<size_t>(size) : buffer.size();
        size_t got = std::fread(buffer.data(), 1, want, in.get());
        // The index already states the recorded size, so a shorter file would shift every entry
        // behind it. Bytes beyond that size, in a file that has grown, are left out.
        if (got != want) {
            error = path + " changed while it was being packed";
            return false;
        }
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            error = "cannot write the archive: " + ErrorText();
            return false;
        }
        size -= got;
    }
    return true;
}

}  // namespace

// Matches the exact lower-case magic text. Returns true for unknown text and leaves the format as
// it was.
bool ParsePackFormat(const std::string& text, PackFormat& format)
{
    for (PackFormat f : {PackFormat::kPf0, PackFormat::kPf1, PackFormat::kPf2}) {
        if (text == MagicOf(f)) {
            format = f;
            return false;
        }
    }
    return true;
}

// Keeps the message and returns true, the failure value of this class, so callers can write
// "return Fail(...)". CopyFileBytes above has the opposite sense.
bool CPackWriter::Fail(const std::string& message)
{
    m_error = message;
    return true;
}

// A name added before is replaced. The emptied path marks the entry as held in memory, which is
// how WriteArchive tells the two kinds apart.
void CPackWriter::AddBytes(const std::string& name, std::string bytes)
{
    Entry& entry = m_entries[name];
    entry.path.clear();
    // Taken before the move below, which leaves the string's contents unspecified.
    entry.size = bytes.size();
    entry.bytes = std::move(bytes);
}

// Records only path and size; the bytes are read when the archive is written, so the file has to
// stay there with at least this size until then.
void CPackWriter::AddFile(const std::string& name, const std::string& path, uint64_t size)
{
    Entry& entry = m_entries[name];
    entry.path = path;
    entry.bytes.clear();
    entry.size = size;
}

// Adds the regular files below the folder. A path the callback accepts is left out, and a folder
// it accepts is not entered at all. Entries added before a failure stay in the writer.
bool CPackWriter::AddFolder(const std::string& folder, const std::function<bool(const std::string&)>& skip)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return Fail("no such folder: " + folder);
    // The resolved root is compared with resolved link targets further down, so both have to be in
    // canonical form.
    const fs::path root = fs::canonical(folder, error);
    if (error)
        return Fail("cannot read folder " + folder + ": " + error.message());
    fs::recursive_directory_iterator it(folder, error), end;
    if (error)
        return Fail("cannot read folder " + folder + ": " + error.message());
    for (; it != end; it.increment(error)) {
        if (error)
            return Fail("cannot read folder " + folder + ": " + error.message());
        std::string path = it->path().string();
        if (skip && skip(path)) {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        // A link may name any file of the machine: only what stays inside the folder is packed.
        if (it->is_symlink(error)) {
            const fs::path target = fs::weakly_canonical(it->path(), error);
            // Compares whole components, not characters: with root /g/data, the target /g/data/x
            // reaches the root's end and passes, while /g/database/x differs at the last root
            // component and is refused.
            auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
            if (error || mismatch.first != root.end())
                return Fail("refusing the symbolic link " + path + ": it leads outside " + folder);
        }
        // This follows links, so a link to a file inside the folder is packed as that file.
        // Folders add no entry of their own.
        if (!it->is_regular_file(error))
            continue;
        uint64_t size = it->file_size(error);
        if (error)
            return Fail("cannot read " + path + ": " + error.message());
        // Entry names separate folders with backslashes, whatever the file system uses.
        std::string name;
        // For folder "data", the file data/bgm/op.ogg gets the name "bgm\op.ogg".
        for (const fs::path& part : it->path().lexically_relative(folder)) {
            if (!name.empty())
                name += '\\';
            name += part.string();
        }
        AddFile(name, path, size);
    }
    return false;
}

// The list points into m_entries and owns nothing, so it must not be used after entries are
// removed.
CPackWriter::EntryList CPackWriter::AllEntries() const
{
    EntryList list;
    for (const auto& entry : m_entries)
        list.push_back(&entry);
    return list;
}

// Builds all that precedes the entry bytes: magic, a 32-bit count (pf0) or document length (pf1,
// pf2), then the index. Offsets follow the order of the list, so the bytes have to be written in
// that same order. Only pf2 stores the volume name, and pf0 ignores the base.
std::string CPackWriter::BuildIndex(PackFormat format, const EntryList& entries, uint64_t base,
                                    const std::string& volumeName) const
{
    std::string out = MagicOf(format);
    if (format == PackFormat::kPf0) {
        // pf0 offsets count from the archive's start.
        uint64_t offset = 3 + 4 + uint64_t(kPf0EntrySize) * entries.size();
        PutU32(out, entries.size());
        // Each round writes the name field and two 32-bit numbers, and kPf0EntrySize has to equal
        // that sum or the first offset is wrong. With sizes 10 and 20, the second entry starts 10
        // bytes after the first.
        for (const auto* entry : entries) {
            // Cutting one byte short leaves room for a closing zero. CheckEntries refuses longer
            // names, but WriteVolumes measures entries before that check, and the fixed width
            // keeps the measure right.
            std::string name = entry->first.substr(0, kPf0NameSize - 1);
            name.resize(kPf0NameSize, '\0');
            out += name;
            PutU32(out, offset);
            PutU32(out, entry->second.size);
            offset += entry->second.size;
        }
        return out;
    }
    // pf1 and pf2 offsets are absolute in the file. The document's length does not depend on
    // the offsets' values, so a first pass with zero offsets tells where the bytes begin.
    auto document = [&](uint64_t dataStart) {
        CSerializer serializer(true);
        uint64_t offset = dataStart;
        if (format == PackFormat::kPf1) {
            std::map<std::string, std::pair<uint32_t, uint32_t>> index;
            for (const auto* entry : entries) {
                index[entry->first] = {static_cast<uint32_t>(offset), static_cast<uint32_t>(entry->second.size)};
                offset += entry->second.size;
            }
            serializer.Write(index);
        } else {
            std::map<std::string, CPackFile::CPackedFile> index;
            for (const auto* entry : entries) {
                index[entry->first] = CPackFile::CPackedFile(volumeName, static_cast<uint32_t>(offset),
                                                             static_cast<uint32_t>(entry->second.size));
                offset += entry->second.size;
            }
            serializer.Write(index);
        }
        return serializer.FinishToString();
    };
    // With a base of 1000 and a document of 200 bytes, the data begins at 1000 + 3 + 4 + 200 =
    // 1207.
    uint64_t dataStart = base + 3 + 4 + document(0).size();
    std::string index = document(dataStart);
    PutU32(out, index.size());
    return out + index;
}

// Checks the limits before anything is written. The extra bytes are those that follow the last
// entry, such as a trailer.
bool CPackWriter::CheckEntries(PackFormat format, const EntryList& entries, uint64_t base, uint64_t extra)
{
    if (format == PackFormat::kPf0) {
        if (entries.empty())
            return Fail("a pf0 archive cannot be empty: there is nothing to pack");
        for (const auto* entry : entries) {
            if (entry->first.size() > kPf0NameSize - 1)
                return Fail(Format("entry name longer than %u bytes, the most a pf0 entry holds: %s",
                                   kPf0NameSize - 1, entry->first.c_str()));
        }
    }
    // Only the length of this index is used, so offsets that do not fit 32 bits do not matter yet.
    uint64_t end = base + BuildIndex(format, entries, base, std::string()).size() + extra;
    for (const auto* entry : entries) {
        // CPackFile holds the window size in a signed 32-bit number: 2147483647 bytes pass, one
        // more is refused.
        if (entry->second.size > INT32_MAX)
            return Fail(Format("%s is %llu bytes; an entry must be smaller than 2 GiB",
                               entry->first.c_str(), static_cast<unsigned long long>(entry->second.size)));
        end += entry->second.size;
    }
    if (end > UINT32_MAX)
        return Fail(Format("the archive would end at byte %llu, beyond the 4 GiB that its 32-bit "
                           "offsets reach; use --volume-size to split it",
                           static_cast<unsigned long long>(end)));
    return false;
}

// Writes at the stream's current position, which has to be the base given here, since pf1 and pf2
// offsets count from the file's start.
bool CPackWriter::WriteArchive(std::FILE* out, PackFormat format, const EntryList& entries,
                               uint64_t base, const std::string& volumeName)
{
    std::string index = BuildIndex(format, entries, base, volumeName);
    if (std::fwrite(index.data(), 1, index.size(), out) != index.size())
        return Fail("cannot write the archive: " + ErrorText());
    for (const auto* entry : entries) {
        const Entry& e = entry->second;
        if (e.path.empty()) {
            if (std::fwrite(e.bytes.data(), 1, e.bytes.size(), out) != e.bytes.size())
                return Fail("cannot write the archive: " + ErrorText());
        } else if (!CopyFileBytes(out, e.path, e.size, m_error)) {
            return true;
        }
    }
    return false;
}

// The index stores the bare file name as volume name, without its folder.
bool CPackWriter::WriteStandalone(const std::string& path, PackFormat format, const EntryList& entries)
{
    if (CheckEntries(format, entries, 0, 0))
        return true;
    FileHandle out(std::fopen(path.c_str(), "wb"));
    if (!out)
        return Fail("cannot create " + path + ": " + ErrorText());
    if (WriteArchive(out.get(), format, entries, 0, fs::path(path).filename().string()))
        return true;
    // Buffered bytes may reach the disk only now, so a full disk can first show here. The handle
    // is released because fclose ends the stream even when it fails.
    if (std::fclose(out.release()) != 0)
        return Fail("cannot write " + path + ": " + ErrorText());
    return false;
}

bool CPackWriter::Write(const std::string& path)
{
    return WriteStandalone(path, m_format, AllEntries());
}

bool CPackWriter::WriteVolumes(const std::string& path, uint64_t volumeSize)
{
    if (volumeSize == 0)
        return Fail("the volume size must be at least 1 byte");
    // Entries in name order, a new volume whenever the next one would pass the size.
    const std::string sampleName = fs::path(Format("%s.%03d", path.c_str(), 0)).filename().string();
    // The sample name is as long as that of any volume from .000 to .999, so sizes measured with
    // it fit them all.
    const uint64_t fixed = BuildIndex(m_format, {}, 0, sampleName).size();
    std::vector<EntryList> volumes;
    uint64_t used = 0;
    for (const auto* entry : AllEntries()) {
        // What the entry adds to a volume: its share of the index plus its bytes.
        uint64_t cost = BuildIndex(m_format, {entry}, 0, sampleName).size() - fixed + entry->second.size;
        // With a fixed part of 7, a limit of 100 and costs 60 and 50, the first volume reaches 67;
        // 117 would pass the limit, so a second starts and reaches 57. An entry larger than the
        // limit gets a volume to itself.
        if (volumes.empty() || (!volumes.back().empty() && used + cost > volumeSize)) {
            volumes.emplace_back();
            used = fixed;
        }
        volumes.back().push_back(entry);
        used += cost;
    }
    if (volumes.size() > 1000)
        return Fail(Format("%zu volumes would be needed; an archive has at most 1000", volumes.size()));
    // Every volume is checked before the first file is created.
    for (const EntryList& volume : volumes) {
        if (CheckEntries(m_format, volume, 0, 0))
            return true;
    }
    // The archive itself holds no entries; pf0 has no empty form, so it is pf1 then.
    PackFormat headFormat = m_format == PackFormat::kPf0 ? PackFormat::kPf1 : m_format;
    if (WriteStandalone(path, headFormat, {}))
        return true;
    for (size_t j = 0; j < volumes.size(); ++j) {
        if (WriteStandalone(Format("%s.%03zu", path.c_str(), j), m_format, volumes[j]))
            return true;
    }
    return false;
}

bool CPackWriter::WriteAppended(const std::string& executable, const std::string& path, StartRecord where)
{
    FileHandle in(std::fopen(executable.c_str(), "rb"));
    if (!in)
        return Fail("cannot read " + executable + ": " + ErrorText());
    std::string header(64, '\0');
    if (std::fread(&header[0], 1, header.size(), in.get()) != header.size() || header.compare(0, 2, "MZ") != 0)
        return Fail(executable + " is not an \"MZ\" executable: the engine finds an archive appended "
                    "to an executable only behind an \"MZ\" header; ship the archive as a .pfs file "
                    "beside the game instead");
    // Four zero bytes here mean that no start is recorded yet.
    if (header.compare(kExecutableStartOffset, 4, std::string(4, '\0')) != 0)
        return Fail(executable + " already records an archive start at offset 28");
    if (::fseeko(in.get(), 0, SEEK_END) != 0)
        return Fail("cannot read " + executable + ": " + ErrorText());
    // The executable's length is also the offset at which the archive will begin.
    const uint64_t base = static_cast<uint64_t>(::ftello(in.get()));
    const EntryList entries = AllEntries();
    if (CheckEntries(m_format, entries, base, where == StartRecord::kTrailer ? 4 : 0))
        return true;

    // Written beside the target and renamed over it, so that `path` may be `executable`.
    const std::string temporary = path + ".velmora-pack-tmp";
    FileHandle out(std::fopen(temporary.c_str(), "wb"));
    if (!out)
        return Fail("cannot create " + temporary + ": " + ErrorText());
    // The stream is closed before its file is removed. Once fclose has taken the stream, the reset
    // does nothing.
    auto fail = [&](const std::string& message) {
        out.reset();
        std::remove(temporary.c_str());
        return Fail(message);
    };
    std::string start;
    PutU32(start, base);
    if (!CopyFileBytes(out.get(), executable, base, m_error))
        return fail(m_error);
    // The start is patched into the copy, never the source. The seek back to the end matters,
    // because WriteArchive continues from the current position.
    if (where == StartRecord::kHeader &&
        (::fseeko(out.get(), kExecutableStartOffset, SEEK_SET) != 0 ||
         std::fwrite(start.data(), 1, 4, out.get()) != 4 || ::fseeko(out.get(), 0, SEEK_END) != 0))
        return fail("cannot write " + temporary + ": " + ErrorText());
    // Names the final file, not the temporary one, since the index outlives the rename.
    if (WriteArchive(out.get(), m_format, entries, base, fs::path(path).filename().string()))
        return fail(m_error);
    if (where == StartRecord::kTrailer && std::fwrite(start.data(), 1, 4, out.get()) != 4)
        return fail("cannot write " + temporary + ": " + ErrorText());
    if (std::fclose(out.release()) != 0)
        return fail("cannot write " + temporary + ": " + ErrorText());
    std::error_code error;
    // The new file has default permissions; taking over the executable's keeps it runnable.
    fs::permissions(temporary, fs::status(executable, error).permissions(), error);
    fs::rename(temporary, path, error);
    if (error)
        return fail("cannot replace " + path + ": " + error.message());
    return false;
}

}  // namespace velmora
