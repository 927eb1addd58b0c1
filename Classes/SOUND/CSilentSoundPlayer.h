// The output without an audio device: players that play nothing but keep their state by time.
#pragma once

#include "SOUND/ISoundPlayer.h"

#include <functional>

namespace velmora {

// A clock in milliseconds (the interpreter's frame time, so that waits on sounds behave the
// same with and without a device, and repeatably in fixed-step runs).
using SoundClock = std::function<uint32_t()>;

// A once-played sound reads playing for as long as its data would last at its rate.
class CSilentSoundPlayer final : public ISoundPlayer {
public:
    explicit CSilentSoundPlayer(SoundClock clock) : m_clock(std::move(clock)) {}

    bool Open(std::shared_ptr<ISound> sound, bool isStatic) override;
    void Release() override;
    void Update() override {}
    bool Play(bool loop) override;
    void Stop() override { m_state = kStopped; }
    State GetState() override;
    uint32_t GetPosition() override;
    int32_t GetVolume() const override { return m_volume; }
    void SetVolume(int32_t volume) override;

private:
    SoundClock m_clock;
    std::shared_ptr<ISound> m_sound;
    State m_state = kStopped;
    int32_t m_volume = 1000;
    uint32_t m_start = 0;
    uint32_t m_length = 0;  // milliseconds of the whole sound
};

class CSilentSoundPlayerFactory final : public ISoundPlayerFactory {
public:
    explicit CSilentSoundPlayerFactory(SoundClock clock) : m_clock(std::move(clock)) {}
    std::unique_ptr<ISoundPlayer> Create() override { return std::make_unique<CSilentSoundPlayer>(m_clock); }

private:
    SoundClock m_clock;
};

}  // namespace velmora
