// The sound-effect players, addressed by integer handles, under one master volume.
#pragma once

#include "SOUND/ISoundPlayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace velmora {

class CSoundLoaders;

class CSoundManager final {
public:
    // Why Play gave no handle: only a missing or undecodable file is the script's fault.
    enum PlayFailure { kNone, kNotLoaded, kNoPlayer };

    // The factory and the registry must outlive the manager.
    CSoundManager(ISoundPlayerFactory& players, CSoundLoaders& loaders) : m_players(players), m_loaders(loaders) {}
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Forgets every stopped entry, then loads `file` and plays it at `volume` (before the
    // master volume). Returns the new handle; 0 (never a handle) on failure, told in `failure`.
    // A voice is never ducked. `lengthMs`, when given, gets the length of one pass of the sound.
    int32_t Play(const std::string& file, bool isStatic, bool loop, int32_t volume,
                 PlayFailure* failure = nullptr, bool voice = false, uint32_t* lengthMs = nullptr);
    // Releases the entry's player, which silences it; unknown handles are ignored.
    void Remove(int32_t handle);
    // The player's state; 0 for an unknown handle.
    int32_t IsPlaying(int32_t handle);
    // The volume asked for; -1 for an unknown handle.
    int32_t GetVolume(int32_t handle) const;
    // The player gets master × volume / 1000 (and × the duck level / 1000 unless it is a voice);
    // the entry keeps `volume`.
    void SetVolume(int32_t handle, int32_t volume);
    int32_t GetMasterVolume() const { return m_master; }
    void SetMasterVolume(int32_t volume);
    // 0 … 1000: what the effects keep while self-voicing speaks; 1000 leaves them as they are.
    int32_t GetDuck() const { return m_duck; }
    void SetDuck(int32_t level);
    // Refills the players that stream (long sounds); once per frame.
    void Update();
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        std::unique_ptr<ISoundPlayer> player;
        int32_t volume = 1000;
        bool voice = false;
    };
    int32_t PlayerVolume(const Entry& entry) const;

    ISoundPlayerFactory& m_players;
    CSoundLoaders& m_loaders;
    int32_t m_nextHandle = 1;
    int32_t m_master = 1000;
    int32_t m_duck = 1000;
    std::map<int32_t, Entry> m_entries;
};

}  // namespace velmora
