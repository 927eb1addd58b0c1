// Files read either from the game folder or from an entry of a pack archive, through one interface.
#pragma once

#include "FILE/CFile.h"
#include "FILE/ISerializable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

// A file that is a loose file of the game folder or an entry of a pack archive (`.pfs`).
// An entry is presented as a window on its archive file: position 0 is the entry's first
// byte, and reads never go past the entry's last byte.
//
// Open looks a name up in this order: the loose file (letter case ignored when the exact name
// is missing), the main pack archive (GetPackArchivePath), then archives named after the
// leading folders of the name ("bgm" or "bgm.pfs" for "bgm\op.ogg"), first among those
// already loaded, then loading them. Archive entry names match byte for byte.
class CPackFile : public CFile {
public:
    // One archive entry: `size` bytes at absolute `offset` of the file `volumePath`.
    class CPackedFile final : public ISerializable {
    public:
        CPackedFile() = default;
        CPackedFile(std::string volume, uint32_t offset, uint32_t size)
            : volumePath(std::move(volume)), offset(offset), size(size)
        {
        }

        // Volume path, offset and size, untagged, in that order.
        void Save(CSerializer& serializer) const override;
        void Load(CSerializer& serializer) override;

        std::string volumePath;
        uint32_t offset = 0;
        uint32_t size = 0;
    };

    CPackFile() = default;
    ~CPackFile() override;

    // Copies the window too.
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // `name` may use "/" or "\"; the stored name uses "\". Returns true on failure.
    bool Open(const std::string& name) override;
    // Reads up to the window's end; 0 when the position lies outside the window.
    uint32_t Read(void* buffer, uint32_t count) override;
    // Origin 0 and 2 are relative to the window's start and end and not bounded. Origin 1 never
    // leaves the window: a move that would, or an unreadable position, moves nothing and gives 0.
    // Any other origin seeks to the absolute file position `offset`.
    int Seek(int32_t offset, int origin) override;
    // Position in the window; -1 when unknown or outside the window.
    int32_t Tell() override;
    // The window's size; -1 when closed.
    int32_t GetSize() override;
    int Close() override;

    // Loads `archive` when needed, then lists its entry names. Returns true on failure.
    virtual bool ListArchive(const std::string& archive, std::vector<std::string>& names);
    // Loads `archive` (a file name relative to the current directory) into the process-wide
    // archive table once; unless it is a volume, also its volumes "<archive>.000" to ".999".
    // Returns true on failure. A name that could not be opened is not recorded and is tried
    // again later; one that opened stays recorded with what could be read.
    virtual bool LoadArchive(const std::string& archive, bool isVolume);
    virtual bool LoadArchive(const std::string& archive);

protected:
    // Makes `copy` refer to this object's stream, name and window.
    void CopyStateTo(CPackFile& copy) const;

private:
    // Opens the window of `entry` under the name `name`. Returns true on failure.
    bool OpenEntry(const CPackedFile& entry, const std::string& name);
    // Looks `rest` up in archive `archive` and opens it; true when it was not found or failed.
    bool OpenFromArchive(const std::string& archive, const std::string& rest, const std::string& name,
                         bool ignoreCase);
    // The main archive, then the archives named after a leading part of the name.
    bool OpenFromArchives(const std::string& normalised, bool ignoreCase);

    uint32_t m_windowStart = 0;  // absolute offset of the entry's first byte; 0 for a loose file
    int32_t m_windowSize = 0;    // the entry's size; the file's size for a loose file
};

}  // namespace velmora
