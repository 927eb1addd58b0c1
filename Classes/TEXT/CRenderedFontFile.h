// Pre-rendered font files (.rft): an index of glyph images by character code, read one entry
// at a time through the file interface so the image decoders can read an entry in place.
#pragma once

#include "FILE/CFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// File layout, integers little-endian: the magic "rft0".."rft3", then an index of
// {uint32 offset from the start of the file, uint32 size} per code slot, then the entries.
// Slots follow the code ranges of the file's layout (kRanges in the source). In "rft3" slot 0
// (code 0) holds an INI header: section FONT, keys CHARSET ("UTF-8" selects the UTF-8
// ranges), COLOR_32, STRIKEOUT_SIZE, STRIKEOUT_POSITION, UNDERSCORE_SIZE, UNDERSCORE_POSITION.
class CRenderedFontFile final : public CFile {
public:
    enum Layout : int32_t {
        kLayoutRft0 = 0,       // Shift_JIS codes from 0x8141
        kLayoutRft1 = 1,       // "rft1" and "rft2": Shift_JIS codes from 0x8140
        kLayoutRft3ShiftJis = 2,
        kLayoutRft3Utf8 = 3,
    };

    // The factory (pack-aware in the engine) must outlive the file.
    explicit CRenderedFontFile(const CFileFactory& files) : m_files(files) {}
    ~CRenderedFontFile() override = default;

    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // Always fails: an .rft file is only opened entry by entry (openEntry).
    bool Open(const std::string& name) override;
    // Reading, seeking and sizes stay inside the current entry; positions count from its start.
    uint32_t Read(void* buffer, uint32_t count) override;
    int Seek(int32_t offset, int origin) override;
    int32_t Tell() override;
    int32_t GetSize() override;
    int Close() override;

    // Opens the file `name` (else `name` + ".rft") and positions the window on the entry of
    // `code`. Returns true on failure: no such file, an unknown magic, a code without a slot,
    // an empty entry, or an index or entry that does not lie within the file.
    virtual bool openEntry(const std::string& name, uint16_t code);
    // 0 "rft0", 1 "rft1" and "rft2", 3 "rft3".
    virtual int32_t getFormat() const { return m_format; }
    // True for "rft2", whose glyphs are 32-bit images with alpha.
    virtual bool isColor() const { return m_color; }

    // The slot of `code` in `layout`; true when the code has none.
    static bool SlotOf(int32_t layout, uint32_t code, uint32_t& slot);
    static uint32_t SlotCount(int32_t layout);
    // Forgets which "rft3" files use the UTF-8 ranges (the process-wide charset table).
    static void ReleaseCharsetTable();

    // The largest "rft3" header read; a bigger one marks a corrupt file.
    static constexpr int32_t kMaxHeaderSize = 64 * 1024;

private:
    bool readIndex(uint32_t slot, int64_t fileSize, int32_t& offset, int32_t& size);
    bool isUtf8Layout(const std::string& name, int64_t fileSize, bool& utf8);

    const CFileFactory& m_files;
    std::shared_ptr<CFile> m_file;
    int32_t m_offset = 0;
    int32_t m_size = 0;
    int32_t m_format = 0;
    bool m_color = false;
};

}  // namespace velmora
