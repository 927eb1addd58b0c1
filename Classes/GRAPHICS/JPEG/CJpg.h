// JPEG decoder (libjpeg API), decoding from memory straight into surface rows.
#pragma once

#include "GRAPHICS/IGraphicLoader.h"

#include <string>

namespace velmora {

class CJpg final : public IGraphicLoader {
public:
    // "jpg", "jpeg", "JPG", "JPEG".
    void getExtensions(std::vector<std::string>& out) const override;
    // Reads the whole file and decodes it without alpha.
    bool load(ISurface* surface, CFile& file) override;

    // Decodes `data` into `surface`: a three-component image becomes format 1 (format 2 when
    // an alpha stream is given), a one-component image without alpha format 0; anything else
    // fails. The alpha stream, when given, must be a one-component JPEG of the same size; its
    // values become byte 3 of each pixel. Settings favour speed: fast integer inverse DCT, no
    // fancy upsampling. Corrupt or truncated data (libjpeg's data-loss warnings: premature
    // end of file or of a segment, bad entropy codes, lost restart sync, inconsistent
    // progression) fails instead of decoding grey blocks. Returns true on failure.
    bool decode(ISurface* surface, const uint8_t* data, size_t length, const uint8_t* alpha,
                size_t alphaLength);

    // libjpeg's message for the last failure, or the engine's reason; empty after success.
    const std::string& getLastError() const { return m_lastError; }

private:
    std::vector<uint8_t> m_alpha;  // reused between decodes; grows, never shrinks
    std::string m_lastError;
};

}  // namespace velmora
