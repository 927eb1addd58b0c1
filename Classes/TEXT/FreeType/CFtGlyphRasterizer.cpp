// FreeType rasteriser: font metrics and 65-level coverage bitmaps for the glyph renderer.
#include "TEXT/IGlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace velmora {

namespace {

int32_t Round(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

// The face's cell in font units (its Windows ascent plus descent, or its line ascender and
// descender without an OS/2 table) and the ascent within it; false when it has none.
bool CellUnits(FT_Face face, double& cellUnits, double& ascentUnits)
{
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        cellUnits = double(os2->usWinAscent) + os2->usWinDescent;
        ascentUnits = os2->usWinAscent;
    } else {
        cellUnits = double(face->ascender) - face->descender;
        ascentUnits = face->ascender;
    }
    return cellUnits > 0;
}

// Sizes the face so that its cell is `size` pixels high; the pixels per font unit, or 0 when
// it cannot be sized.
double SizeToCell(FT_Face face, int32_t size)
{
    double cellUnits = 0, ascentUnits = 0;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0 || !CellUnits(face, cellUnits, ascentUnits))
        return 0;
    const double scale = size / cellUnits;
    FT_Size_RequestRec request = {};
    request.type = FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(std::lround(scale * face->units_per_EM * 64));
    if (request.height < 1 || FT_Request_Size(face, &request) != 0)
        return 0;
    return scale;
}

// One FreeType library per rasteriser, with the faces it has opened kept until it goes:
// games switch between a handful of faces (body and ruby, a few styles) all the time.
class CFtGlyphRasterizer final : public IGlyphRasterizer {
public:
    CFtGlyphRasterizer()
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~CFtGlyphRasterizer() override
    {
        if (m_library)
            FT_Done_FreeType(m_library);  // closes every face
    }
    CFtGlyphRasterizer(const CFtGlyphRasterizer&) = delete;
    CFtGlyphRasterizer& operator=(const CFtGlyphRasterizer&) = delete;

    bool createFont(const GlyphFontRequest& request, GlyphFontMetrics& metrics) override;
    void deleteFont() override { m_face = nullptr; }
    bool getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer) override;

private:
    FT_Face openFace(const std::string& file, int32_t index);
    // The face, glyph index and made-up styles for a character the selected face lacks; null
    // when no installed face has it.
    FT_Face fallbackFace(char32_t character, FT_UInt& index, bool& bold, bool& italic);

    FT_Library m_library = nullptr;
    std::map<std::pair<std::string, int32_t>, FT_Face> m_faces;
    FT_Face m_face = nullptr;  // the selected font, sized; null when none
    GlyphFontRequest m_request;  // what selected it: fallback faces are matched and sized by it
    bool m_syntheticBold = false;
    bool m_syntheticItalic = false;
};

FT_Face CFtGlyphRasterizer::openFace(const std::string& file, int32_t index)
{
    const auto key = std::make_pair(file, index);
    auto found = m_faces.find(key);
    if (found != m_faces.end())
        return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(m_library, file.c_str(), index, &face) != 0)
        return nullptr;
    m_faces.emplace(key, face);
    return face;
}

// The size is the height of the whole cell, as a Windows font of positive height has it: the
// face's Windows ascent plus descent (its line ascender and descender when it has no OS/2
// table) scale to `size` pixels, so the em is somewhat smaller than the size.
bool CFtGlyphRasterizer::createFont(const GlyphFontRequest& request, GlyphFontMetrics& metrics)
{
    m_face = nullptr;
    metrics = GlyphFontMetrics();
    if (!m_library || request.size < 1)
        return true;
    GlyphFontFace resolved;
    if (ResolveGlyphFontFace(request.face, request.bold, request.italic, resolved))
        return true;
    FT_Face face = openFace(resolved.file, resolved.index);
    double cellUnits = 0, ascentUnits = 0;
    if (!face || !CellUnits(face, cellUnits, ascentUnits))
        return true;
    const double scale = SizeToCell(face, request.size);  // pixels per font unit
    if (scale <= 0)
        return true;

    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    metrics.ascent = Round(ascentUnits * scale);
    const bool hasOs2 = os2 && os2->version != 0xFFFF;
    metrics.averageWidth = hasOs2 && os2->xAvgCharWidth > 0 ? Round(os2->xAvgCharWidth * scale)
                                                            : Round(face->units_per_EM * scale / 2);
    // A band the face declares stays at least one row high at small sizes.
    auto band = [&](double units) { return units > 0 ? std::max(1, Round(units * scale)) : 0; };
    metrics.underscoreSize = band(face->underline_thickness);
    metrics.underscorePosition = Round(face->underline_position * scale);
    if (hasOs2 && os2->yStrikeoutSize > 0) {
        metrics.strikeoutSize = band(os2->yStrikeoutSize);
        metrics.strikeoutPosition = Round(os2->yStrikeoutPosition * scale);
    } else {
        metrics.strikeoutSize = metrics.underscoreSize;
        metrics.strikeoutPosition = metrics.ascent / 3;
    }

    m_face = face;
    m_request = request;
    m_syntheticBold = resolved.syntheticBold;
    m_syntheticItalic = resolved.syntheticItalic;
    return false;
}

