// The output without an audio device: players that play nothing but keep their state by time.
#include "SOUND/CSilentSoundPlayer.h"

#include "SOUND/ISound.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// Converts a 0 to 1000 volume to hundredths of a decibel and back to a gain, and imitates a player
// from a clock. Open works out the sound's length, Play notes the start time, and GetState
// compares the two, so no update is needed. Play fails until an Open has succeeded.
int32_t VolumeToMillibels(int32_t volume)
{
    if (volume >= 1000)
        return 0;
    if (volume <= 0)
        return -10000;
    // 500 gives -602 and 1 gives -6000; only 0 drops to the -10000 floor.
    return static_cast<int32_t>(2000.0 * std::log10(volume / 1000.0));  // toward zero
}

float MillibelsToGain(int32_t millibels)
{
    if (millibels <= -10000)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, millibels / 2000.0));
}

bool CSilentSoundPlayer::Open(std::shared_ptr<ISound> sound, bool)
{
    // Released first, so a refused sound leaves the player empty.
    Release();
    if (!sound || sound->GetBytesPerSecond() == 0 || sound->GetSampleRate() > kMaxSampleRate)
        return true;
    m_length = static_cast<uint32_t>(uint64_t(sound->GetDataSize()) * 1000 / sound->GetBytesPerSecond());
    m_sound = std::move(sound);
    return false;
}

void CSilentSoundPlayer::Release()
{
    m_sound.reset();
    m_state = kStopped;
    m_volume = 1000;
}

bool CSilentSoundPlayer::Play(bool loop)
{
    if (!m_sound)
        return true;
    m_start = m_clock ? m_clock() : 0;
    m_state = loop ? kPlayingLooped : kPlayingOnce;
    return false;
}

ISoundPlayer::State CSilentSoundPlayer::GetState()
{
    // The unsigned difference survives a clock wrap: start 4294967290 and now 10 make 16 ms.
    if (m_state == kPlayingOnce && m_clock && m_clock() - m_start >= m_length)
        m_state = kStopped;
    return m_state;
}

uint32_t CSilentSoundPlayer::GetPosition()
{
    return m_state != kStopped && m_clock ? m_clock() - m_start : 0;
}

void CSilentSoundPlayer::SetVolume(int32_t volume) { m_volume = std::clamp(volume, 0, 1000); }

}  // namespace velmora
