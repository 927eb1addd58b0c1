// The sound-effect players, addressed by integer handles, under one master volume.
#include "SOUND/CSoundManager.h"

#include "SOUND/CSoundLoaders.h"

namespace velmora {

// Plays sound effects and keeps each playing one under an integer handle, with the volume that was
// asked for. The level a player really gets is worked out by PlayerVolume, and is sent again
// whenever the entry's volume, the master or the duck level changes. Stopped entries are cleared
// only when the next Play begins.
int32_t CSoundManager::PlayerVolume(const Entry& entry) const
{
    // Multiplied in 64 bits so that large volumes cannot overflow.
    const int64_t volume = int64_t(entry.volume) * m_master / 1000;
    // Volume 800 under master 500 gives 400; a duck level of 250 lowers that to 100, but a voice
    // stays at 400.
    return static_cast<int32_t>(entry.voice || m_duck >= 1000 ? volume : volume * m_duck / 1000);
}

int32_t CSoundManager::Play(const std::string& file, bool isStatic, bool loop, int32_t volume, PlayFailure* failure,
                            bool voice, uint32_t* lengthMs)
{
    auto fail = [&](PlayFailure reason) {
        if (failure)
            *failure = reason;
        return 0;
    };
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->second.player->GetState() == ISoundPlayer::kStopped)
            it = m_entries.erase(it);
        else
            ++it;
    }
    std::shared_ptr<ISound> sound;
    if (m_loaders.LoadFile(sound, file))
        return fail(kNotLoaded);
    // Read before the sound is moved into the player; 441000 bytes at 176400 per second make 2500
    // ms.
    if (lengthMs && sound->GetBytesPerSecond() > 0)
        *lengthMs = static_cast<uint32_t>(uint64_t(sound->GetDataSize()) * 1000 / sound->GetBytesPerSecond());
    std::unique_ptr<ISoundPlayer> player = m_players.Create();
    if (!player || player->Open(std::move(sound), isStatic))
        return fail(kNoPlayer);
    Entry entry{std::move(player), volume, voice};
    // Set before Play, so that the sound does not begin at another level.
    entry.player->SetVolume(PlayerVolume(entry));
    if (entry.player->Play(loop))
        return fail(kNoPlayer);
    const int32_t handle = m_nextHandle++;
    if (m_nextHandle <= 0)
        m_nextHandle = 1;
    // Stored only once it plays; on the failures above the local player is simply destroyed.
    m_entries[handle] = std::move(entry);
    if (failure)
        *failure = kNone;
    return handle;
}

void CSoundManager::Remove(int32_t handle) { m_entries.erase(handle); }

int32_t CSoundManager::IsPlaying(int32_t handle)
{
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? 0 : it->second.player->GetState();
}

int32_t CSoundManager::GetVolume(int32_t handle) const
{
    auto it = m_entries.find(handle);
    return it == m_entries.end() ? -1 : it->second.volume;
}

void CSoundManager::SetVolume(int32_t handle, int32_t volume)
{
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        return;
    it->second.volume = volume;
    it->second.player->SetVolume(PlayerVolume(it->second));
}

void CSoundManager::SetMasterVolume(int32_t volume)
{
    m_master = volume;
    for (auto& [handle, entry] : m_entries)
        entry.player->SetVolume(PlayerVolume(entry));
}

void CSoundManager::SetDuck(int32_t level)
{
    m_duck = level;
    for (auto& [handle, entry] : m_entries) {
        if (!entry.voice)
            entry.player->SetVolume(PlayerVolume(entry));
    }
}

void CSoundManager::Update()
{
    for (auto& [handle, entry] : m_entries)
        entry.player->Update();
}

}  // namespace velmora
