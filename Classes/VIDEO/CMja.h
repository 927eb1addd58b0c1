// A .mja frame animation: JPEG frames (each optionally with a grey JPEG mask) at a fixed rate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

class CFile;
class CJpg;
class ISurface;

// The file: "MJA", a flags byte (bit 0: every frame carries a mask), the frames per second as
// an unsigned 32-bit little-endian word, then the frames one after another. A frame is a block
// (a 32-bit length and that many bytes of JPEG) for the image and, with masks, a second block
// for the mask. The reader keeps the file positioned at the next unread block, so showing the
// next frame reads only that frame and showing the frame on screen again reads nothing.
//
// Two surfaces take turns: a frame is decoded into the one not shown, so a damaged frame
// leaves the last good picture on screen.
class CMja final {
public:
    enum class Step {
        kSame,      // the picture on screen is still the one due
        kNewFrame,  // GetSurface() holds a new picture
        kDamaged,   // the frame due could not be decoded; the previous picture stays
        kStopped,   // a non-looping animation reached its end (once), or it has stopped
    };

    static constexpr uint32_t kMaxRate = 1000;  // frames per second; beyond it a header is garbage

    CMja();
    ~CMja();
    CMja(const CMja&) = delete;
    CMja& operator=(const CMja&) = delete;

    // Reads the header and shows frame 0 in `first`; `second` is the other surface of the
    // pair. Returns true on failure: no "MJA", a rate of 0 or above kMaxRate, or no frame 0.
    bool Open(std::shared_ptr<ISurface> first, std::shared_ptr<ISurface> second, std::unique_ptr<CFile> file,
              bool loop);
    // Shows the frame due at `now` (milliseconds; the first call starts the clock).
    Step Update(uint32_t now);
    // The surface holding the picture on screen.
    const std::shared_ptr<ISurface>& GetSurface() const { return m_surfaces[m_shownSurface]; }
    bool HasMasks() const { return (m_flags & 1) != 0; }
    uint32_t GetRate() const { return m_rate; }
    int64_t GetShownFrame() const { return m_shownFrame; }
    // The block the next read starts at (a frame with masks is two blocks).
    int64_t GetNextBlock() const { return m_nextBlock; }

    enum class Show { kSame, kNew, kDamaged, kEnd };
    // Shows frame n: reads it (skipping the blocks between) unless it is the frame shown.
    Show ShowFrame(int64_t n);

private:
    // Reads one block's length and checks it against the bytes left; true at the end.
    bool ReadLength(uint32_t& length);
    bool ReadBlock(std::vector<uint8_t>& into);

    std::unique_ptr<CJpg> m_decoder;
    std::shared_ptr<ISurface> m_surfaces[2];
    int m_shownSurface = 0;
    std::unique_ptr<CFile> m_file;
    int64_t m_fileSize = 0;
    bool m_loop = true;
    uint8_t m_flags = 0;
    uint32_t m_rate = 0;
    double m_frameDuration = 0.0;  // milliseconds; 0 once stopped
    bool m_started = false;        // the clock may well start at 0
    uint32_t m_startTime = 0;
    std::vector<uint8_t> m_image;
    std::vector<uint8_t> m_mask;
    int64_t m_nextBlock = 0;
    int64_t m_shownFrame = -1;
};

}  // namespace velmora
