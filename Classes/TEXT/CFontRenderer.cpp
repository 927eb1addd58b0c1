// The glyph renderer: font selection, glyph codes, the glyph cache and the atlas pages.
#include "TEXT/CFontRenderer.h"

#include "CONFIG/CIni.h"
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

// Turns glyph codes into images that are drawn once and then shared by the whole process. setFont
// picks a remembered font state or builds one, and getGlyph answers from the renderer's own recent
// slots, then from the shared map, and draws on a miss. Drawing takes coverage from the rasteriser
// or from a font file entry, gets room from the atlas of the size class, and paints the cell while
// the surface is locked. The calls that can fail return true on failure. Setting a font clears
// shadow and outline, so those two are set after it.
struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const
    {
        // The three words together hold all six fields that operator== compares. A field added to
        // the key has to go into operator== too, or two different glyphs would share one image;
        // leaving it out of the hash would only cost collisions.
        const uint64_t a = uint64_t(key.word) << 32 | key.color;
        const uint64_t b = uint64_t(key.faceId) << 32 | key.shadowColor;
        const uint64_t c = uint64_t(uint32_t(key.encoding)) << 32 | key.outlineColor;
        uint64_t h = (a ^ 0x9E3779B97F4A7C15ull) * 0xBF58476D1CE4E5B9ull;
        h = (h ^ b ^ h >> 31) * 0x94D049BB133111EBull;
        h = (h ^ c ^ h >> 29) * 0xBF58476D1CE4E5B9ull;
        return static_cast<size_t>(h ^ h >> 32);
    }
};

// Process-wide, shared by every renderer; nothing is evicted before the end of the process.
// Face numbers outlive releaseSharedTables: renderers keep the number of their current face.
// The generation counts the releases, so renderers know when to forget the glyphs they saw.
struct SharedTables {
    std::unordered_map<GlyphKey, CFontRenderer::CClippedSurface, GlyphKeyHash> glyphs;
    std::map<int32_t, std::shared_ptr<CFontRenderer::CAtlas>> atlases;  // by size / 8
    std::unordered_map<std::string, uint32_t> faceIds;                 // face bytes -> number
    // The one scale other than 1 whose images are kept (in 64ths; 0: none), its images by the
    // scale-1 key, and its atlas pages by size class.
    int32_t scaledScale = 0;
    std::unordered_map<GlyphKey, CFontRenderer::CClippedSurface, GlyphKeyHash> scaledGlyphs;
    std::map<int32_t, std::shared_ptr<CFontRenderer::CAtlas>> scaledAtlases;
    // Starts at 1 while a renderer's own copy starts at 0, so the first getGlyph of every renderer
    // resets its recent slots.
    uint32_t generation = 1;
};

// Fonts given to any rasteriser so far: a renderer that finds the count where it left it knows
// that the font it gave is still the selected one, even where renderers share a rasteriser.
uint64_t g_fontSelections = 0;
uint64_t g_scaledGlyphsRasterised = 0;

SharedTables& Tables()
{
    static SharedTables tables;
    return tables;
}

// The size is read before the insertion, so new faces are numbered 0, 1, 2 and so on. For a known
// face emplace inserts nothing and the old number is returned.
uint32_t FaceId(const std::string& face)
{
    auto& ids = Tables().faceIds;
    return ids.emplace(face, static_cast<uint32_t>(ids.size())).first->second;
}

// Holds a surface locked for one scope, so that every way out of a drawing method unlocks it. It
// keeps only a reference: the surface has to outlive the guard.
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
    // A page that cannot be made here is not final, because allocate tries again whenever it finds
    // no page.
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
    // Clearing happens once, when the surface is made. Since areas are never reused, allocate can
    // hand them out without clearing them again.
    surface->lock();
    surface->clear();
    surface->unlock();
    return surface;
}

