// The glyph renderer: font selection, glyph codes, the glyph cache and the atlas pages.
#include "TEXT/CFontRenderer.h"

#include "APPLICATION/CIni.h"
#include "BASE/Encoding.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "TEXT/CRenderedFontFile.h"
#include "TEXT/GlyphCell.h"
#include "TEXT/GlyphCodes.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

namespace velmora {

namespace {

// Everything that changes a glyph's pixels. The encoding kind is part of it because the same
// code names different characters in Shift_JIS and UTF-16.
struct GlyphKey {
    std::string face;
    uint32_t color;
    uint32_t shadowColor;
    uint32_t outlineColor;
    uint32_t word;  // style flags << 24 | size << 16 | glyph code
    int32_t encoding;

    bool operator==(const GlyphKey& other) const
    {
        return word == other.word && color == other.color && shadowColor == other.shadowColor &&
               outlineColor == other.outlineColor && encoding == other.encoding && face == other.face;
    }
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const
    {
        size_t h = std::hash<std::string>()(key.face);
        for (uint32_t v : {key.color, key.shadowColor, key.outlineColor, key.word, uint32_t(key.encoding)})
            h = (h ^ v) * 0x100000001B3ull;
        return h;
    }
};

// Process-wide, shared by every renderer; nothing is evicted before the end of the process.
struct SharedTables {
    std::unordered_map<GlyphKey, CFontRenderer::CClippedSurface, GlyphKeyHash> glyphs;
    std::map<int32_t, std::shared_ptr<CFontRenderer::CAtlas>> atlases;  // by size / 8
};

SharedTables& Tables()
{
    static SharedTables tables;
    return tables;
}

class CLockedSurface {
public:
    explicit CLockedSurface(ISurface& surface) : m_surface(surface) { m_surface.lock(); }
    ~CLockedSurface() { m_surface.unlock(); }
    CLockedSurface(const CLockedSurface&) = delete;
    CLockedSurface& operator=(const CLockedSurface&) = delete;

private:
    ISurface& m_surface;
};

}  // namespace

// --- atlas ---

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<ISurfaceFactory> factory, int32_t width, int32_t height)
    : m_factory(std::move(factory)), m_width(std::max(0, width)), m_height(std::max(0, height))
{
    if (m_width > 0 && m_height > 0)
        m_page = newSurface(m_width, m_height);
}

std::shared_ptr<ISurface> CFontRenderer::CAtlas::newSurface(int32_t width, int32_t height) const
{
    if (!m_factory)
        return nullptr;
    std::shared_ptr<ISurface> surface = m_factory->createSurface();
    if (!surface || surface->create(width, height, ISurface::PIXEL_ARGB32))
        return nullptr;
    surface->lock();
    surface->clear();
    surface->unlock();
    return surface;
}

CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return {};
    if (m_width == 0 || m_height == 0 || width > m_width || height > m_height) {
        std::shared_ptr<ISurface> own = newSurface(width, height);
        return own ? CClippedSurface(own, CRect(0, 0, width, height, true)) : CClippedSurface();
    }
    if (m_x + width > m_width) {
        m_x = 0;
        m_y += m_shelfHeight;
        m_shelfHeight = 0;
    }
    if (!m_page || m_y + height > m_height) {
        std::shared_ptr<ISurface> page = newSurface(m_width, m_height);
        if (!page)
            return {};
        m_page = std::move(page);  // the old page lives on in the glyphs that use it
        m_x = 0;
        m_y = 0;
        m_shelfHeight = 0;
    }
    m_shelfHeight = std::max(m_shelfHeight, height);
    CClippedSurface area(m_page, CRect(m_x, m_y, width, height, true));
    m_x += width;
    return area;
}

// --- renderer ---

CFontRenderer::CFontRenderer(std::shared_ptr<ISurfaceFactory> surfaces, std::shared_ptr<CGraphicLoaders> loaders,
                             const CFileFactory& files, std::shared_ptr<IGlyphRasterizer> rasterizer)
    : m_surfaces(std::move(surfaces)),
      m_loaders(std::move(loaders)),
      m_files(files),
      m_rasterizer(rasterizer ? std::move(rasterizer) : CreateGlyphRasterizer())
{
}

