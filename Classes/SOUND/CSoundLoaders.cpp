// The sound decoder registry: finds a sound file (with extension search) and picks its decoder.
#include "SOUND/CSoundLoaders.h"

#include "FILE/CFile.h"
#include "FILE/MediaSearch.h"
#include "SOUND/CVorbis.h"
#include "SOUND/CWave.h"

#include <utility>

#include <algorithm>

namespace velmora {

namespace {

// Finds the decoder that accepts a sound file, by trying the registered loaders in turn. A loader
// builds its decoder through LoadWith, and true means failure all the way up. Load tries them on
// one open file, while LoadFile hands them to the media search, which also looks for the file by
// name and extension.
template <class Decoder, class... Arguments>
bool LoadWith(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file, Arguments&&... arguments)
{
    auto sound = std::make_shared<Decoder>(std::forward<Arguments>(arguments)...);
    if (sound->Open(std::move(file)))
        return true;
    // Set only on success, so a failed attempt leaves the caller's pointer as it was.
    out = std::move(sound);
    return false;
}

// Each attempt starts at the first byte, since a failed one may have read part of the file.
bool TryLoader(ISoundLoader& loader, std::shared_ptr<ISound>& out, const std::shared_ptr<CFile>& file)
{
    // A file that cannot be rewound counts as a failed attempt.
    if (file->Seek(0, 0) != 0)
        return true;
    return loader.Load(out, file);
}

}  // namespace

bool CWaveLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file)
{
    return LoadWith<CWave>(out, std::move(file));
}

bool CVorbisLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file)
{
    return LoadWith<CVorbis>(out, std::move(file));
}

bool COpusLoader::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file)
{
    // Every COpus made here shares the one notice object, which is how the notice can be limited
    // to once across files.
    return LoadWith<COpus>(out, std::move(file), m_notice);
}

bool CSoundLoaders::Load(std::shared_ptr<ISound>& out, std::shared_ptr<CFile> file)
{
    for (const auto& loader : m_loaders) {
        if (!TryLoader(*loader, out, file))
            return false;
    }
    return true;
}

void CSoundLoaders::Add(std::shared_ptr<ISoundLoader> loader)
{
    // Compares pointers, so two separate loaders of the same class are both kept.
    if (loader && std::find(m_loaders.begin(), m_loaders.end(), loader) == m_loaders.end())
        m_loaders.push_back(std::move(loader));
}

bool CSoundLoaders::LoadFile(std::shared_ptr<ISound>& out, const std::string& name)
{
    MediaDecoders decoders;
    decoders.count = m_loaders.size();
    // Both callbacks take the same index i, the loader's place in registration order, so
    // extensions and decoder stay matched.
    decoders.extensions = [this](size_t i, std::vector<std::string>& list) { m_loaders[i]->GetExtensions(list); };
    decoders.decode = [this, &out](size_t i, const std::shared_ptr<CFile>& file) {
        return m_loaders[i]->Load(out, file);
    };
    return SearchMediaFile(m_files, name, decoders);
}

void RegisterSoundDecoders(CSoundLoaders& loaders, FormatNotice notice)
{
    loaders.Add(std::make_shared<CVorbisLoader>());
    loaders.Add(std::make_shared<CWaveLoader>());
    loaders.Add(std::make_shared<COpusLoader>(std::move(notice)));
}

}  // namespace velmora
