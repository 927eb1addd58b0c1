// A movie file decoded through FFmpeg on a thread of its own: letter-boxed BGRA pictures (or their planes) and
// 16-bit interleaved sound, handed over through two bounded queues. Built into the decoder
// module, whose entry makes these.
#pragma once

#include "VIDEO/IMovieDecoder.h"

namespace velmora {

// Packets of the stream that is not wanted yet wait in memory.
class CFFmpegMovie final : public IMovieDecoder {
public:
    CFFmpegMovie();
    ~CFFmpegMovie() override;
    CFFmpegMovie(const CFFmpegMovie&) = delete;
    CFFmpegMovie& operator=(const CFFmpegMovie&) = delete;

    void SetPlanar(bool planar) override;
    bool Open(std::unique_ptr<CFile> file, int32_t width, int32_t height, bool withSound) override;
    int32_t GetWidth() const override;
    int32_t GetHeight() const override;
    bool HasSound() const override;
    uint32_t GetSampleRate() const override;
    uint32_t GetChannels() const override;
    uint32_t GetDurationMs() const override;
    Step Advance(uint32_t elapsed, uint8_t* pixels, int32_t pitch, bool wait) override;
    Step AdvancePlanes(uint32_t elapsed, PlanarPicture& picture, bool wait) override;
    int32_t ReadSound(void* buffer, uint32_t bytes, bool wait) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora
