// A movie file decoded through FFmpeg on a thread of its own: letter-boxed BGRA pictures and
// 16-bit interleaved sound, handed over through two bounded queues.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

// Open runs on the caller's thread; then one decode thread reads the file, decodes, converts
// each picture to BGRA at the output size (the movie's aspect, centred, black around it) and
// resamples the sound. It stays at most kQueuedPictures pictures and about two seconds of sound
// ahead of the reader; packets of the stream that is not wanted yet wait in memory. The
// destructor stops and joins it. Everything else is called from one thread, the engine's.
class CFFmpegMovie {
public:
    static constexpr int kQueuedPictures = 3;

    CFFmpegMovie();
    ~CFFmpegMovie();
    CFFmpegMovie(const CFFmpegMovie&) = delete;
    CFFmpegMovie& operator=(const CFFmpegMovie&) = delete;

    // Reads the movie's header from an open file (archives included) and starts decoding into
    // pictures of width x height. With `withSound`, the first sound stream is decoded too.
    // Returns true on failure (no picture stream that FFmpeg can decode).
    bool Open(std::unique_ptr<CFile> file, int32_t width, int32_t height, bool withSound);
    int32_t GetWidth() const;
    int32_t GetHeight() const;
    bool HasSound() const;
    uint32_t GetSampleRate() const;  // of the sound handed out; 0 without sound
    uint32_t GetChannels() const;    // 1 or 2
    uint32_t GetDurationMs() const;  // 0 when unknown

    enum class Step { kSame, kNewPicture, kEnded };
    // Takes the newest picture whose time (milliseconds from the start) has come and copies it
    // into `pixels` (rows of `pitch` bytes). kSame when the shown picture is still the newest.
    // With `wait`, blocks until the thread has decoded far enough to know which picture that is,
    // so a run at a fixed clock shows the same pictures every time; without, a picture that is
    // not decoded yet is simply not shown in this frame.
    Step Advance(uint32_t elapsed, uint8_t* pixels, int32_t pitch, bool wait);
    // Up to `bytes` of sound. Fewer only at the end; -2 when that much is not decoded yet
    // (with `wait`, blocks instead).
    int32_t ReadSound(void* buffer, uint32_t bytes, bool wait);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora
