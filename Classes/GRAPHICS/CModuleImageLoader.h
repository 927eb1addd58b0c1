// Image decoders that live in modules (WebP, AVIF): the file is read whole, told by its first
// bytes, and handed to the module, which only a file of its format loads.
#pragma once

#include "FILE/CModule.h"
#include "FILE/MediaFormats.h"
#include "GRAPHICS/IGraphicLoader.h"
#include "GRAPHICS/IImageDecoder.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora {

// One format decoded by a module.
struct ModuleImageFormat {
    MediaFormat format;
    std::vector<std::string> extensions;
    CModule& module;  // process-wide: loaded once, its failure told once
};

// The formats the engine registers after PNG and JPEG, in this order.
const ModuleImageFormat& WebpImageFormat();
const ModuleImageFormat& AvifImageFormat();

class CModuleImageLoader final : public IGraphicLoader {
public:
    // `notice` (may hold an empty function) is shared, so the scene can set it after it made
    // the loaders.
    CModuleImageLoader(const ModuleImageFormat& format, std::shared_ptr<const FormatNotice> notice = nullptr);

    void getExtensions(std::vector<std::string>& out) const override;
    // Pictures without alpha become format 1, with alpha format 2; the size limits are those of
    // every decoder (IGraphicLoader.h).
    bool load(ISurface* surface, CFile& file) override;
    const std::string& getLastError() const { return m_lastError; }

private:
    IImageDecoder* Decoder();

    const ModuleImageFormat& m_format;
    std::shared_ptr<const FormatNotice> m_notice;
    std::unique_ptr<IImageDecoder> m_decoder;
    std::string m_lastError;
};

}  // namespace velmora
