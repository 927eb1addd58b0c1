// The glyph renderer: characters of a font, size, style and colours as images in shared
// texture atlases, from a system font or a pre-rendered font file, each drawn once.
#pragma once

#include "BASE/Encoding.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/Geometry.h"
#include "GRAPHICS/ISurface.h"
#include "TEXT/IGlyphRasterizer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
struct GlyphCellStyle;

// Everything that changes a glyph's pixels: the key of the shared glyph table. The encoding
// kind is part of it because the same code names different characters in Shift_JIS and UTF-16.
struct GlyphKey {
    uint32_t faceId;  // the face's number in the shared face table
    uint32_t color;
    uint32_t shadowColor;
    uint32_t outlineColor;
    uint32_t word;  // style flags << 24 | size << 16 | glyph code
    int32_t encoding;

    bool operator==(const GlyphKey& other) const
    {
        return word == other.word && faceId == other.faceId && color == other.color &&
               shadowColor == other.shadowColor && outlineColor == other.outlineColor && encoding == other.encoding;
    }
};

class CFontRenderer {
public:
    enum StyleFlags : uint8_t {
        kBold = 1,
        kItalic = 2,
        kUnderline = 4,
        kStrikeout = 8,
        kShadow = 0x10,
        kOutline = 0x20,
        kFontSpace = 0x40,  // glyph keys only: a space as wide as the face's own advance
        kPrerendered = 0x80,
    };
    static constexpr int32_t kAtlasPageSize = 512;

    // A glyph image: a rectangle of a surface (usually an atlas page). Empty: no image.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(std::shared_ptr<ISurface> surface, const CRect& rect)
            : m_surface(std::move(surface)), m_rect(rect) {}
        virtual ~CClippedSurface() = default;
        const std::shared_ptr<ISurface>& getSurface() const { return m_surface; }
        const CRect& getRect() const { return m_rect; }
        bool isEmpty() const { return !m_surface; }

