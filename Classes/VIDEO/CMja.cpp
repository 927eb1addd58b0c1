// The .mja reader: frames by the clock, read block by block from where the last one ended.
#include "VIDEO/CMja.h"

#include "FILE/CFile.h"
#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/JPEG/CJpg.h"

#include <cmath>
#include <cstring>

namespace velmora {

namespace {

constexpr int32_t kHeaderSize = 8;

uint32_t LittleEndian32(const uint8_t* p)
{
    // Built with shifts, so neither the byte order nor the alignment rules of the machine matter:
    // 1E 00 00 00 is 30.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CMja::CMja() : m_decoder(std::make_unique<CJpg>()) {}

// Defined here, where CJpg and CFile are complete types, because the unique_ptr members must be
// able to delete them.
CMja::~CMja() = default;

bool CMja::Open(std::shared_ptr<ISurface> first, std::shared_ptr<ISurface> second, std::unique_ptr<CFile> file,
                bool loop)
{
    m_surfaces[0] = std::move(first);
    m_surfaces[1] = std::move(second);
    m_shownSurface = 1;  // frame 0 goes to the other one, the first
    m_file = std::move(file);
    m_loop = loop;
    m_started = false;
    // Stays 0 until everything below has succeeded, so after a failed Open, Update does nothing.
    m_frameDuration = 0.0;
    m_shownFrame = -1;
    m_nextBlock = -1;
    if (!m_surfaces[0] || !m_surfaces[1] || !m_file)
        return true;
    m_fileSize = m_file->GetSize();
    uint8_t header[kHeaderSize];
    if (m_fileSize < kHeaderSize || m_file->Seek(0, 0) != 0 || m_file->Read(header, kHeaderSize) != kHeaderSize ||
        std::memcmp(header, "MJA", 3) != 0)
        return true;
    m_flags = header[3];
    m_rate = LittleEndian32(header + 4);
    if (m_rate == 0 || m_rate > kMaxRate)
        return true;
    // The header read left the file right at block 0, so no seek is needed.
    m_nextBlock = 0;
    // A damaged frame 0 fails the opening too, as there is no earlier picture to keep.
    if (ShowFrame(0) != Show::kNew)
        return true;
    m_frameDuration = 1000.0 / m_rate;
    return false;
}

bool CMja::ReadLength(uint32_t& length)
{
    uint8_t bytes[4];
    if (m_file->Read(bytes, 4) != 4)
        return true;
    length = LittleEndian32(bytes);
    const int32_t position = m_file->Tell();
    // This check comes before ReadBlock resizes its buffer, so a corrupt length cannot ask for
    // more memory than the file has bytes.
    return position < 0 || length > static_cast<uint64_t>(m_fileSize - position);
}

bool CMja::ReadBlock(std::vector<uint8_t>& into)
{
    uint32_t length = 0;
    if (ReadLength(length))
        return true;
    into.resize(length);  // the capacity only grows
    if (length > 0 && m_file->Read(into.data(), length) != length)
        return true;
    // Counted only after a complete read, to keep the block number in step with the file position.
    ++m_nextBlock;
    return false;
}

CMja::Show CMja::ShowFrame(int64_t n)
{
    if (n == m_shownFrame)
        return Show::kSame;
    const int64_t step = HasMasks() ? 2 : 1;
    // With masks, frame 5 starts at block 10.
    const int64_t target = n * step;
    // Going back (a loop) starts over at the first block; an end left the position unknown.
    if (m_nextBlock < 0 || target < m_nextBlock) {
        if (m_file->Seek(kHeaderSize, 0) != 0)
            return Show::kEnd;
        m_nextBlock = 0;
    }
    while (m_nextBlock < target) {
        uint32_t length = 0;
        // Skipped blocks cost only their four length bytes and a seek; nothing is decoded.
        if (ReadLength(length) || m_file->Seek(static_cast<int32_t>(length), 1) != 0) {
            m_nextBlock = -1;
            return Show::kEnd;
        }
        ++m_nextBlock;
    }
    if (ReadBlock(m_image) || (HasMasks() && ReadBlock(m_mask))) {
        // The file may now stand in the middle of a block, so -1 forces the next read to start
        // over from the header.
        m_nextBlock = -1;
        return Show::kEnd;
    }
    m_shownFrame = n;  // a damaged frame is not read twice
    const std::shared_ptr<ISurface>& back = m_surfaces[1 - m_shownSurface];
    if (m_image.empty() || (HasMasks() && m_mask.empty()))
        return Show::kDamaged;  // an empty mask would decode the image without one
    const bool failed = HasMasks() ? m_decoder->decode(back.get(), m_image.data(), m_image.size(), m_mask.data(),
                                                       m_mask.size())
                                   : m_decoder->decode(back.get(), m_image.data(), m_image.size(), nullptr, 0);
    if (failed)
        return Show::kDamaged;
    back->upload();
    // Swapped only after a successful decode and upload, so GetSurface never returns a
    // half-finished picture.
    m_shownSurface = 1 - m_shownSurface;
    return Show::kNew;
}

CMja::Step CMja::Update(uint32_t now)
{
    if (m_frameDuration <= 0.0)
        return Step::kSame;  // stopped or finished
    if (!m_started) {
        m_started = true;
        m_startTime = now;
        return Step::kSame;
    }
    // The unsigned subtraction stays right when the millisecond counter wraps. At 25 frames per
    // second a frame lasts 40 ms, so 130 ms gives frame 3, and late calls skip frames instead of
    // slowing down.
    const int64_t n = static_cast<int64_t>(std::floor(static_cast<double>(now - m_startTime) / m_frameDuration));
    Show shown = ShowFrame(n);
    if (shown == Show::kEnd) {
        if (!m_loop) {
            m_frameDuration = 0.0;  // the last frame stays
            return Step::kStopped;
        }
        // The new round is timed from this call, not from the exact end of the last one.
        m_startTime = now;
        // For a file with a single frame this gives kSame, since frame 0 is still the one shown,
        // and the loop carries on.
        shown = ShowFrame(0);
        if (shown == Show::kEnd) {
            m_frameDuration = 0.0;
            return Step::kStopped;
        }
    }
    switch (shown) {
    case Show::kNew:
        return Step::kNewFrame;
    case Show::kDamaged:
        return Step::kDamaged;
    default:
        return Step::kSame;
    }
}

}  // namespace velmora
