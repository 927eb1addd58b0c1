// The sound decoder registry: finds a sound file (with extension search) and picks its decoder.
#pragma once

#include "SOUND/COpus.h"
#include "SOUND/ISound.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class CFileFactory;

class ISoundLoader {
public:
    virtual ~ISoundLoader() = default;
    virtual void GetExtensions(std::vector<std::string>& out) const = 0;
    // Decodes the open file from its start. Returns true on failure (and no sound).
    virtual bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) = 0;
};

class CWaveLoader final : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& out) const override { out = {"wav", "WAV"}; }
    bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
};

class CVorbisLoader final : public ISoundLoader {
public:
    void GetExtensions(std::vector<std::string>& out) const override { out = {"ogg", "OGG"}; }
    bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
};

// Ogg Opus through the Opus module, which only a file that begins like Ogg Opus loads.
// `notice` hears once why Opus files cannot be decoded, when the module cannot be loaded.
class COpusLoader final : public ISoundLoader {
public:
    explicit COpusLoader(FormatNotice notice = nullptr)
        : m_notice(std::make_shared<const FormatNotice>(std::move(notice)))
    {
    }
    void GetExtensions(std::vector<std::string>& out) const override { out = {"opus", "OPUS"}; }
    bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;

private:
    std::shared_ptr<const FormatNotice> m_notice;
};

// The loaders in registration order (RegisterSoundDecoders): the formats added later come
// last, so that they never change which file an older game's name finds.
class CSoundLoaders final : public ISoundLoader {
public:
    // The factory (the pack-aware one in the engine) must outlive the registry.
    explicit CSoundLoaders(const CFileFactory& files) : m_files(files) {}

    void GetExtensions(std::vector<std::string>& out) const override { out.clear(); }
    // The first loader that decodes the file wins; each one reads it from its first byte.
    bool Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file) override;
    // Appends a loader unless it is null or registered already.
    void Add(std::shared_ptr<ISoundLoader> loader);

    // Decodes the sound called `name` through the media search (MediaSearch.h): "bgm01" finds
    // bgm01.ogg, bgm01.OGG, bgm01.wav, bgm01.WAV, bgm01.opus, bgm01.OPUS, in this order. Returns true on failure.
    bool LoadFile(std::shared_ptr<ISound>& out, const std::string& name);

private:
    const CFileFactory& m_files;
    std::vector<std::shared_ptr<ISoundLoader>> m_loaders;
};

// Registers the engine's decoders in their order: Ogg Vorbis, WAVE, then Ogg Opus. `notice`
// hears once why Opus files cannot be decoded.
void RegisterSoundDecoders(CSoundLoaders& loaders, FormatNotice notice = nullptr);

}  // namespace velmora