    private:
        std::shared_ptr<ISurface> m_surface;
        CRect m_rect;
    };

    // Shelf packing on 512 x 512 pages: areas fill a shelf left to right, a full shelf opens the
    // next below it, a full page is followed by a fresh one. Areas are never freed; a page lives
    // while any glyph image refers to it. Every area handed out is transparent black.
    class CAtlas {
    public:
        // Width or height 0: every request gets a surface of its own.
        CAtlas(std::shared_ptr<ISurfaceFactory> factory, int32_t width, int32_t height);
        virtual ~CAtlas() = default;
        // An area of exactly width x height; one larger than a page gets a surface of its own.
        // Empty for a size below 1 or when no surface can be had.
        CClippedSurface allocate(int32_t width, int32_t height);
        const std::shared_ptr<ISurface>& getPage() const { return m_page; }

    private:
        std::shared_ptr<ISurface> newSurface(int32_t width, int32_t height) const;

        std::shared_ptr<ISurfaceFactory> m_factory;
        int32_t m_width;
        int32_t m_height;
        std::shared_ptr<ISurface> m_page;
        int32_t m_shelfHeight = 0;
        int32_t m_x = 0;
        int32_t m_y = 0;
    };

    // The factories must outlive the renderer. Without a rasteriser the platform's is used.
    CFontRenderer(std::shared_ptr<ISurfaceFactory> surfaces, std::shared_ptr<CGraphicLoaders> loaders,
                  const CFileFactory& files, std::shared_ptr<IGlyphRasterizer> rasterizer = nullptr);
    virtual ~CFontRenderer();
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    EncodingKind getEncoding() const { return m_encoding; }
    void setEncoding(EncodingKind kind) { m_encoding = kind; }

    // Replaces the font. A pre-rendered font is read from face + "_" + size + ".rft". Returns
    // true on failure; glyphs then have no image, apart from the spaces.
    bool setFont(bool prerendered, const std::string& face, uint8_t size, bool bold, bool italic,
                 bool underline, bool strikeout);
    // How wide a system font's spaces are: off (the default), the narrow space is the face's
    // average character width and the wide space twice that; on, each takes the face's own
    // advance, as Latin text is set elsewhere. Pre-rendered fonts are not affected.
    void setFontSpaces(bool on) { m_fontSpaces = on; }
    bool hasFontSpaces() const { return m_fontSpaces; }
    void setShadow(bool on) { setFlag(kShadow, on); }
    void setOutline(bool on) { setFlag(kOutline, on); }

    const std::string& getFace() const { return m_font.face; }
    uint8_t getSize() const { return m_font.size; }
    bool isBold() const { return m_flags & kBold; }
    bool isItalic() const { return m_flags & kItalic; }
    bool isUnderline() const { return m_flags & kUnderline; }
    bool isStrikeout() const { return m_flags & kStrikeout; }
    bool isShadow() const { return m_flags & kShadow; }
    bool isOutline() const { return m_flags & kOutline; }
    bool isPrerendered() const { return m_flags & kPrerendered; }

    // Glyph code of one character (its bytes in the renderer's encoding).
    uint16_t charCode(const std::string& character) const;
    // The image of a character in the current font, style and colours (0xRRGGBB); empty when
    // it has none. Drawn on first request only, then shared by every renderer. The reference
    // is the cache's entry: it stays valid until releaseSharedTables.
    const CClippedSurface& getGlyph(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor);

    // What drawing a character again at another scale needs: the font, style and colours it
    // was handed out with. A renderer's fonts are never forgotten, so the source stays good
    // while the renderer lives.
    struct GlyphSource {
        int32_t font = -1;  // in the renderer's fonts; -1: nothing to draw again
        uint8_t flags = 0;
        uint16_t code = 0;
        uint32_t color = 0, shadowColor = 0, outlineColor = 0;
    };
    // The source of the character getGlyph would draw now (font -1 for a pre-rendered font,
    // whose bitmaps are scaled instead, and when no font is selected).
    GlyphSource getGlyphSource(uint16_t code, uint32_t color, uint32_t shadowColor, uint32_t outlineColor) const;
    // The character of `source` rasterised at `scale` times its size: a glyph image whose
    // pixels are target pixels, to be drawn shrunk by 1 / scale where the scale-1 image goes.
    // Empty at scale 1 (to a 64th), for a source without a font and a character without an
    // image. These images live beside the scale-1 ones, in atlas pages of their own; only one
    // scale other than 1 is kept: asking for another drops the old scale's images, so the
    // pages that stay are those of the scale shown. Each character is drawn once per scale.
    CClippedSurface getScaledGlyph(const GlyphSource& source, float scale);

    int32_t getAverageWidth() const { return m_font.averageWidth; }
    int32_t getAscent() const { return m_font.ascent; }
    int32_t getStrikeoutSize() const { return m_font.strikeoutSize; }
    int32_t getStrikeoutTop() const { return m_font.strikeoutTop; }
    int32_t getUnderlineSize() const { return m_font.underlineSize; }
    int32_t getUnderlineTop() const { return m_font.underlineTop; }
    bool hasColorGlyphs() const { return m_font.colorGlyphs; }
    const std::string& getRenderedFileName() const { return m_font.renderedName; }

    // The process-wide glyph cache and atlas table (size class = size / 8).
    static size_t getCachedGlyphCount();
    // Images of the scale other than 1 kept now, and that scale in 64ths (0: none).
    static size_t getScaledGlyphCount();
    static int32_t getScaledGlyphScale();
    // Glyphs rasterised at a scale other than 1 since the process started (each draw of a
    // character at a new scale counts once).
    static uint64_t getScaledGlyphsRasterised();
    static std::shared_ptr<CAtlas> getAtlas(int32_t sizeClass);
    // Releases the glyph cache, the atlases and the pre-rendered charset table, at the end
    // of the process (and between tests).
    static void releaseSharedTables();

