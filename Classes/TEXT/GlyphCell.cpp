// Glyph cell painting. All shifts are arithmetic on non-negative values; colours split into
// bytes B, G, R as the surface stores them.
#include "TEXT/GlyphCell.h"

#include <algorithm>
#include <vector>

namespace velmora {

namespace {

struct Bgr {
    int32_t b, g, r;
    explicit Bgr(uint32_t color)
        : b(int32_t(color & 0xFF)), g(int32_t(color >> 8 & 0xFF)), r(int32_t(color >> 16 & 0xFF))
    {
    }
};

class CAreaPixels {
public:
    // The area's rows are looked up once: a cell touches each pixel several times.
    CAreaPixels(ISurface& surface, const CRect& area) : m_area(area)
    {
        m_rows.reserve(size_t(std::max(0, area.getHeight())));
        for (int32_t y = 0; y < area.getHeight(); ++y) {
            uint8_t* row = surface.getRow(area.getTop() + y);
            m_rows.push_back(row ? row + 4 * area.getLeft() : nullptr);
        }
    }
    int32_t width() const { return m_area.getWidth(); }
    int32_t height() const { return m_area.getHeight(); }
    // Bytes B, G, R, A of the area's pixel, or null outside the area.
    uint8_t* at(int32_t x, int32_t y)
    {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return nullptr;
        uint8_t* row = m_rows[size_t(y)];
        return row ? row + 4 * x : nullptr;
    }
    void set(uint8_t* p, int32_t b, int32_t g, int32_t r, int32_t a)
    {
        p[0] = static_cast<uint8_t>(b);
        p[1] = static_cast<uint8_t>(g);
        p[2] = static_cast<uint8_t>(r);
        p[3] = static_cast<uint8_t>(a);
    }
    // `size` rows from `top`, those inside the area, across its whole width.
    void band(int32_t top, int32_t size, const Bgr& c)
    {
        for (int32_t y = std::max(top, 0); y < top + size && y < height(); ++y) {
            for (int32_t x = 0; x < width(); ++x) {
                if (uint8_t* p = at(x, y))
                    set(p, c.b, c.g, c.r, 255);
            }
        }
    }

private:
    const CRect& m_area;
    std::vector<uint8_t*> m_rows;  // from the area's left edge; null where the surface has none
};

void PaintShadow(CAreaPixels& pixels, const GlyphInk& ink, int32_t x0, int32_t y0, const GlyphCellStyle& style)
{
    const int32_t d = style.outline ? 3 : 1;
    const Bgr s(style.shadowColor);
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.coverage + y * ink.pitch;
        for (int32_t x = 0; x < ink.width; ++x) {
            const int32_t a = row[x];
            if (uint8_t* p = pixels.at(x0 + d + x, y0 + d + y))
                pixels.set(p, s.b * a >> 8, s.g * a >> 8, s.r * a >> 8, a);
        }
    }
    if (style.underline)
        pixels.band(style.underlineTop + d, style.underlineSize, s);
    if (style.strikeout)
        pixels.band(style.strikeoutTop + d, style.strikeoutSize, s);
}

// The outline is the glyph spread by one pixel in the eight directions, merged over the
// shadow; its bands are the body's band one row higher and one row lower.
void PaintOutline(CAreaPixels& pixels, const GlyphInk& ink, int32_t x0, int32_t y0, const GlyphCellStyle& style)
{
    const int32_t width = pixels.width();
    const int32_t height = pixels.height();
    std::vector<uint8_t> mask(size_t(width) * size_t(height), 0);
    auto raise = [&](int32_t x, int32_t y, uint8_t a) {
        if (x >= 0 && y >= 0 && x < width && y < height) {
            uint8_t& m = mask[size_t(y) * size_t(width) + size_t(x)];
            m = std::max(m, a);
        }
    };
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.coverage + y * ink.pitch;
        for (int32_t x = 0; x < ink.width; ++x) {
            const uint8_t a = row[x];
            if (a == 0)
                continue;
            const int32_t cx = x0 + x + 1;
            const int32_t cy = y0 + y + 1;
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    if (dx != 0 || dy != 0)
                        raise(cx + dx, cy + dy, a);
                }
            }
        }
    }
    auto bandRows = [&](int32_t top, int32_t size) {
        for (int32_t r = top; r < top + size; ++r) {
            for (int32_t row : {r, r + 2}) {
                if (row >= 0 && row < height)
                    std::fill_n(mask.begin() + std::ptrdiff_t(row) * width, width, uint8_t(255));
            }
        }
    };
    if (style.underline)
        bandRows(style.underlineTop, style.underlineSize);
    if (style.strikeout)
        bandRows(style.strikeoutTop, style.strikeoutSize);

    const Bgr o(style.outlineColor);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t m = mask[size_t(y) * size_t(width) + size_t(x)];
            uint8_t* p = pixels.at(x, y);
            if (!p)
                continue;
            if (style.shadow) {
                pixels.set(p, o.b * m / 256 + (p[0] * (255 - m) >> 8), o.g * m / 256 + (p[1] * (255 - m) >> 8),
                           o.r * m / 256 + (p[2] * (255 - m) >> 8), m + ((255 - m) * p[3] >> 8));
            } else {
                pixels.set(p, o.b * m >> 8, o.g * m >> 8, o.r * m >> 8, m);
            }
        }
    }
}