CFontRenderer::~CFontRenderer()
{
    releaseFont();
}

void CFontRenderer::setFlag(uint8_t flag, bool on)
{
    m_flags = static_cast<uint8_t>(on ? (m_flags | flag) : (m_flags & ~flag));
}

void CFontRenderer::releaseFont()
{
    if (m_fontSelected && m_rasterizer)
        m_rasterizer->deleteFont();
    m_fontSelected = false;
    m_glyphBuffer.clear();
    m_glyphBuffer.shrink_to_fit();
    m_averageWidth = m_doubleWidth = m_ascent = 0;
    m_strikeoutSize = m_strikeoutTop = m_underlineSize = m_underlineTop = 0;
    m_colorGlyphs = false;
    m_face.clear();
    m_renderedName.clear();
    m_size = 0;
    m_flags = 0;
}

bool CFontRenderer::setFont(bool prerendered, const std::string& face, uint8_t size, bool bold, bool italic,
                            bool underline, bool strikeout)
{
    releaseFont();
    m_face = face;
    m_size = size;
    setFlag(kBold, bold);
    setFlag(kItalic, italic);
    setFlag(kUnderline, underline);
    setFlag(kStrikeout, strikeout);
    if (prerendered)
        return setRenderedFont();

    if (!m_rasterizer)
        return true;
    GlyphFontRequest request;
    request.face = FaceNameToUtf8(face, m_encoding);
    request.size = size;
    request.bold = bold;
    request.italic = italic;
    GlyphFontMetrics metrics;
    if (m_rasterizer->createFont(request, metrics))
        return true;
    m_fontSelected = true;
    m_averageWidth = metrics.averageWidth;
    m_doubleWidth = 2 * metrics.averageWidth;
    m_ascent = metrics.ascent;
    m_strikeoutSize = metrics.strikeoutSize;
    m_strikeoutTop = metrics.ascent - metrics.strikeoutPosition;
    m_underlineSize = metrics.underscoreSize;
    m_underlineTop = metrics.ascent - metrics.underscorePosition;
    m_glyphBuffer.resize(size_t(2) * size * size);
    return false;
}

bool CFontRenderer::setRenderedFont()
{
    setFlag(kPrerendered, true);
    m_renderedName = m_face + "_" + std::to_string(m_size) + ".rft";
    CRenderedFontFile file(m_files);
    if (!file.openEntry(m_renderedName, 0)) {
        // An "rft3" header: colour flag and the bands' heights and top rows.
        std::string text;
        if (file.GetSize() <= CRenderedFontFile::kMaxHeaderSize && !ReadAll(file, text)) {
            CIni header;
            header.Parse(text);
            m_colorGlyphs = header.GetInt("FONT", "COLOR_32") != 0;
            m_strikeoutSize = header.GetInt("FONT", "STRIKEOUT_SIZE");
            m_strikeoutTop = header.GetInt("FONT", "STRIKEOUT_POSITION");
            m_underlineSize = header.GetInt("FONT", "UNDERSCORE_SIZE");
            m_underlineTop = header.GetInt("FONT", "UNDERSCORE_POSITION");
        }
        return false;
    }
    if (file.openEntry(m_renderedName, 'A'))
        return true;
    m_colorGlyphs = file.isColor();
    return false;
}

uint16_t CFontRenderer::charCode(const std::string& character) const
{
    return GlyphCode(character.data(), character.size(), m_encoding);
}

// Spaces have no ink but take room: code 32 is the narrow space and 0x8140 the wide one. The
// ideographic space of UTF-8 (U+3000) and EUC-JP (0xA1A1) text counts as the wide space too,
// so Japanese indentation keeps its width in every encoding.
bool CFontRenderer::isSpace(uint16_t code, bool& wide) const
{
    wide = code == 0x8140 || (m_encoding == kEncodingUtf8 && code == 0x3000) ||
           (m_encoding == kEncodingEucJp && code == 0xA1A1);
    return wide || code == 32;
}

