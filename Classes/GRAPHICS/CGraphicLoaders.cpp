// Decoder registry and the image-file lookup rules.
#include "GRAPHICS/CGraphicLoaders.h"

#include "FILE/CFile.h"
#include "FILE/CFileName.h"

#include <algorithm>

namespace velmora {

// Checks image dimensions against fixed limits, and turns image names into decoded surfaces by
// trying decoders in registration order. The loading calls return true on failure, so the first
// false from a decoder ends a search, whereas the size check returns true for an acceptable size.
// loadFile settles which file to open, and load offers one open file to the decoders in turn.
bool ImageSizeIsPlausible(int64_t width, int64_t height, int64_t rawBytes, int64_t compressedBytes,
                          int64_t maxRatio)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (width * height > kMaxImagePixels)
        return false;
    // A negative compressedBytes skips this test. The division drops the remainder: with maxRatio
    // 100 and 5 compressed bytes, 599 raw bytes give 5 and pass, 600 give 6 and fail.
    if (compressedBytes >= 0 && rawBytes / maxRatio > compressedBytes)
        return false;
    return true;
}

void CGraphicLoaders::getExtensions(std::vector<std::string>& out) const
{
    for (const auto& loader : m_loaders)
        loader->getExtensions(out);
}

bool CGraphicLoaders::load(ISurface* surface, CFile& file)
{
    for (const auto& loader : m_loaders) {
        if (!loader->load(surface, file))
            return false;
    }
    // An empty registry ends here too and counts as a failure.
    return true;
}

void CGraphicLoaders::addLoader(std::shared_ptr<IGraphicLoader> loader)
{
    if (!loader || std::find(m_loaders.begin(), m_loaders.end(), loader) != m_loaders.end())
        return;
    m_loaders.push_back(std::move(loader));
}

bool CGraphicLoaders::loadFile(ISurface& surface, const std::string& name)
{
    std::unique_ptr<CFile> file = m_files.Create();
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (!extension.empty()) {
            std::vector<std::string> claimed;
            for (const auto& loader : m_loaders) {
                claimed.clear();
                loader->getExtensions(claimed);
                if (std::find(claimed.begin(), claimed.end(), extension) != claimed.end() &&
                    !loader->load(&surface, *file))
                    return false;
            }
        }
        // Whatever the extension says, the content decides (a JPEG saved as x.png).
        return load(&surface, *file);
    }

    std::vector<std::string> extensions;
    for (const auto& loader : m_loaders) {
        extensions.clear();
        loader->getExtensions(extensions);
        for (const std::string& extension : extensions) {
            // Open returns false on success, so load sees only an opened file. It goes just to the
            // decoder that named the extension; a refusal moves on to the next candidate.
            if (!file->Open(name + "." + extension) && !loader->load(&surface, *file))
                return false;
        }
    }
    return true;
}

}  // namespace velmora
