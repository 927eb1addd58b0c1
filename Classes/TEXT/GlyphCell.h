// Painting one glyph cell: shadow, outline, body, and the underline and strike-out bands.
#pragma once

#include "GRAPHICS/Geometry.h"
#include "GRAPHICS/ISurface.h"

#include <cstdint>

namespace velmora {

// The glyph's coverage, 0 (none) to 255 (solid), `height` rows of `pitch` bytes. An empty
// one (no rows) paints only the bands.
struct GlyphInk {
    const uint8_t* coverage = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Colours are 0xRRGGBB. Band tops are rows from the top of the glyph cell.
struct GlyphCellStyle {
    bool shadow = false;
    bool outline = false;
    bool underline = false;
    bool strikeout = false;
    int32_t underlineTop = 0;
    int32_t underlineSize = 0;
    int32_t strikeoutTop = 0;
    int32_t strikeoutSize = 0;
    uint32_t color = 0xFFFFFF;
    uint32_t shadowColor = 0;
    uint32_t outlineColor = 0;
};

// Paints the glyph whose black box starts at (x0, y0) of its cell into `area` of a 32-bit
// surface with alpha (locked, the area cleared). The area is the cell grown by one pixel for a
// shadow and two for an outline; the body sits one pixel right and down of the cell's corner
// with an outline, the shadow one pixel behind the body (three with an outline). Nothing
// outside the area is written.
void PaintGlyphCell(ISurface& surface, const CRect& area, const GlyphInk& ink, int32_t x0, int32_t y0,
                    const GlyphCellStyle& style);

}  // namespace velmora
