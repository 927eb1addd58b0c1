// Which draws of a frame cannot show: those under an opaque draw that covers them, and those off the target.
#include "GRAPHICS/Occlusion.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Target pixels, inclusive; empty when right < left or bottom < top.
struct Rect {
    int64_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

bool IsWhole(float v) { return std::floor(v) == v; }

// Far enough that no cast overflows; bounds past it lie outside any target anyway.
int64_t Clamp(double v) { return static_cast<int64_t>(std::max(-1e9, std::min(1e9, v))); }

// Every target pixel the draw could change, within the target.
Rect Extent(const OcclusionDraw& draw, int32_t width, int32_t height)
{
    const CMatrix2D& m = draw.world;
    Rect r;
    if (!m.hasLinearPart()) {
        // Whole pixels: the image lands at the rounded corner, one pixel wider each side when
        // the corner is fractional (the back ends may round it differently).
        r.left = Clamp(std::floor(double(m.tx) + 0.5));
        r.top = Clamp(std::floor(double(m.ty) + 0.5));
        r.right = r.left + draw.width - 1;
        r.bottom = r.top + draw.height - 1;
        if (!IsWhole(m.tx))
            --r.left, ++r.right;
        if (!IsWhole(m.ty))
            --r.top, ++r.bottom;
    } else {
        const float w = static_cast<float>(draw.width), h = static_cast<float>(draw.height);
        const float corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            float x, y;
            m.transformPoint(corners[i][0], corners[i][1], x, y);
            if (!std::isfinite(x) || !std::isfinite(y))
                return Rect{0, 0, width - 1, height - 1};  // nothing known: it may touch anything
            minX = i == 0 ? x : std::min<double>(minX, x);
            maxX = i == 0 ? x : std::max<double>(maxX, x);
            minY = i == 0 ? y : std::min<double>(minY, y);
            maxY = i == 0 ? y : std::max<double>(maxY, y);
        }
        r = {Clamp(std::floor(minX)) - 1, Clamp(std::floor(minY)) - 1, Clamp(std::ceil(maxX)) + 1,
             Clamp(std::ceil(maxY)) + 1};
    }
    r.left = std::max<int64_t>(r.left, 0);
    r.top = std::max<int64_t>(r.top, 0);
    r.right = std::min<int64_t>(r.right, width - 1);
    r.bottom = std::min<int64_t>(r.bottom, height - 1);
    return r;
}

// The target pixels an opaque draw certainly replaces on both back ends, or an empty rectangle.
// The software back end replaces a pixel (rather than blending it, which keeps a trace of what
// was there even at full opacity) only where a whole row of the image it blits has no
// transparent pixel: for an image without an alpha channel that is an image moved by whole
// pixels, or one only scaled (or mirrored) whose every pixel inside its bounds samples the
// image. OpenGL fills at least those pixels: their centres lie half a source pixel inside.
Rect CoverOf(const OcclusionDraw& draw)
{
    const CMatrix2D& m = draw.world;
    if (!m.hasLinearPart()) {
        Rect r{Clamp(std::floor(double(m.tx) + 0.5)), Clamp(std::floor(double(m.ty) + 0.5)), 0, 0};
        r.right = r.left + draw.width - 1;
        r.bottom = r.top + draw.height - 1;
        // A fractional corner: the back ends may round it either way.
        if (!IsWhole(m.tx))
            ++r.left, --r.right;
        if (!IsWhole(m.ty))
            ++r.top, --r.bottom;
        return r;
    }
    if (m.m01 != 0.0f || m.m10 != 0.0f || m.m00 == 0.0f || m.m11 == 0.0f)
        return Rect{};  // turned: the corners of its bounds lie outside the image
    // The software back end's bounds: the corner pixel centres transformed, floored.
    const float w = static_cast<float>(draw.width), h = static_cast<float>(draw.height);
    float x0, y0, x1, y1;
    m.transformPoint(0.5f, 0.5f, x0, y0);
    m.transformPoint(w - 0.5f, h - 0.5f, x1, y1);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return Rect{};
    const Rect bounds{Clamp(std::floor(std::min(x0, x1))), Clamp(std::floor(std::min(y0, y1))),
                      Clamp(std::floor(std::max(x0, x1))), Clamp(std::floor(std::max(y0, y1)))};
    // Every pixel of the bounds samples the image when its corner pixels do (the mapping is
    // monotonic along each axis). The software back end samples the image where a centre maps
    // to [0.5, size + 0.5), OpenGL fills centres mapping to [0, size]; the slack covers float
    // error and the drift of the resampler's fixed-point steps along a row.
    const float slack = 0.01f + static_cast<float>(std::max(bounds.right - bounds.left, bounds.bottom - bounds.top)) / 65536.0f;
    CMatrix2D inverse = m;
    inverse.invert();
    for (int64_t x : {bounds.left, bounds.right}) {
        for (int64_t y : {bounds.top, bounds.bottom}) {
            float u, v;
            inverse.transformPoint(float(x) + 0.5f, float(y) + 0.5f, u, v);
            if (!(u >= 0.5f + slack && u <= w - slack && v >= 0.5f + slack && v <= h - slack))
                return Rect{};
        }
    }
    return bounds;
}

bool Contains(const Rect& outer, const Rect& inner)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

// Covers kept per frame: the topmost ones matter most, and a scene of many small opaque images
// must not make the pass quadratic.
constexpr size_t kMaxCovers = 32;

}  // namespace

std::vector<bool> FindHiddenDraws(const std::vector<OcclusionDraw>& draws, int32_t width, int32_t height)
{
    std::vector<bool> hidden(draws.size(), false);
    std::vector<Rect> covers;
    for (size_t i = draws.size(); i-- > 0;) {
        const OcclusionDraw& draw = draws[i];
        if (draw.width <= 0 || draw.height <= 0) {
            hidden[i] = true;
            continue;
        }
        const Rect extent = Extent(draw, width, height);
        if (extent.empty() ||
            std::any_of(covers.begin(), covers.end(), [&](const Rect& c) { return Contains(c, extent); })) {
            hidden[i] = true;
            continue;
        }
        if (!draw.opaque || covers.size() >= kMaxCovers)
            continue;
        const Rect cover = CoverOf(draw);
        if (!cover.empty())
            covers.push_back(cover);
    }
    return hidden;
}

}  // namespace velmora
