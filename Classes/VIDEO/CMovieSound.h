// A playing movie's sound as a sound the engine's streaming players read.
#pragma once

#include "SOUND/ISound.h"

namespace velmora {

class IMovieDecoder;

// 16-bit interleaved PCM at the movie's rate, mono or stereo, read as the movie's decode thread
// provides it: a read that finds too little answers kNotReady (or, with `wait`, waits), so the
// player asks again in the next frame instead of playing silence. The movie must outlive it.
class CMovieSound final : public ISound {
public:
    CMovieSound(IMovieDecoder& movie, bool wait) : m_movie(movie), m_wait(wait) {}

    bool Open(std::shared_ptr<CFile>) override { return true; }  // made open
    int32_t Read(void* buffer, uint32_t bytes) override;
    void Rewind() override {}  // a movie's sound is heard once
    uint32_t GetSampleRate() const override;
    uint32_t GetBitsPerSample() const override { return 16; }
    uint32_t GetChannels() const override;
    uint32_t GetDataSize() const override;

private:
    IMovieDecoder& m_movie;
    bool m_wait;
};

}  // namespace velmora
