// PNG decoder and encoder (libpng), writing straight into and reading straight from surface rows.
#pragma once

#include "GRAPHICS/IGraphicLoader.h"

#include <map>
#include <string>

namespace velmora {

class CPng final : public IGraphicLoader {
public:
    using TextMap = std::map<std::string, std::string>;

    // "png", "PNG".
    void getExtensions(std::vector<std::string>& out) const override;
    // Accepts every colour type and depth, interlaced or not: grey -> format 0; RGB and
    // palette -> format 1 (fourth byte 255); RGBA, grey+alpha and anything with a tRNS
    // chunk -> format 2. Samples are reduced or expanded to 8 bits. The text
    // chunks met before the image data replace getTexts(). A null surface reads the texts only.
    // Does not call the surface's upload (the caller does).
    bool load(ISurface* surface, CFile& file) override;

    // Appends a PNG of the surface to `out`: filter none, zlib `level` (-1 for zlib's
    // default), one uncompressed text chunk per entry before the image data (keywords must
    // be 1..79 bytes; others are skipped). Format 0 is written as grey, 1 as RGB, 2 as RGBA.
    // Returns true on failure.
    bool save(ISurface& surface, std::string& out, int level, const TextMap& text);
    bool saveSimple(ISurface& surface, std::string& out, int level) { return save(surface, out, level, {}); }

    const TextMap& getTexts() const { return m_texts; }
    // Reads the whole file into memory before decoding instead of streaming from it.
    void setReadWholeFile(bool whole) { m_readWholeFile = whole; }
    bool getReadWholeFile() const { return m_readWholeFile; }
    // libpng's message for the last failure, or the engine's reason; empty after success.
    const std::string& getLastError() const { return m_lastError; }

private:
    TextMap m_texts;
    bool m_readWholeFile = false;
    std::string m_lastError;
};

}  // namespace velmora