CFontRenderer::CClippedSurface CFontRenderer::getGlyph(uint16_t code, uint32_t color, uint32_t shadowColor,
                                                       uint32_t outlineColor)
{
    if (m_face.empty() || code == 0)
        return {};
    SharedTables& tables = Tables();
    GlyphKey key{m_face, color, shadowColor, outlineColor,
                 uint32_t(m_flags) << 24 | uint32_t(m_size) << 16 | code, m_encoding};
    auto hit = tables.glyphs.find(key);
    if (hit != tables.glyphs.end())
        return hit->second;

    std::shared_ptr<CAtlas>& atlas = tables.atlases[m_size / 8];
    if (!atlas)
        atlas = std::make_shared<CAtlas>(m_surfaces, kAtlasPageSize, kAtlasPageSize);
    CClippedSurface glyph = isPrerendered() ? drawRenderedGlyph(*atlas, code, color, shadowColor, outlineColor)
                                            : drawSystemGlyph(*atlas, code, color, shadowColor, outlineColor);
    if (!glyph.isEmpty())
        tables.glyphs.emplace(std::move(key), glyph);
    return glyph;
}

GlyphCellStyle CFontRenderer::cellStyle(uint32_t color, uint32_t shadowColor, uint32_t outlineColor) const
{
    GlyphCellStyle style;
    style.shadow = isShadow();
    style.outline = isOutline();
    style.underline = isUnderline();
    style.strikeout = isStrikeout();
    style.underlineTop = m_underlineTop;
    style.underlineSize = m_underlineSize;
    style.strikeoutTop = m_strikeoutTop;
    style.strikeoutSize = m_strikeoutSize;
    style.color = color;
    style.shadowColor = shadowColor;
    style.outlineColor = outlineColor;
    return style;
}

CFontRenderer::CClippedSurface CFontRenderer::drawSystemGlyph(CAtlas& atlas, uint16_t code, uint32_t color,
                                                              uint32_t shadowColor, uint32_t outlineColor)
{
    GlyphBitmap bitmap;
    bool noData = true;
    const char32_t character = GlyphCodeToUnicode(code, m_encoding);
    if (m_fontSelected && character != 0)
        noData = m_rasterizer->getGlyph(character, bitmap, m_glyphBuffer);
    if (noData) {
        bool wide = false;
        if (!isSpace(code, wide))
            return {};
        bitmap = GlyphBitmap();
        bitmap.cellIncrement = wide ? m_doubleWidth : m_averageWidth;
    }

    // The cell holds the pen's advance and the whole black box, whichever reaches further; a
    // black box that starts left of the pen or above the ascent is moved into the cell.
    const int32_t x0 = std::max(0, bitmap.originX);
    const int32_t y0 = std::max(0, m_ascent - bitmap.originY);
    const int32_t cellWidth = std::max(bitmap.cellIncrement, x0 + bitmap.blackBoxWidth);
    const int32_t cellHeight = std::max<int32_t>(m_size, y0 + bitmap.blackBoxHeight);
    if (cellWidth < 1 || cellHeight < 1)
        return {};
    const int32_t s = isShadow() ? 1 : 0;
    const int32_t o = isOutline() ? 2 : 0;
    CClippedSurface area = atlas.allocate(cellWidth + s + o, cellHeight + s + o);
    if (area.isEmpty())
        return {};

    // 65 coverage levels to 0..255, in place.
    GlyphInk ink;
    if (!noData) {
        for (int32_t y = 0; y < bitmap.blackBoxHeight; ++y) {
            uint8_t* row = m_glyphBuffer.data() + size_t(y) * size_t(bitmap.pitch);
            for (int32_t x = 0; x < bitmap.blackBoxWidth; ++x)
                row[x] = static_cast<uint8_t>(std::min(255, 4 * row[x]));
        }
        ink = GlyphInk{m_glyphBuffer.data(), bitmap.pitch, bitmap.blackBoxWidth, bitmap.blackBoxHeight};
    }
    const GlyphCellStyle style = cellStyle(color, shadowColor, outlineColor);
    CLockedSurface locked(*area.getSurface());
    PaintGlyphCell(*area.getSurface(), area.getRect(), ink, x0, y0, style);
    return area;
}