// Moves a cursor along the current shelf. The order of the checks matters: the shelf may wrap
// first, and only then is the height tested against the row the area would really start on.
CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
        return {};
    // An oversized request leaves the cursor and the current page alone, so smaller glyphs go on
    // filling that page afterwards.
    if (m_width == 0 || m_height == 0 || width > m_width || height > m_height) {
        std::shared_ptr<ISurface> own = newSurface(width, height);
        return own ? CClippedSurface(own, CRect(0, 0, width, height, true)) : CClippedSurface();
    }
    // With a 512 wide page, a cursor at 500 and a width of 20, the area would end at 520, so it
    // starts at column 0 below the tallest area of the shelf.
    if (m_x + width > m_width) {
        m_x = 0;
        m_y += m_shelfHeight;
        m_shelfHeight = 0;
    }
    // A row at 500 and a height of 24 would reach 524 on a 512 high page, so a fresh page is
    // needed.
    if (!m_page || m_y + height > m_height) {
        std::shared_ptr<ISurface> page = newSurface(m_width, m_height);
        if (!page)
            return {};
        m_page = std::move(page);  // the old page lives on in the glyphs that use it
        m_x = 0;
        m_y = 0;
        m_shelfHeight = 0;
    }
    // A taller glyph may still join a started shelf and raise its height, because nothing has been
    // placed below the current shelf yet.
    m_shelfHeight = std::max(m_shelfHeight, height);
    CClippedSurface area(m_page, CRect(m_x, m_y, width, height, true));
    m_x += width;
    return area;
}

// --- renderer ---

void CFontRenderer::CFontState::takeMetrics(const GlyphFontMetrics& metrics)
{
    averageWidth = metrics.averageWidth;
    ascent = metrics.ascent;
    strikeoutSize = metrics.strikeoutSize;
    strikeoutTop = metrics.ascent - metrics.strikeoutPosition;
    underlineSize = metrics.underscoreSize;
    underlineTop = metrics.ascent - metrics.underscorePosition;
}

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

// Gives the font back only if this renderer handed one over. The empty face left in m_font makes
// getGlyph return no image until a font is set, and zeroing the flags drops shadow and outline as
// well.
void CFontRenderer::releaseFont()
{
    if (m_rasterizerHolds && m_rasterizer)
        m_rasterizer->deleteFont();
    m_rasterizerHolds = m_rasterizerReady = false;
    m_font = CFontState();
    m_flags = 0;
}

bool CFontRenderer::selectRasterizerFont()
{
    if (m_rasterizerReady)
        return false;
    GlyphFontMetrics metrics;
    ++g_fontSelections;
    m_rasterizerReady = m_rasterizer && !m_rasterizer->createFont(m_font.request, metrics);
    m_rasterizerHolds = m_rasterizerReady;
    return !m_rasterizerReady;
}

// Fonts that cannot be selected are not kept: they are looked for again the next time. Font
// files and installed fonts are taken to stay as they are while the game runs, as the glyph
// table takes their glyphs to.
bool CFontRenderer::setFont(bool prerendered, const std::string& face, uint8_t size, bool bold, bool italic,
                            bool underline, bool strikeout)
{
    const uint8_t resolved = uint8_t((prerendered ? kPrerendered : 0) | (bold ? kBold : 0) | (italic ? kItalic : 0));
    const auto known = std::find_if(m_fonts.begin(), m_fonts.end(), [&](const CFontState& font) {
        return font.size == size && font.flags == resolved && font.encoding == m_encoding && font.face == face;
    });
    if (known != m_fonts.end()) {
        m_font = *known;
        m_fontIndex = static_cast<int32_t>(known - m_fonts.begin());
        m_flags = known->flags;
        m_rasterizerReady = false;
        setFlag(kUnderline, underline);
        setFlag(kStrikeout, strikeout);
        return false;
    }

    releaseFont();
    m_fontIndex = -1;
    m_font.face = face;
    m_font.size = size;
    m_font.encoding = m_encoding;
    m_font.faceId = FaceId(face);
    setFlag(kBold, bold);
    setFlag(kItalic, italic);
    setFlag(kUnderline, underline);
    setFlag(kStrikeout, strikeout);
    if (prerendered ? setRenderedFont() : setSystemFont())
        return true;
    m_font.flags = resolved;
    m_fontIndex = static_cast<int32_t>(m_fonts.size());
    m_fonts.push_back(m_font);
    return false;
}

