// The OpenAL sound player: one source, with one buffer (static) or a queue of two (streaming).
#include "SOUND/OpenAL/CAlSound.h"

#include "SOUND/ISound.h"
#include "SOUND/OpenAL/CAlDevice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>

namespace velmora {

namespace {

// Plays decoded PCM through one OpenAL source, either from a single buffer filled in Open or from
// two buffers refilled in turn. Open chooses the mode and Play starts it; for a stream, Play and
// Update call Queue, which has Fill decode into m_scratch and hands the result to the source.
// Update has to keep being called while a stream plays, since nothing else refills the queue. A
// decoder error inside Queue calls Stop, so m_state can change under the caller.
constexpr uint32_t kStaticSeconds = 2;  // longer static sounds stream

ALenum FormatOf(const ISound& sound)
{
    const bool stereo = sound.GetChannels() == 2;
    if (sound.GetBitsPerSample() == 8)
        return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

}  // namespace

CAlSound::~CAlSound()
{
    Release();
    if (m_source && CAlDevice::IsOpen()) {
        // The source goes first, because OpenAL does not delete a buffer that is still attached to
        // one.
        alDeleteSources(1, &m_source);
        alDeleteBuffers(2, m_buffers.data());
    }
}

bool CAlSound::Open(std::shared_ptr<ISound> sound, bool isStatic)
{
    Release();
    // A zero block align or rate would later divide by zero in Fill and GetPosition.
    if (!sound || sound->GetBlockAlign() == 0 || sound->GetSampleRate() == 0 ||
        sound->GetSampleRate() > kMaxSampleRate || !CAlDevice::IsOpen())
        return true;
    if (!m_source) {
        // Clears any older error, so that the check below sees only this call's.
        alGetError();
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR) {
            m_source = 0;
            return true;
        }
        alGenBuffers(2, m_buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            // Source and buffers exist together or not at all, so a nonzero m_source stands for
            // both.
            alDeleteSources(1, &m_source);
            m_source = 0;
            return true;
        }
        // Placed relative to the listener and without rolloff, the sound is not attenuated by
        // distance.
        alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        if (CAlDevice::HasDirectChannels())
            alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    }
    m_format = FormatOf(*sound);
    m_chunkBytes = sound->GetBytesPerSecond();
    // At 44100 Hz, 16-bit stereo, a chunk is 176400 bytes, so a static sound streams from 352801
    // bytes on; exactly two seconds still fits the single buffer.
    m_streaming = !isStatic || sound->GetDataSize() > kStaticSeconds * m_chunkBytes;
    m_sound = std::move(sound);
    if (!m_streaming) {
        // The whole sound, decoded once.
        m_scratch.resize(m_sound->GetDataSize());
        m_sound->Rewind();
        const int32_t got = m_sound->Read(m_scratch.data(), static_cast<uint32_t>(m_scratch.size()));
        if (got <= 0) {
            m_sound.reset();
            return true;
        }
        alGetError();
        // Drops a partial last frame: with 4-byte frames, 1003 bytes become 1000.
        alBufferData(m_buffers[0], m_format, m_scratch.data(), got - got % m_sound->GetBlockAlign(),
                     static_cast<ALsizei>(m_sound->GetSampleRate()));
        // alBufferData has copied the samples, so a static sound needs no scratch memory from here
        // on.
        m_scratch.clear();
        m_scratch.shrink_to_fit();
        if (alGetError() != AL_NO_ERROR) {
            m_sound.reset();
            return true;
        }
        alSourcei(m_source, AL_BUFFER, static_cast<ALint>(m_buffers[0]));
    }
    // Release has put m_volume back to 1000, so each opened sound starts at full volume.
    SetVolume(m_volume);
    return false;
}

void CAlSound::Release()
{
    if (m_source) {
        alSourceStop(m_source);
        // Detaches the static buffer or the whole queue, which OpenAL allows only once the source
        // is stopped; a buffer still attached could not be filled again.
        alSourcei(m_source, AL_BUFFER, 0);
    }
    m_sound.reset();
    m_state = kStopped;
    m_volume = 1000;
    if (m_source)
        alSourcef(m_source, AL_GAIN, 1.0f);
}

int32_t CAlSound::Fill(std::vector<uint8_t>& out)
{
    out.resize(m_chunkBytes);
    uint32_t total = 0;
    bool rewound = false;
    while (total < m_chunkBytes) {
        const int32_t got = m_sound->Read(out.data() + total, m_chunkBytes - total);
        if (got == ISound::kNotReady) {
            if (total == 0)
                return ISound::kNotReady;
            break;  // what came goes now, the rest with the next buffer
        }
        if (got < 0)
            return -1;
        total += static_cast<uint32_t>(got);
        if (total == m_chunkBytes)
            break;
        // The data ended: a loop goes round (a sound with no data at all ends even so).
        if (!m_loop || (rewound && got == 0)) {
            m_ended = true;
            break;
        }
        m_sound->Rewind();
        // Set only after an empty read, so two empty reads in a row end the loop instead of
        // spinning. With 100000 bytes left of a 176400-byte chunk, the sound rewinds and the next
        // read asks for the other 76400.
        rewound = got == 0;
    }
    return static_cast<int32_t>(total - total % m_sound->GetBlockAlign());
}

bool CAlSound::Queue(uint32_t index)
{
    if (m_ended)
        return true;
    const int32_t got = Fill(m_scratch);
    if (got == ISound::kNotReady) {
        // The buffer stays out of the queue, and Update tries it again.
        m_pending[index] = true;
        return true;
    }
    if (got < 0) {
        Stop();  // a decoder that fails must not leave a loop "playing" for ever
        return true;
    }
    if (got == 0)
        return true;
    alBufferData(m_buffers[index], m_format, m_scratch.data(), got, static_cast<ALsizei>(m_sound->GetSampleRate()));
    alSourceQueueBuffers(m_source, 1, &m_buffers[index]);
    m_queuedBytes[index] = static_cast<uint32_t>(got);
    return false;
}

void CAlSound::Unqueue()
{
    // Stopping marks every queued buffer as processed, and only processed buffers can be unqueued.
    alSourceStop(m_source);
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    ALuint buffers[2];
    if (queued > 0)
        alSourceUnqueueBuffers(m_source, std::min<ALint>(queued, 2), buffers);
    alSourcei(m_source, AL_BUFFER, 0);
    m_pending = {};
    m_queuedBytes = {};
    m_playedBytes = 0;
}

bool CAlSound::Play(bool loop)
{
    if (!m_sound || !m_source)
        return true;
    if (m_state != kStopped)
        Stop();
    m_loop = loop;
    m_ended = false;
    m_playedBytes = 0;
    if (m_streaming) {
        Unqueue();
        m_sound->Rewind();
        // Set before Queue, so that a stopped state afterwards can only come from a decoder error.
        // A sound that is merely not ready also makes Queue return true, but Play then goes on.
        m_state = loop ? kPlayingLooped : kPlayingOnce;
        if (Queue(0) && m_state == kStopped)
            return true;
        Queue(1);
        // Looping is done by Fill; a source looping by itself would repeat its queue and not give
        // buffers back for refilling.
        alSourcei(m_source, AL_LOOPING, AL_FALSE);
    } else {
        alSourcei(m_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
    alSourcePlay(m_source);
    m_state = loop ? kPlayingLooped : kPlayingOnce;
    return false;
}

void CAlSound::Update()
{
    if (!m_streaming || m_state == kStopped || !m_source)
        return;
    ALint processed = 0;
    // Counted before anything is queued below, so the second loop takes back only buffers that had
    // finished by now.
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (uint32_t index = 0; index < 2 && m_state != kStopped; ++index) {
        if (m_pending[index]) {
            m_pending[index] = false;
            Queue(index);
        }
    }
    while (processed-- > 0 && m_state != kStopped) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        const uint32_t index = buffer == m_buffers[0] ? 0 : 1;
        // Added before Queue overwrites the buffer's size, since the source's own offset no longer
        // covers an unqueued buffer.
        m_playedBytes += m_queuedBytes[index];
        m_queuedBytes[index] = 0;
        Queue(index);
    }
    if (m_state == kStopped)
        return;
    ALint state = 0, queued = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    if (state != AL_PLAYING) {
        if (queued > 0)
            alSourcePlay(m_source);  // the queue ran dry during a stall: go on
        else if (!m_pending[0] && !m_pending[1])
            m_state = kStopped;  // the tail has played
    }
}

void CAlSound::Stop()
{
    if (m_source) {
        if (m_streaming)
            Unqueue();
        else
            alSourceRewind(m_source);  // stops and goes back to the start
    }
    // Only a stream reads the decoder again; a static sound already lies whole in its buffer.
    if (m_sound && m_streaming)
        m_sound->Rewind();
    m_state = kStopped;
}

ISoundPlayer::State CAlSound::GetState()
{
    // A looped sound keeps its stored state here, even while its source has run dry.
    if (m_state == kPlayingOnce && m_source) {
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            ALint queued = 0;
            alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
            ALint processed = 0;
            alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
            // A stream that stalled still has data to come; one that has ended does not.
            if (!m_streaming || (m_ended && processed >= queued))
                m_state = kStopped;
        }
    }
    return m_state;
}

uint32_t CAlSound::GetPosition()
{
    if (!m_sound || !m_source || m_state == kStopped)
        return 0;
    ALint offset = 0;
    alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
    // The offset counts from the start of the current queue, so the unqueued bytes are added. At
    // 176400 bytes a second, 176400 played plus an offset of 88200 gives 1500 ms; the 64-bit
    // product keeps the multiplication by 1000 from overflowing.
    const uint64_t bytes = m_playedBytes + static_cast<uint64_t>(std::max<ALint>(offset, 0));
    return static_cast<uint32_t>(bytes * 1000 / m_sound->GetBytesPerSecond());
}

void CAlSound::SetVolume(int32_t volume)
{
    m_volume = std::clamp(volume, 0, 1000);
    // A volume of 500 becomes -602 hundredths of a decibel, a gain of about 0.5.
    if (m_source)
        alSourcef(m_source, AL_GAIN, MillibelsToGain(VolumeToMillibels(m_volume)));
}

}  // namespace velmora
