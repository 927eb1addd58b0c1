// The .rft reader: code ranges, index lookup and the entry window.
#include "TEXT/CRenderedFontFile.h"

#include "CONFIG/CIni.h"
#include "BASE/StringUtil.h"

#include <cstring>
#include <iterator>
#include <map>

namespace velmora {

namespace {

// Presents one glyph of a pre-rendered font file as if it were a file of its own. openEntry picks
// a layout from the four-byte signature, SlotOf turns the character code into a slot, and
// readIndex turns the slot into an offset and a size. Read, Seek and Tell then work inside that
// window, with positions counted from its start. The bool methods return false on success and true
// on failure. For "rft3" files the header entry chooses between two layouts, and the answer is
// remembered for the whole process.
struct CodeRange {
    uint32_t first;
    uint32_t last;  // inclusive
};

// Code ranges of each layout, slots in this order; every code value of a range has a slot,
// valid Shift_JIS code or not.
const CodeRange kRft0[] = {{33, 126}, {161, 223}, {0x8141, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// Starts one code earlier than kRft0 in the double-byte part, which shifts every later slot by
// one: 0x8141 is slot 157 there and 158 here.
const CodeRange kRft1[] = {{33, 126}, {161, 223}, {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// Code 0 occupies slot 0, the header entry that isUtf8Layout reads, so the first glyph, code 33,
// has slot 1.
const CodeRange kRft3ShiftJis[] = {{0, 0},           {33, 126},       {161, 223},
                                   {0x8140, 0x9FFC}, {0xE040, 0xEAA4}, {0xF040, 0xF9FC}};
// The gap from 0xD800 to 0xDFFF holds the surrogates, which are not characters.
const CodeRange kRft3Utf8[] = {{0, 0}, {33, 126}, {128, 0xD7FF}, {0xE000, 0xFFFF}};

struct LayoutRanges {
    const CodeRange* ranges;
    size_t count;
};

LayoutRanges RangesOf(int32_t layout)
{
    switch (layout) {
    case CRenderedFontFile::kLayoutRft0: return {kRft0, std::size(kRft0)};
    case CRenderedFontFile::kLayoutRft1: return {kRft1, std::size(kRft1)};
    case CRenderedFontFile::kLayoutRft3ShiftJis: return {kRft3ShiftJis, std::size(kRft3ShiftJis)};
    case CRenderedFontFile::kLayoutRft3Utf8: return {kRft3Utf8, std::size(kRft3Utf8)};
    // An unknown layout has no ranges, so SlotOf fails for each code and SlotCount gives 0.
    default: return {nullptr, 0};
    }
}

uint32_t ReadU32(const unsigned char* p)
{
    // Assembled byte by byte, low byte first, so the result does not depend on the host: 10 02 00
    // 00 in hex is 528.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Process-wide: whether each "rft3" file (by the name it was asked for) uses the UTF-8 ranges.
std::map<std::string, bool>& CharsetTable()
{
    static std::map<std::string, bool> table;
    return table;
}

}  // namespace

// Adds up the sizes of the ranges before the one holding the code. In layout rft1, 0x8140 follows
// 94 and 63 slots and so gets 157. On failure slot is left untouched.
bool CRenderedFontFile::SlotOf(int32_t layout, uint32_t code, uint32_t& slot)
{
    const LayoutRanges layoutRanges = RangesOf(layout);
    uint32_t before = 0;
    for (size_t i = 0; i < layoutRanges.count; ++i) {
        const CodeRange& range = layoutRanges.ranges[i];
        if (code >= range.first && code <= range.last) {
            slot = before + (code - range.first);
            return false;
        }
        before += range.last - range.first + 1;
    }
    return true;
}

uint32_t CRenderedFontFile::SlotCount(int32_t layout)
{
    const LayoutRanges layoutRanges = RangesOf(layout);
    uint32_t count = 0;
    for (size_t i = 0; i < layoutRanges.count; ++i)
        count += layoutRanges.ranges[i].last - layoutRanges.ranges[i].first + 1;
    return count;
}

void CRenderedFontFile::ReleaseCharsetTable()
{
    // The next open of an "rft3" file reads its header again, which matters if a different file
    // now answers to the same name.
    CharsetTable().clear();
}

std::unique_ptr<CFile> CRenderedFontFile::Clone(bool copyState) const
{
    auto copy = std::make_unique<CRenderedFontFile>(m_files);
    if (copyState) {
        // The copy shares the underlying file and therefore its read position; a Seek through
        // either object moves both.
        copy->m_file = m_file;
        copy->m_name = m_name;
        copy->m_offset = m_offset;
        copy->m_size = m_size;
        copy->m_format = m_format;
        copy->m_color = m_color;
    }
    return copy;
}

// A name alone does not select a glyph, so this only closes the current entry and reports failure;
// openEntry is the way in.
bool CRenderedFontFile::Open(const std::string&)
{
    Close();
    return true;
}

int CRenderedFontFile::Close()
{
    const bool wasOpen = m_file != nullptr;
    m_file.reset();
    m_name.clear();
    m_offset = 0;
    m_size = 0;
    m_format = 0;
    m_color = false;
    return wasOpen ? 0 : -1;
}

uint32_t CRenderedFontFile::Read(void* buffer, uint32_t count)
{
    const int32_t position = Tell();
    // Tell gives -1 when nothing is open, so this check also guards the use of m_file below.
    if (position < 0 || position >= m_size)
        return 0;
    const uint32_t left = static_cast<uint32_t>(m_size - position);
    // Cut at the end of the entry: at position 90 of 100, a request for 20 bytes reads 10.
    return m_file->Read(buffer, count < left ? count : left);
}

int CRenderedFontFile::Seek(int32_t offset, int origin)
{
    if (!m_file || origin < 0 || origin > 2)
        return -1;
    int64_t target = offset;
    if (origin == 1) {
        const int32_t position = Tell();
        if (position < 0)
            return -1;
        target += position;
    } else if (origin == 2) {
        target += m_size;
    }
    // No seek leaves the entry, so no read can reach a neighbouring glyph or the index.
    if (target < 0 || target > m_size)
        return -1;
    return m_file->Seek(static_cast<int32_t>(m_offset + target), 0);
}

int32_t CRenderedFontFile::Tell()
{
    if (!m_file)
        return -1;
    const int32_t position = m_file->Tell();
    // A position outside the window counts as an error, so Read returns nothing and a relative
    // Seek fails until an absolute one brings it back.
    if (position < m_offset || int64_t(position) > int64_t(m_offset) + m_size)
        return -1;
    return position - m_offset;
}

int32_t CRenderedFontFile::GetSize()
{
    return m_file ? m_size : -1;
}

// Index entries are validated against the real file size, so a corrupt index can neither
// send reads past the end nor make a caller allocate more than the file holds.
bool CRenderedFontFile::readIndex(uint32_t slot, int64_t fileSize, int32_t& offset, int32_t& size)
{
    // Eight-byte entries follow the four-byte signature, so slot 157 lies at 1260. The sum is
    // 64-bit so that a large slot cannot wrap round and pass the check.
    const int64_t at = 4 + int64_t(8) * slot;
    if (at + 8 > fileSize || m_file->Seek(static_cast<int32_t>(at), 0) != 0)
        return true;
    unsigned char entry[8];
    if (m_file->Read(entry, 8) != 8)
        return true;
    const uint32_t entryOffset = ReadU32(entry);
    const uint32_t entrySize = ReadU32(entry + 4);
    // A size of zero is refused as well, so a slot without an image fails to open instead of
    // giving an empty entry.
    if (entrySize == 0 || int64_t(entryOffset) + entrySize > fileSize)
        return true;
    offset = static_cast<int32_t>(entryOffset);
    size = static_cast<int32_t>(entrySize);
    return false;
}

bool CRenderedFontFile::isUtf8Layout(const std::string& name, int64_t fileSize, bool& utf8)
{
    auto& table = CharsetTable();
    auto found = table.find(name);
    if (found != table.end()) {
        utf8 = found->second;
        return false;
    }
    int32_t offset = 0;
    int32_t size = 0;
    // The size limit is checked before the string is allocated, so an oversized header entry costs
    // no memory.
    if (readIndex(0, fileSize, offset, size) || size > kMaxHeaderSize || m_file->Seek(offset, 0) != 0)
        return true;
    std::string text(static_cast<size_t>(size), '\0');
    if (m_file->Read(&text[0], static_cast<uint32_t>(size)) != static_cast<uint32_t>(size))
        return true;
    CIni header;
    header.Parse(text);
    // Any other value of CHARSET selects the Shift_JIS ranges.
    utf8 = EqualsIgnoreCase(header.GetString("FONT", "CHARSET"), "UTF-8");
    // Only a successful reading is remembered; after a failure the next open tries again.
    table.emplace(name, utf8);
    return false;
}

bool CRenderedFontFile::openEntry(const std::string& name, uint16_t code)
{
    Close();
    std::shared_ptr<CFile> file = m_files.Create();
    // Open returns true on failure, so the name with ".rft" added is tried only when the plain
    // name does not open.
    if (file->Open(name) && file->Open(name + ".rft"))
        return true;
    m_file = file;
    const int64_t fileSize = m_file->GetSize();
    char magic[4];
    // From here on, each failure calls Close, so a refused entry never leaves a file attached
    // without a valid window.
    if (fileSize < 4 || m_file->Seek(0, 0) != 0 || m_file->Read(magic, 4) != 4) {
        Close();
        return true;
    }

    int32_t layout = 0;
    if (std::memcmp(magic, "rft0", 4) == 0) {
        layout = kLayoutRft0;
        m_format = 0;
    } else if (std::memcmp(magic, "rft1", 4) == 0 || std::memcmp(magic, "rft2", 4) == 0) {
        // Both signatures share one layout and one format number; only the colour flag tells them
        // apart afterwards.
        layout = kLayoutRft1;
        m_format = 1;
        m_color = magic[3] == '2';
    } else if (std::memcmp(magic, "rft3", 4) == 0) {
        bool utf8 = false;
        if (isUtf8Layout(name, fileSize, utf8)) {
            Close();
            return true;
        }
        layout = utf8 ? kLayoutRft3Utf8 : kLayoutRft3ShiftJis;
        m_format = 3;
    } else {
        Close();
        return true;
    }

    uint32_t slot = 0;
    int32_t offset = 0;
    int32_t size = 0;
    // The order matters: SlotOf sets the slot that readIndex uses, and readIndex sets the offset
    // for the Seek. That Seek leaves the position at the glyph's first byte, so Tell starts at 0.
    if (SlotOf(layout, code, slot) || readIndex(slot, fileSize, offset, size) ||
        m_file->Seek(offset, 0) != 0) {
        Close();
        return true;
    }
    m_offset = offset;
    m_size = size;
    m_name = name;
    return false;
}

}  // namespace velmora
