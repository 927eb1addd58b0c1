// A playing movie's sound as a sound the engine's streaming players read.
#include "VIDEO/CMovieSound.h"

#include "VIDEO/IMovieDecoder.h"

namespace velmora {

int32_t CMovieSound::Read(void* buffer, uint32_t bytes)
{
    return m_movie.ReadSound(buffer, bytes - bytes % GetBlockAlign(), m_wait);
}

uint32_t CMovieSound::GetSampleRate() const { return m_movie.GetSampleRate(); }

uint32_t CMovieSound::GetChannels() const { return m_movie.GetChannels(); }

uint32_t CMovieSound::GetDataSize() const
{
    return static_cast<uint32_t>(static_cast<uint64_t>(m_movie.GetDurationMs()) * GetBytesPerSecond() / 1000);
}

}  // namespace velmora
