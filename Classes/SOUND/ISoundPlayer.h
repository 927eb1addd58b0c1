// Sound players: one output voice playing one decoded sound, and the factory that makes them.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class ISound;

// Volumes are permille: 0 silent to 1000 full. The output works in hundredths of a decibel:
// 1000 or more is 0, 1 to 999 is 2000 × log10(v / 1000) truncated toward zero, and 0 or less
// is -10000, which is silence (gain 0, not 10^-5).
int32_t VolumeToMillibels(int32_t volume);
// Linear gain of an attenuation: 10^(mB / 2000), and exactly 0 at -10000 or below.
float MillibelsToGain(int32_t millibels);

class ISoundPlayer {
public:
    enum State : int32_t { kStopped = 0, kPlayingOnce = 1, kPlayingLooped = 2 };
    // Every output plays rates from 1 Hz up to this; a header that claims more is refused.
    static constexpr uint32_t kMaxSampleRate = 192000;

    virtual ~ISoundPlayer() = default;
    // Prepares the output for `sound`, releasing whatever the player held. A static player
    // holds the whole sound; a streaming one queues it a second at a time from Update.
    // Returns true on failure (a rate above kMaxSampleRate among the reasons).
    virtual bool Open(std::shared_ptr<ISound> sound, bool isStatic) = 0;
    // Frees the output and the sound; stopped, volume 1000.
    virtual void Release() = 0;
    // Refills what has played; called once per frame. A decoder error stops the player; a
    // sound that is not ready (ISound::kNotReady) is asked again in the next frame.
    virtual void Update() = 0;
    // Starts from the beginning. Returns true on failure.
    virtual bool Play(bool loop) = 0;
    // Stops and rewinds.
    virtual void Stop() = 0;
    // A once-played sound that has ended reads stopped; a looped one plays until Stop.
    virtual State GetState() = 0;
    // Milliseconds of sound played since Play; a stream that waits for data does not advance.
    virtual uint32_t GetPosition() = 0;
    virtual int32_t GetVolume() const = 0;
    // Stores the volume clamped to 0-1000 and applies it.
    virtual void SetVolume(int32_t volume) = 0;
};

class ISoundPlayerFactory {
public:
    virtual ~ISoundPlayerFactory() = default;
    virtual std::unique_ptr<ISoundPlayer> Create() = 0;
};

}  // namespace velmora
