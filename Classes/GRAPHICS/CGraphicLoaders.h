// The decoder registry: finds an image file (with extension search) and picks its decoder.
#pragma once

#include "GRAPHICS/CModuleImageLoader.h"
#include "GRAPHICS/IGraphicLoader.h"

#include <memory>

namespace velmora {

class CFileFactory;

class CGraphicLoaders final : public IGraphicLoader {
public:
    // The factory (the pack-aware one in the engine) must outlive the registry.
    explicit CGraphicLoaders(const CFileFactory& files) : m_files(files) {}

    // Every registered decoder's extensions, in registration order.
    void getExtensions(std::vector<std::string>& out) const override;
    // The first registered decoder that decodes the open file wins.
    bool load(ISurface* surface, CFile& file) override;

    // Appends a decoder unless it is registered already.
    void addLoader(std::shared_ptr<IGraphicLoader> loader);

    // Decodes the image called `name` into `surface` through the media search (MediaSearch.h):
    // "bg01" finds bg01.png before bg01.PNG before bg01.jpg, and bg01.webp, bg01.WEBP,
    // bg01.avif, bg01.AVIF after all of those. Returns true on failure.
    bool loadFile(ISurface& surface, const std::string& name);

private:
    const CFileFactory& m_files;
    std::vector<std::shared_ptr<IGraphicLoader>> m_loaders;
};

// Registers the engine's decoders in their order: PNG, JPEG, then the formats added later, WebP
// and AVIF, so that they never change which file an older game's name finds. `notice` hears
// why WebP or AVIF pictures cannot be decoded, once each.
void RegisterImageDecoders(CGraphicLoaders& loaders, std::shared_ptr<const FormatNotice> notice = nullptr);

}  // namespace velmora