// A character the selected face lacks comes from the installed face fontconfig finds for it,
// sized to the same cell so that it stands on the same baseline.
FT_Face CFtGlyphRasterizer::fallbackFace(char32_t character, FT_UInt& index, bool& bold, bool& italic)
{
    GlyphFontFace resolved;
    if (ResolveFallbackGlyphFace(character, m_request.face, m_request.bold, m_request.italic, resolved))
        return nullptr;
    FT_Face face = openFace(resolved.file, resolved.index);
    if (!face || face == m_face)
        return nullptr;
    index = FT_Get_Char_Index(face, character);
    if (index == 0 || SizeToCell(face, m_request.size) <= 0)
        return nullptr;
    bold = resolved.syntheticBold;
    italic = resolved.syntheticItalic;
    return face;
}

bool CFtGlyphRasterizer::getGlyph(char32_t character, GlyphBitmap& bitmap, std::vector<uint8_t>& buffer)
{
    bitmap = GlyphBitmap();
    if (!m_face)
        return true;
    FT_Face face = m_face;
    FT_UInt index = FT_Get_Char_Index(face, character);
    bool syntheticBold = m_syntheticBold, syntheticItalic = m_syntheticItalic;
    if (index == 0)
        face = fallbackFace(character, index, syntheticBold, syntheticItalic);
    if (!face)
        return true;
    // Outlines only: embedded bitmaps would give two-level glyphs at some sizes.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) != 0)
        return true;
    FT_GlyphSlot slot = face->glyph;
    if (syntheticItalic)
        FT_GlyphSlot_Oblique(slot);
    if (syntheticBold)
        FT_GlyphSlot_Embolden(slot);  // widens the advance too, also of a space
    // Known before rendering: a space has its advance but no ink.
    const int32_t increment = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    bitmap.cellIncrement = increment;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return true;
    const FT_Bitmap& source = slot->bitmap;
    if (source.width == 0 || source.rows == 0 || source.pixel_mode != FT_PIXEL_MODE_GRAY)
        return true;

    const int32_t width = static_cast<int32_t>(source.width);
    const int32_t height = static_cast<int32_t>(source.rows);
    const int32_t pitch = (width + 3) & ~3;
    const size_t bytes = size_t(pitch) * size_t(height);
    if (buffer.size() < bytes)
        buffer.resize(bytes);
    const int levels = source.num_grays > 1 ? source.num_grays - 1 : 255;
    // Grey level to 0..64 through a table: a division per pixel costs more than the rest.
    uint8_t toCoverage[256];
    for (int level = 0; level < 256; ++level)
        toCoverage[level] = static_cast<uint8_t>(std::min(64, (level * 64 + levels / 2) / levels));
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = source.buffer + std::ptrdiff_t(y) * source.pitch;
        uint8_t* out = buffer.data() + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x)
            out[x] = toCoverage[in[x]];
        for (int32_t x = width; x < pitch; ++x)
            out[x] = 0;
    }
    bitmap.blackBoxWidth = width;
    bitmap.blackBoxHeight = height;
    bitmap.originX = slot->bitmap_left;
    bitmap.originY = slot->bitmap_top;
    bitmap.cellIncrement = increment;
    bitmap.pitch = pitch;
    return false;
}

}  // namespace

std::shared_ptr<IGlyphRasterizer> CreateGlyphRasterizer()
{
    return std::make_shared<CFtGlyphRasterizer>();
}

double FaceCellPerEm(const std::string& face)
{
    GlyphFontFace resolved;
    FT_Library library = nullptr;
    if (ResolveGlyphFontFace(face, false, false, resolved) || FT_Init_FreeType(&library) != 0)
        return 0;
    double ratio = 0;
    FT_Face opened = nullptr;
    if (FT_New_Face(library, resolved.file.c_str(), resolved.index, &opened) == 0) {
        double cellUnits = 0, ascentUnits = 0;
        if (opened->units_per_EM > 0 && CellUnits(opened, cellUnits, ascentUnits))
            ratio = cellUnits / opened->units_per_EM;
    }
    FT_Done_FreeType(library);  // closes the face
    return ratio;
}

}  // namespace velmora