int32_t BlendChannel(int32_t body, int32_t old, int32_t a, int32_t newAlpha)
{
    const double value = ((body * a >> 8) + (old * (255 - a) >> 8)) / (newAlpha / 255.0);
    return std::min(255, static_cast<int32_t>(value));  // a faint body over a faint edge can overshoot
}

void PaintBody(CAreaPixels& pixels, const GlyphInk& ink, int32_t x0, int32_t y0, const GlyphCellStyle& style)
{
    const int32_t o = style.outline ? 1 : 0;
    const Bgr c(style.color);
    const bool over = style.shadow || style.outline;
    for (int32_t y = 0; y < ink.height; ++y) {
        const uint8_t* row = ink.coverage + y * ink.pitch;
        for (int32_t x = 0; x < ink.width; ++x) {
            const int32_t a = row[x];
            uint8_t* p = pixels.at(x0 + o + x, y0 + o + y);
            if (!p)
                continue;
            if (!over) {
                pixels.set(p, c.b, c.g, c.r, a);
                continue;
            }
            // No coverage leaves the pixel as it is. The blend below would take 1/256 off its
            // alpha, and a pre-rendered cell (whose ink is the whole cell) would then differ
            // from the same glyph of the system font (whose ink is its black box).
            if (a == 0)
                continue;
            const int32_t alpha = a + ((255 - a) * p[3] >> 8);
            if (alpha == 255)
                pixels.set(p, c.b, c.g, c.r, 255);
            else
                pixels.set(p, BlendChannel(c.b, p[0], a, alpha), BlendChannel(c.g, p[1], a, alpha),
                           BlendChannel(c.r, p[2], a, alpha), alpha);
        }
    }
    if (style.underline)
        pixels.band(style.underlineTop + o, style.underlineSize, c);
    if (style.strikeout)
        pixels.band(style.strikeoutTop + o, style.strikeoutSize, c);
}

}  // namespace

void PaintGlyphCell(ISurface& surface, const CRect& area, const GlyphInk& ink, int32_t x0, int32_t y0,
                    const GlyphCellStyle& style)
{
    const bool inked = ink.coverage && ink.width > 0 && ink.height > 0;
    const GlyphInk used = inked ? ink : GlyphInk();
    if (!inked && !style.underline && !style.strikeout)
        return;  // a blank space: the area stays transparent
    CAreaPixels pixels(surface, area);
    if (style.shadow)
        PaintShadow(pixels, used, x0, y0, style);
    if (style.outline)
        PaintOutline(pixels, used, x0, y0, style);
    PaintBody(pixels, used, x0, y0, style);
}

}  // namespace velmora
