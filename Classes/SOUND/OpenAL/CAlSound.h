// The OpenAL sound player: one source, with one buffer (static) or a queue of two (streaming).
#pragma once

#include "SOUND/ISoundPlayer.h"

#include <array>
#include <memory>
#include <vector>

namespace velmora {

// A static sound up to two seconds long is decoded whole into one buffer and loops with the
// source's own looping. Longer sounds, and every streaming sound, go through two one-second
// buffers that Update refills as the source reports them processed; a looping stream rewinds
// the sound where it ends (within the loop part of an intro pair). A source whose queue ran dry
// stops: Update starts it again; a stream that does not loop simply ends after its tail.
class CAlSound final : public ISoundPlayer {
public:
    CAlSound() = default;
    ~CAlSound() override;

    bool Open(std::shared_ptr<ISound> sound, bool isStatic) override;
    void Release() override;
    void Update() override;
    bool Play(bool loop) override;
    void Stop() override;
    State GetState() override;
    uint32_t GetPosition() override;
    int32_t GetVolume() const override { return m_volume; }
    void SetVolume(int32_t volume) override;

private:
    // Reads up to one queue buffer's worth, rewinding a looping sound at its end. Returns the
    // bytes read, -1 on a decoder error, ISound::kNotReady when the sound had nothing yet.
    int32_t Fill(std::vector<uint8_t>& out);
    // Refills and queues buffer `index`; true when nothing more was queued. A sound that is not
    // ready leaves the buffer pending for the next Update.
    bool Queue(uint32_t index);
    void Unqueue();

    std::shared_ptr<ISound> m_sound;
    uint32_t m_source = 0;
    std::array<uint32_t, 2> m_buffers{};
    int32_t m_format = 0;
    bool m_streaming = false;
    uint32_t m_chunkBytes = 0;  // one queue buffer: a second of sound, whole sample frames
    std::vector<uint8_t> m_scratch;
    bool m_loop = false;
    bool m_ended = false;  // a stream that does not loop has read its last bytes
    State m_state = kStopped;
    int32_t m_volume = 1000;
    std::array<bool, 2> m_pending{};        // buffers waiting for a sound that was not ready
    std::array<uint32_t, 2> m_queuedBytes{};  // what each streaming buffer holds
    uint64_t m_playedBytes = 0;             // of processed buffers since Play
};

class CAlSoundFactory final : public ISoundPlayerFactory {
public:
    std::unique_ptr<ISoundPlayer> Create() override { return std::make_unique<CAlSound>(); }
};

}  // namespace velmora