// A pre-rendered glyph is its whole cell already: an 8-bit image of coverage gets the same
// effects as a system glyph, a colour image is copied as it is.
CFontRenderer::CClippedSurface CFontRenderer::drawRenderedGlyph(CAtlas& atlas, uint16_t code, uint32_t color,
                                                                uint32_t shadowColor, uint32_t outlineColor)
{
    const int32_t s = isShadow() ? 1 : 0;
    const int32_t o = isOutline() ? 2 : 0;
    CRenderedFontFile file(m_files);
    CSurface image;
    if (file.openEntry(m_renderedName, code) || !m_loaders || m_loaders->load(&image, file)) {
        bool wide = false;
        if (!isSpace(code, wide))
            return {};
        const int32_t cellWidth = wide ? m_size : (m_size + 1) / 2;
        CClippedSurface area = atlas.allocate(cellWidth + s + o, m_size + s + o);
        if (!area.isEmpty()) {
            CLockedSurface locked(*area.getSurface());
            PaintGlyphCell(*area.getSurface(), area.getRect(), GlyphInk(), 0, 0,
                           cellStyle(color, shadowColor, outlineColor));
        }
        return area;
    }

    const int32_t width = image.getWidth();
    const int32_t height = image.getHeight();
    const int32_t format = image.getFormat();
    if (m_colorGlyphs) {
        CClippedSurface area = atlas.allocate(width, height);
        if (area.isEmpty())
            return {};
        ISurface& page = *area.getSurface();
        CLockedSurface locked(page);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = image.getRow(y);
            uint8_t* out = page.getRow(area.getRect().getTop() + y) + 4 * area.getRect().getLeft();
            for (int32_t x = 0; x < width; ++x, out += 4) {
                if (format == ISurface::PIXEL_GRAY8) {
                    out[0] = out[1] = out[2] = in[x];
                    out[3] = 255;
                } else {
                    std::memcpy(out, in + 4 * x, 4);
                    if (format == ISurface::PIXEL_XRGB32)
                        out[3] = 255;
                }
            }
        }
        return area;
    }

    // Coverage: the grey value; of a colour image its alpha, or its mean grey without alpha.
    m_glyphBuffer.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = image.getRow(y);
        uint8_t* out = m_glyphBuffer.data() + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (format == ISurface::PIXEL_GRAY8)
                out[x] = in[x];
            else if (format == ISurface::PIXEL_ARGB32)
                out[x] = in[4 * x + 3];
            else
                out[x] = static_cast<uint8_t>((in[4 * x] + in[4 * x + 1] + in[4 * x + 2]) / 3);
        }
    }
    CClippedSurface area = atlas.allocate(width + s + o, height + s + o);
    if (area.isEmpty())
        return {};
    CLockedSurface locked(*area.getSurface());
    PaintGlyphCell(*area.getSurface(), area.getRect(), GlyphInk{m_glyphBuffer.data(), width, width, height}, 0, 0,
                   cellStyle(color, shadowColor, outlineColor));
    return area;
}

size_t CFontRenderer::getCachedGlyphCount()
{
    return Tables().glyphs.size();
}

std::shared_ptr<CFontRenderer::CAtlas> CFontRenderer::getAtlas(int32_t sizeClass)
{
    auto found = Tables().atlases.find(sizeClass);
    return found != Tables().atlases.end() ? found->second : nullptr;
}

void CFontRenderer::releaseSharedTables()
{
    Tables().glyphs.clear();
    Tables().atlases.clear();
    CRenderedFontFile::ReleaseCharsetTable();
}

}  // namespace velmora
