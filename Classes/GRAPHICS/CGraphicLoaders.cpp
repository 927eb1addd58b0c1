// Decoder registry and the image-file lookup rules.
#include "GRAPHICS/CGraphicLoaders.h"

#include "FILE/CFile.h"
#include "FILE/MediaSearch.h"
#include "GRAPHICS/JPEG/CJpg.h"
#include "GRAPHICS/PNG/CPng.h"

#include <algorithm>
#include <memory>

namespace velmora {

// Answers true for a size to accept, the reverse of the loaders below, where true means failure.
// The sides are bounded before they are multiplied, so the pixel count is only computed from
// values already in range.
bool ImageSizeIsPlausible(int64_t width, int64_t height, int64_t rawBytes, int64_t compressedBytes,
                          int64_t maxRatio)
{
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return false;
    if (width * height > kMaxImagePixels)
        return false;
    // A negative compressedBytes skips this test. Dividing keeps the limit from overflowing as
    // compressedBytes * maxRatio could, and rounds down: with a ratio of 100 and 10 compressed
    // bytes, 1099 raw bytes give 10 and pass, while 1100 give 11 and are refused. maxRatio must
    // not be zero.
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
    // A decoder answers false when it succeeds, which ends the search; an empty registry therefore
    // reports failure.
    for (const auto& loader : m_loaders) {
        if (!loader->load(surface, file))
            return false;
    }
    return true;
}

void CGraphicLoaders::addLoader(std::shared_ptr<IGraphicLoader> loader)
{
    // The comparison is by pointer, so two separate objects of one decoder class would both be
    // kept.
    if (!loader || std::find(m_loaders.begin(), m_loaders.end(), loader) != m_loaders.end())
        return;
    m_loaders.push_back(std::move(loader));
}

bool CGraphicLoaders::loadFile(ISurface& surface, const std::string& name)
{
    // The callbacks hold this and surface by reference, so they are good only while the searches
    // below run. The index they receive is a position in m_loaders, which makes registration order
    // the search order.
    MediaDecoders decoders;
    decoders.count = m_loaders.size();
    decoders.extensions = [this](size_t i, std::vector<std::string>& out) { m_loaders[i]->getExtensions(out); };
    decoders.decode = [this, &surface](size_t i, const std::shared_ptr<CFile>& file) {
        return m_loaders[i]->load(&surface, *file);
    };
    // A picture of the chosen language first; the game's own when it has none.
    const std::string& overlay = PictureOverlay();
    // The overlay is put in front of the name with no separator added: "xx/" turns bg01 into
    // "xx/bg01". Names starting with a slash skip this step, since a prefix would change where
    // they point. A failed overlay search falls through to the plain name.
    if (!overlay.empty() && !name.empty() && name[0] != '/' && !SearchMediaFile(m_files, overlay + name, decoders))
        return false;
    return SearchMediaFile(m_files, name, decoders);
}

void RegisterImageDecoders(CGraphicLoaders& loaders, std::shared_ptr<const FormatNotice> notice)
{
    loaders.addLoader(std::make_shared<CPng>());
    loaders.addLoader(std::make_shared<CJpg>());
    loaders.addLoader(std::make_shared<CModuleImageLoader>(WebpImageFormat(), notice));
    loaders.addLoader(std::make_shared<CModuleImageLoader>(AvifImageFormat(), notice));
}

}  // namespace velmora