bool CFontRenderer::setSystemFont()
{
    if (!m_rasterizer)
        return true;
    GlyphFontRequest& request = m_font.request;
    request.face = FaceNameToUtf8(m_font.face, m_encoding);
    request.size = m_font.size;
    request.bold = isBold();
    request.italic = isItalic();
    GlyphFontMetrics metrics;
    ++g_fontSelections;
    if (m_rasterizer->createFont(request, metrics))
        return true;
    m_rasterizerReady = m_rasterizerHolds = true;
    m_font.selected = true;
    m_font.takeMetrics(metrics);
    m_glyphBuffer.resize(std::max(m_glyphBuffer.size(), size_t(2) * m_font.size * m_font.size));
    return false;
}

bool CFontRenderer::setRenderedFont()
{
    setFlag(kPrerendered, true);
    m_font.renderedName = m_font.face + "_" + std::to_string(m_font.size) + ".rft";
    CRenderedFontFile file(m_files);
    if (!file.openEntry(m_font.renderedName, 0)) {
        // An "rft3" header: colour flag and the bands' heights and top rows.
        std::string text;
        if (file.GetSize() <= CRenderedFontFile::kMaxHeaderSize && !ReadAll(file, text)) {
            CIni header;
            header.Parse(text);
            m_font.colorGlyphs = header.GetInt("FONT", "COLOR_32") != 0;
            // Bands lie within a glyph cell: a header asking for more is held to what any cell
            // could show, so that rows counted from them cannot overflow.
            static constexpr int32_t kBandLimit = 4096;
            auto read = [&header](const char* key, int32_t low) {
                return std::clamp(header.GetInt("FONT", key), low, kBandLimit);
            };
            m_font.strikeoutSize = read("STRIKEOUT_SIZE", 0);
            m_font.strikeoutTop = read("STRIKEOUT_POSITION", -kBandLimit);
            m_font.underlineSize = read("UNDERSCORE_SIZE", 0);
            m_font.underlineTop = read("UNDERSCORE_POSITION", -kBandLimit);
        }
        return false;
    }
    if (file.openEntry(m_font.renderedName, 'A'))
        return true;
    m_font.colorGlyphs = file.isColor();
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

const CFontRenderer::CClippedSurface& CFontRenderer::getGlyph(uint16_t code, uint32_t color, uint32_t shadowColor,
                                                              uint32_t outlineColor)
{
    static const CClippedSurface none;
    if (m_font.face.empty() || code == 0)
        return none;
    SharedTables& tables = Tables();
    uint32_t flags = m_flags;
    bool wide = false;
    if (m_fontSpaces && !isPrerendered() && isSpace(code, wide))
        flags |= kFontSpace;  // the same space, another width
    const GlyphKey key{m_font.faceId, color, shadowColor, outlineColor,
                       flags << 24 | uint32_t(m_font.size) << 16 | code, m_encoding};
    if (m_recentGeneration != tables.generation) {
        m_recent.fill(CRecentGlyph());
        m_recentGeneration = tables.generation;
    }
    const uint32_t mix = (key.word ^ key.faceId << 8 ^ key.color * 0x85EBCA6Bu) * 0x9E3779B1u;
    CRecentGlyph& recent = m_recent[mix >> 24];  // kRecentGlyphs slots
    if (recent.glyph && recent.key == key)
        return *recent.glyph;
    auto hit = tables.glyphs.find(key);
    if (hit != tables.glyphs.end()) {
        recent = CRecentGlyph{key, &hit->second};
        return hit->second;
    }

    std::shared_ptr<CAtlas>& atlas = tables.atlases[m_font.size / 8];
    if (!atlas)
        atlas = std::make_shared<CAtlas>(m_surfaces, kAtlasPageSize, kAtlasPageSize);
    CClippedSurface glyph = isPrerendered() ? drawRenderedGlyph(*atlas, code, color, shadowColor, outlineColor)
                                            : drawSystemGlyph(*atlas, code, color, shadowColor, outlineColor,
                                                              m_font.size);
    if (glyph.isEmpty())
        return none;
    const CClippedSurface& kept = tables.glyphs.emplace(key, std::move(glyph)).first->second;
    recent = CRecentGlyph{key, &kept};
    return kept;
}

GlyphCellStyle CFontRenderer::cellStyle(uint32_t color, uint32_t shadowColor, uint32_t outlineColor) const
{
    GlyphCellStyle style;
    style.shadow = isShadow();
    style.outline = isOutline();
    style.underline = isUnderline();
    style.strikeout = isStrikeout();
    style.underlineTop = m_font.underlineTop;
    style.underlineSize = m_font.underlineSize;
    style.strikeoutTop = m_font.strikeoutTop;
    style.strikeoutSize = m_font.strikeoutSize;
    style.color = color;
    style.shadowColor = shadowColor;
    style.outlineColor = outlineColor;
    return style;
}

CFontRenderer::CClippedSurface CFontRenderer::drawSystemGlyph(CAtlas& atlas, uint16_t code, uint32_t color,
                                                              uint32_t shadowColor, uint32_t outlineColor,
                                                              int32_t cellSize)
{
    GlyphBitmap bitmap;
    bool noData = true;
    const char32_t character = GlyphCodeToUnicode(code, m_encoding);
    if (m_font.selected && character != 0 && !selectRasterizerFont())
        noData = m_rasterizer->getGlyph(character, bitmap, m_glyphBuffer);
    if (noData) {
        bool wide = false;
        if (!isSpace(code, wide))
            return {};
        // The face's own advance when asked for and the face has the space; else the width
        // derived from the average character.
        const int32_t own = m_fontSpaces ? bitmap.cellIncrement : 0;
        bitmap = GlyphBitmap();
        bitmap.cellIncrement = own > 0 ? own : wide ? 2 * m_font.averageWidth : m_font.averageWidth;
    }

    // The cell holds the pen's advance and the whole black box, whichever reaches further; a
    // black box that starts left of the pen or above the ascent is moved into the cell.
    const int32_t x0 = std::max(0, bitmap.originX);
    const int32_t y0 = std::max(0, m_font.ascent - bitmap.originY);
    const int32_t cellWidth = std::max(bitmap.cellIncrement, x0 + bitmap.blackBoxWidth);
    const int32_t cellHeight = std::max<int32_t>(cellSize, y0 + bitmap.blackBoxHeight);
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
    // A missing entry, absent loaders and an image that fails to load are treated alike: spaces
    // get a blank cell, other codes no image.
    if (file.openEntry(m_font.renderedName, code) || !m_loaders || m_loaders->load(&image, file)) {
        bool wide = false;
        if (!isSpace(code, wide))
            return {};
        // Pre-rendered fonts have no average width, so spaces follow the size: size 25 gives a
        // narrow space of 13, rounded up, and a wide one of 25.
        const int32_t cellWidth = wide ? m_font.size : (m_font.size + 1) / 2;
        CClippedSurface area = atlas.allocate(cellWidth + s + o, m_font.size + s + o);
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
    if (m_font.colorGlyphs) {
        // The area is exactly the image's size, because no shadow, outline or band is painted on
        // colour glyphs.
        CClippedSurface area = atlas.allocate(width, height);
        if (area.isEmpty())
            return {};
        ISurface& page = *area.getSurface();
        CLockedSurface locked(page);
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = image.getRow(y);
            uint8_t* out = page.getRow(area.getRect().getTop() + y) + 4 * area.getRect().getLeft();
            for (int32_t x = 0; x < width; ++x, out += 4) {
                // Grey and XRGB images carry no alpha, so their pixels are made opaque; ARGB
                // pixels keep their own alpha.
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
    // These values already span 0 to 255 and need no scaling, unlike the rasteriser's. In an image
    // without alpha, the channels 30, 60 and 90 give a coverage of 60.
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

CFontRenderer::GlyphSource CFontRenderer::getGlyphSource(uint16_t code, uint32_t color, uint32_t shadowColor,
                                                         uint32_t outlineColor) const
{
    GlyphSource source;
    if (m_fontIndex < 0 || isPrerendered() || !m_font.selected || code == 0)
        return source;
    source.font = m_fontIndex;
    source.flags = m_flags;
    source.code = code;
    source.color = color;
    source.shadowColor = shadowColor;
    source.outlineColor = outlineColor;
    return source;
}

// The scaled font takes the place of the current one while its glyph is drawn, so the cell is
// laid out by the same code as at scale 1; the rasteriser is given the current font again on
// the next glyph of scale 1. The shadow and outline keep their widths in target pixels.
CFontRenderer::CClippedSurface CFontRenderer::getScaledGlyph(const GlyphSource& source, float scale)
{
    const int32_t scale64 = static_cast<int32_t>(scale * 64.0f + 0.5f);
    if (source.font < 0 || source.font >= static_cast<int32_t>(m_fonts.size()) || scale64 == 64 || scale64 < 1)
        return {};
    SharedTables& tables = Tables();
    if (tables.scaledScale != scale64) {
        tables.scaledGlyphs.clear();
        tables.scaledAtlases.clear();
        tables.scaledScale = scale64;
    }
    const CFontState& font = m_fonts[size_t(source.font)];
    uint32_t flags = source.flags;
    bool wide = false;
    if (m_fontSpaces && isSpace(source.code, wide))
        flags |= kFontSpace;
    const GlyphKey key{font.faceId, source.color, source.shadowColor, source.outlineColor,
                       flags << 24 | uint32_t(font.size) << 16 | source.code, font.encoding};
    auto hit = tables.scaledGlyphs.find(key);
    if (hit != tables.scaledGlyphs.end())
        return hit->second;

    if (m_scaledFontsScale != scale64) {
        m_scaledFonts.clear();
        m_scaledFontsScale = scale64;
        m_scaledHeld = -1;
    }
    const int32_t cellSize = std::max(1, (int32_t(font.size) * scale64 + 32) / 64);
    while (m_scaledFonts.size() <= size_t(source.font)) {
        CFontState scaled = m_fonts[m_scaledFonts.size()];
        scaled.request.size = std::max(1, (int32_t(scaled.size) * scale64 + 32) / 64);
        GlyphFontMetrics metrics;
        ++g_fontSelections;
        scaled.selected = scaled.selected && m_rasterizer && !m_rasterizer->createFont(scaled.request, metrics);
        m_rasterizerHolds = m_rasterizerHolds || scaled.selected;
        scaled.takeMetrics(metrics);
        m_scaledFonts.push_back(std::move(scaled));
        m_rasterizerReady = false;
    }

    std::shared_ptr<CAtlas>& atlas = tables.scaledAtlases[cellSize / 8];
    if (!atlas)
        atlas = std::make_shared<CAtlas>(m_surfaces, kAtlasPageSize, kAtlasPageSize);
    CFontState current = std::move(m_font);
    const uint8_t currentFlags = m_flags;
    m_font = m_scaledFonts[size_t(source.font)];
    m_flags = source.flags;
    m_rasterizerReady = m_scaledHeld == source.font && m_scaledSelection == g_fontSelections;
    ++g_scaledGlyphsRasterised;
    CClippedSurface glyph =
        drawSystemGlyph(*atlas, source.code, source.color, source.shadowColor, source.outlineColor, cellSize);
    if (m_rasterizerReady) {
        m_scaledHeld = source.font;
        m_scaledSelection = g_fontSelections;
    }
    m_font = std::move(current);
    m_flags = currentFlags;
    m_rasterizerReady = false;
    if (glyph.isEmpty())
        return {};
    return tables.scaledGlyphs.emplace(key, std::move(glyph)).first->second;
}

size_t CFontRenderer::getScaledGlyphCount()
{
    return Tables().scaledGlyphs.size();
}

int32_t CFontRenderer::getScaledGlyphScale()
{
    return Tables().scaledScale;
}

uint64_t CFontRenderer::getScaledGlyphsRasterised()
{
    return g_scaledGlyphsRasterised;
}

size_t CFontRenderer::getCachedGlyphCount()
{
    return Tables().glyphs.size();
}

// Uses find because operator[] would add an empty entry for a size class nobody has drawn yet.
std::shared_ptr<CFontRenderer::CAtlas> CFontRenderer::getAtlas(int32_t sizeClass)
{
    auto found = Tables().atlases.find(sizeClass);
    return found != Tables().atlases.end() ? found->second : nullptr;
}

void CFontRenderer::releaseSharedTables()
{
    Tables().glyphs.clear();
    Tables().atlases.clear();
    Tables().scaledGlyphs.clear();
    Tables().scaledAtlases.clear();
    Tables().scaledScale = 0;
    ++Tables().generation;
    CRenderedFontFile::ReleaseCharsetTable();
}

}  // namespace velmora