private:
    // What selecting a font found out: its metrics, or its file's name and header. Every font
    // a renderer selected is kept, so switching back to one (body and ruby text take turns all
    // the time) neither asks the platform nor reads the file again; the rasteriser is given
    // the font only when a glyph has to be drawn.
    struct CFontState {
        std::string face;  // the game's bytes
        uint8_t size = 0;
        uint8_t flags = 0;  // kPrerendered, kBold and kItalic: what decides the rest
        int32_t encoding = 0;
        uint32_t faceId = 0;    // the face in the glyph table's keys
        bool selected = false;  // a system font the rasteriser accepted
        GlyphFontRequest request;
        std::string renderedName;
        bool colorGlyphs = false;
        int32_t averageWidth = 0;
        int32_t ascent = 0;
        int32_t strikeoutSize = 0;
        int32_t strikeoutTop = 0;
        int32_t underlineSize = 0;
        int32_t underlineTop = 0;

        // The rasteriser's metrics of a system font, the bands' tops as rows of the cell.
        void takeMetrics(const GlyphFontMetrics& metrics);
    };

    // The glyphs this renderer handed out last, by a quick mix of code, size, face and colour:
    // text repeats a few hundred characters, and the shared table's look-up costs a division
    // and a walk through its nodes. Forgotten whenever the shared table is released.
    struct CRecentGlyph {
        GlyphKey key{};
        const CClippedSurface* glyph = nullptr;
    };
    static constexpr size_t kRecentGlyphs = 256;  // the top byte of a 32-bit mix picks the slot

    void setFlag(uint8_t flag, bool on);
    void releaseFont();
    // Gives the rasteriser the current font unless it got it since setFont; true when that
    // fails. Another renderer may share the rasteriser, so every setFont asks for this again.
    bool selectRasterizerFont();
    bool setSystemFont();
    bool setRenderedFont();
    bool isSpace(uint16_t code, bool& wide) const;
    GlyphCellStyle cellStyle(uint32_t color, uint32_t shadowColor, uint32_t outlineColor) const;
    // `cellSize`: the cell height in pixels, the font's size unless drawn at another scale.
    CClippedSurface drawSystemGlyph(CAtlas& atlas, uint16_t code, uint32_t color, uint32_t shadowColor,
                                    uint32_t outlineColor, int32_t cellSize);
    CClippedSurface drawRenderedGlyph(CAtlas& atlas, uint16_t code, uint32_t color, uint32_t shadowColor,
                                      uint32_t outlineColor);

    std::shared_ptr<ISurfaceFactory> m_surfaces;
    std::shared_ptr<CGraphicLoaders> m_loaders;
    const CFileFactory& m_files;
    std::shared_ptr<IGlyphRasterizer> m_rasterizer;  // the platform's glyph service
    EncodingKind m_encoding = kEncodingShiftJis;
    CFontState m_font;               // the current font
    uint8_t m_flags = 0;             // its style flags and the effects
    std::vector<CFontState> m_fonts;  // every font selected so far
    int32_t m_fontIndex = -1;         // the current font in m_fonts; -1 when none was selected
    // m_fonts at the scale other than 1 last drawn (request size and metrics scaled; `selected`
    // false where it could not be had), and that scale in 64ths.
    std::vector<CFontState> m_scaledFonts;
    int32_t m_scaledFontsScale = 0;
    // The scaled font the rasteriser got last from this renderer, and the selection count
    // right after (it still holds that font while the count stays).
    int32_t m_scaledHeld = -1;
    uint64_t m_scaledSelection = 0;
    bool m_fontSpaces = false;       // spaces take the face's advance (setFontSpaces)
    bool m_rasterizerReady = false;  // the rasteriser got the current font after it was set
    bool m_rasterizerHolds = false;  // the rasteriser holds a font this renderer gave it
    std::vector<uint8_t> m_glyphBuffer;  // one rasterised glyph at a time
    std::array<CRecentGlyph, kRecentGlyphs> m_recent;
    uint32_t m_recentGeneration = 0;  // the shared table's generation they come from
};

}  // namespace velmora
