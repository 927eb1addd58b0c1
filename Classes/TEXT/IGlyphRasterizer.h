// The platform's glyph service behind the glyph renderer: face lookup, font metrics and
// coverage bitmaps of single characters.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// What the renderer asks for: a face name (UTF-8), a cell height in pixels (ascent plus
// descent, as the face's own line metrics give them) and synthetic or real bold and italic.
struct GlyphFontRequest {
    std::string face;
    int32_t size = 0;
    bool bold = false;
    bool italic = false;
};

// Font metrics in whole pixels. Positions are measured upwards from the baseline, so an
// underline below the baseline has a negative position; sizes are band heights.
struct GlyphFontMetrics {
    int32_t averageWidth = 0;
    int32_t ascent = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;
};

// One rasterised glyph: `blackBoxHeight` rows of `pitch` bytes (a multiple of 4), each byte a
// coverage level 0..64. The black box's top-left corner lies `originX` right of the pen and
// `originY` above the baseline; the pen then moves by `cellIncrement`.
struct GlyphBitmap {
    int32_t blackBoxWidth = 0;
    int32_t blackBoxHeight = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t cellIncrement = 0;
    int32_t pitch = 0;
};

// Where a face name leads: the font file, the face within it, and which styles the
// rasteriser has to make up because the file lacks them.
struct GlyphFontFace {
    std::string family;
    std::string file;
    int32_t index = 0;
    bool syntheticBold = false;
    bool syntheticItalic = false;
};

class IGlyphRasterizer {
public:
    virtual ~IGlyphRasterizer() = default;
    // Selects a font in place of the current one. Returns true on failure; no font is
    // selected then.
    virtual bool createFont(const GlyphFontRequest& request, GlyphFontMetrics& metrics) = 0;
    virtual void deleteFont() = 0;
    // Rasterises a Unicode character of the selected font into `buffer` (grown when too
    // small); a character the face lacks comes from an installed face that has it, in the
    // same cell size. Returns true when there is no data: no font, a character no face has,
    // or a glyph without ink (a space). A glyph without ink still reports its `cellIncrement`
    // (the rest of `bitmap` is zero); a character no face has reports none.
    virtual bool getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer) = 0;
};

// The platform's rasteriser (FreeType, faces found through fontconfig).
std::shared_ptr<IGlyphRasterizer> CreateGlyphRasterizer();

// The height of the cell the installed face serving `face` has for an em of one pixel (sizes are
// cell heights, so faces with tall cells draw smaller letters at one size); 0 when there is none.
double FaceCellPerEm(const std::string& face);

// The installed face that serves a face name. Names of Windows fonts that are not installed
// fall back to a Japanese face of the same kind (Mincho names to a serif face, every other
// name to a sans-serif face). Returns true when nothing at all is found.
bool ResolveGlyphFontFace(const std::string& face, bool bold, bool italic, GlyphFontFace& out);

// Whether an installed font has `face` (UTF-8) among its family names, in any letter case: a
// face that is not falls back as ResolveGlyphFontFace says.
bool IsFaceInstalled(const std::string& face);
// Whether `face` names a font of a Japanese Windows desktop ("ＭＳ ゴシック", "MS Mincho",
// "Meiryo"...), which games name and the engine replaces on purpose when it is missing.
bool IsWindowsJapaneseFace(const std::string& face);

// The installed face that draws `character` for text in `face` when that face lacks it: one of
// the same kind (serif for Mincho names, sans-serif otherwise) where one has it. Looked up once
// per character and kind, then remembered. Returns true when no installed face has it.
bool ResolveFallbackGlyphFace(char32_t character, const std::string& face, bool bold, bool italic,
                              GlyphFontFace& out);

}  // namespace velmora
