// The software back end's image layer: a prepared copy of the image blended into the target.
#include "GRAPHICS/CSoftwareLayer.h"

#include "GRAPHICS/BlendKernels.h"
#include "GRAPHICS/CSurface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velmora {

namespace {

constexpr float kFixedOne = 65536.0f;

// Bilinear blend of one byte of four neighbours; fx, fy are the 8-bit fractions. The weights
// are biased by one so that each stays positive, and with the horizontal pair built on
// 255 - fx and the vertical pair on 256 - fy their shifted products never sum past 255.
inline uint8_t Bilinear(int p00, int p10, int p01, int p11, int fx, int fy)
{
    const int w00 = (((255 - fx) * (256 - fy)) >> 8) + 1;
    const int w10 = ((fx * (256 - fy)) >> 8) + 1;
    const int w01 = (((255 - fx) * (fy + 1)) >> 8) + 1;
    const int w11 = ((fx * (fy + 1)) >> 8) + 1;
    return static_cast<uint8_t>(((p00 * w00) >> 8) + ((p10 * w10) >> 8) + ((p01 * w01) >> 8) + ((p11 * w11) >> 8));
}

struct Source {
    ISurface* image;
    ISurface* mask;  // 8-bit, image-sized; may be null
    int32_t originX, originY;  // the clip's corner in the image
    int32_t width, height;     // the sampled rectangle
    bool opaque;               // format 1: the fourth byte means nothing
    // Row 0 and the pitch of the image and the mask while they are locked: the resampler reads
    // them per pixel and must not ask for a row each time.
    const uint8_t* pixels = nullptr;
    size_t pitch = 0;
    const uint8_t* maskPixels = nullptr;
    size_t maskPitch = 0;
};

// One target pixel from the source point (sx, sy) in 16.16; false when it lies outside.
inline bool Sample(const Source& src, int64_t sx, int64_t sy, bool smoothing, uint8_t* out)
{
    const int64_t x = sx >> 16, y = sy >> 16;
    if (x < 0 || y < 0 || x >= src.width || y >= src.height)
        return false;
    const int32_t ix = static_cast<int32_t>(x) + src.originX, iy = static_cast<int32_t>(y) + src.originY;
    const uint8_t* p = src.pixels + size_t(iy) * src.pitch + size_t(ix) * 4;
    int maskValue = -1;
    if (smoothing && x + 1 < src.width && y + 1 < src.height) {
        const int fx = static_cast<int>((sx >> 8) & 255), fy = static_cast<int>((sy >> 8) & 255);
        const uint8_t* q = p + src.pitch;
        for (int c = 0; c < 4; ++c)
            out[c] = Bilinear(p[c], p[c + 4], q[c], q[c + 4], fx, fy);
        if (src.maskPixels) {
            const uint8_t* m0 = src.maskPixels + size_t(iy) * src.maskPitch + ix;
            const uint8_t* m1 = m0 + src.maskPitch;
            maskValue = Bilinear(m0[0], m0[1], m1[0], m1[1], fx, fy);
        }
    } else {
        out[0] = p[0], out[1] = p[1], out[2] = p[2], out[3] = p[3];
        if (src.maskPixels)
            maskValue = src.maskPixels[size_t(iy) * src.maskPitch + ix];
    }
    if (src.opaque)
        out[3] = 255;
    if (maskValue >= 0)
        out[3] = static_cast<uint8_t>((out[3] * (maskValue + 1)) >> 8);
    return true;
}

constexpr int32_t kFarAway = 1 << 30;  // bounds beyond it are held there

inline int32_t FloorToInt(float v)
{
    if (!(v > -static_cast<float>(kFarAway)))  // NaN too
        return -kFarAway;
    if (v > static_cast<float>(kFarAway))
        return kFarAway;
    return static_cast<int32_t>(std::floor(v));
}

int64_t PixelCount(const PixelBounds& b)
{
    if (b.empty())
        return 0;
    return (static_cast<int64_t>(b.right) - b.left + 1) * (static_cast<int64_t>(b.bottom) - b.top + 1);
}

// The sampled part of the layer's image; false when there is none.
bool SourceOf(const CLayer& layer, Source& src, bool& clipped)
{
    ISurface* image = layer.getSurface().get();
    if (!image || image->getFormat() == ISurface::PIXEL_GRAY8)
        return false;
    const CRect& clip = layer.getClip();
    clipped = clip.getWidth() != 0 && clip.getHeight() != 0;
    src = Source{image, layer.getMask().get(), 0, 0, image->getWidth(), image->getHeight(),
                 image->getFormat() == ISurface::PIXEL_XRGB32};
    if (clipped) {
        // A clip reaching past the image samples only the part that exists.
        src.originX = std::max(clip.getLeft(), 0);
        src.originY = std::max(clip.getTop(), 0);
        src.width = std::min(clip.getLeft() + clip.getWidth(), image->getWidth()) - src.originX;
        src.height = std::min(clip.getTop() + clip.getHeight(), image->getHeight()) - src.originY;
    }
    return src.width > 0 && src.height > 0;
}

// The four corner pixel centres transformed; their extremes floored.
PixelBounds BoundsOf(const CMatrix2D& world, int32_t width, int32_t height)
{
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float corners[4][2] = {{0.5f, 0.5f}, {w - 0.5f, 0.5f}, {0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        float x, y;
        world.transformPoint(corners[i][0], corners[i][1], x, y);
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    return {FloorToInt(minX), FloorToInt(minY), FloorToInt(maxX), FloorToInt(maxY)};
}

}  // namespace

bool PrepareLayerImage(const CLayer& layer, const CMatrix2D& world, bool smoothing, PreparedImage& out,
                       const PixelBounds* visible)
{
    Source src{};
    bool clipped = false;
    if (!SourceOf(layer, src, clipped))
        return false;
    const std::shared_ptr<ISurface> image = layer.getSurface();
    out.bounds = BoundsOf(world, src.width, src.height);

    if (!world.hasLinearPart() && !clipped && !src.mask) {
        out.image = image;
        out.hasAlpha = image->getFormat() == ISurface::PIXEL_ARGB32;
        return true;
    }

    // Only what the visible area shows is made; the sample points stay those of the whole
    // image (each row is walked from its full left edge), so the pixels made are the same.
    const PixelBounds full = out.bounds;
    if (visible) {
        out.bounds = {std::max(full.left, visible->left), std::max(full.top, visible->top),
                      std::min(full.right, visible->right), std::min(full.bottom, visible->bottom)};
        if (out.bounds.empty())
            return false;
    }
    out.cut = out.bounds.left != full.left || out.bounds.top != full.top || out.bounds.right != full.right ||
              out.bounds.bottom != full.bottom;
    if (PixelCount(out.bounds) > kMaxPreparedPixels)
        return false;
    const int32_t dw = out.bounds.right - out.bounds.left + 1, dh = out.bounds.bottom - out.bounds.top + 1;
    auto cache = std::make_shared<CSurface>();
    if (dw <= 0 || dh <= 0 || cache->create(dw, dh, ISurface::PIXEL_ARGB32))
        return false;
    // A pure translation only moves whole pixels: no filtering then.
    const bool filter = smoothing && world.hasLinearPart();
    CMatrix2D inverse = world;
    inverse.invert();
    const int64_t stepX = static_cast<int64_t>(std::llround(inverse.m00 * kFixedOne));
    const int64_t stepY = static_cast<int64_t>(std::llround(inverse.m10 * kFixedOne));
    // The 16.16 source point of pixel (x, y) of the full bounds, as a walk along its row makes it.
    auto rowStart = [&](int32_t y, int64_t& sx, int64_t& sy) {
        float fx, fy;
        inverse.transformPoint(static_cast<float>(full.left) + 0.5f, static_cast<float>(y) + 0.5f, fx, fy);
        sx = std::llround((fx - 0.5f) * kFixedOne);
        sy = std::llround((fy - 0.5f) * kFixedOne);
    };
    auto inside = [&](int32_t x, int32_t y) {
        int64_t sx, sy;
        rowStart(y, sx, sy);
        sx += int64_t(x - full.left) * stepX;
        sy += int64_t(x - full.left) * stepY;
        const int64_t ix = sx >> 16, iy = sy >> 16;
        return ix >= 0 && iy >= 0 && ix < src.width && iy < src.height;
    };
    // The whole image has empty pixels exactly when a corner of its bounds is one (the pixels
    // inside lie in a parallelogram): a cut image keeps the alpha channel the whole one has.
    bool anyOutside = out.cut && !(inside(full.left, full.top) && inside(full.right, full.top) &&
                                   inside(full.left, full.bottom) && inside(full.right, full.bottom));
    image->lock();
    if (src.mask)
        src.mask->lock();
    src.pixels = image->getRow(0);
    src.pitch = static_cast<size_t>(image->getPitch());
    if (src.mask) {
        src.maskPixels = src.mask->getRow(0);
        src.maskPitch = static_cast<size_t>(src.mask->getPitch());
    }
    const int64_t skipped = out.bounds.left - full.left;
    for (int32_t row = 0; row < dh && src.pixels && (!src.mask || src.maskPixels); ++row) {
        int64_t sx, sy;
        rowStart(out.bounds.top + row, sx, sy);
        sx += skipped * stepX;
        sy += skipped * stepY;
        uint8_t* d = cache->getRow(row);
        for (int32_t col = 0; col < dw; ++col, d += 4, sx += stepX, sy += stepY) {
            if (!Sample(src, sx, sy, filter, d)) {
                d[0] = d[1] = d[2] = d[3] = 0;
                anyOutside = true;
            }
        }
    }
    if (src.mask)
        src.mask->unlock();
    image->unlock();
    out.image = cache;
    out.hasAlpha = !src.opaque || src.mask || anyOutside;
    return true;
}

namespace {

// The target pixels a prepared image covers: inside the target, and never past the image, which
// may be a pixel narrower than its bounds when it was not resampled. Empty when none.
PixelBounds CoveredArea(ISurface& target, const PreparedImage& prepared)
{
    if (!prepared.image || prepared.bounds.empty() || target.getBytesPerPixel() != 4)
        return {};
    const PixelBounds& b = prepared.bounds;
    return {std::max(b.left, 0), std::max(b.top, 0),
            std::min({b.right, target.getWidth() - 1, b.left + prepared.image->getWidth() - 1}),
            std::min({b.bottom, target.getHeight() - 1, b.top + prepared.image->getHeight() - 1})};
}

// Blends the part `area` (inside the covered area) of a prepared image into the target.
void BlendArea(ISurface& target, const PreparedImage& prepared, const PixelBounds& area, int32_t mode,
               int32_t alpha, uint32_t colorKey)
{
    ISurface& image = *prepared.image;
    image.lock();
    target.lock();
    const int32_t count = area.right - area.left + 1;
    for (int32_t y = area.top; y <= area.bottom; ++y) {
        const uint8_t* s = image.getRow(y - prepared.bounds.top) + (area.left - prepared.bounds.left) * 4;
        BlendRow(mode, target.getRow(y) + area.left * 4, s, count, prepared.hasAlpha, alpha, colorKey);
    }
    target.unlock();
    image.unlock();
}

// The composing surface's band: as many whole rows as fit in this many bytes, which stay in the
// first-level cache while every layer's rows stream through them.
constexpr size_t kBandBytes = 32 * 1024;

}  // namespace

void BlendPrepared(ISurface& target, const PreparedImage& prepared, int32_t mode, int32_t alpha, uint32_t colorKey)
{
    const PixelBounds area = CoveredArea(target, prepared);
    if (!area.empty())
        BlendArea(target, prepared, area, mode, alpha, colorKey);
}

void CComposingSurface::queueBlend(const PreparedImage& prepared, int32_t mode, int32_t alpha, uint32_t colorKey)
{
    const PixelBounds area = CoveredArea(*this, prepared);
    if (!area.empty())
        m_blends.push_back({prepared, area, mode, alpha, colorKey});
}

void CComposingSurface::compose()
{
    if (!m_clearWaits && m_blends.empty())
        return;
    // Nothing waits from here on: the rows below are read through getRow without recursion.
    const bool clearFirst = m_clearWaits;
    m_clearWaits = false;
    m_running.swap(m_blends);
    const int32_t height = getHeight();
    const size_t pitch = static_cast<size_t>(getPitch());
    if (CSurface::getRow(0) && pitch > 0) {
        const int32_t bandRows = static_cast<int32_t>(std::max<size_t>(1, kBandBytes / pitch));
        for (int32_t top = 0; top < height; top += bandRows) {
            const int32_t bottom = std::min(top + bandRows, height) - 1;
            if (clearFirst)
                std::memset(CSurface::getRow(top), 0, pitch * static_cast<size_t>(bottom - top + 1));
            for (const Blend& blend : m_running) {
                const PixelBounds band{blend.area.left, std::max(blend.area.top, top), blend.area.right,
                                       std::min(blend.area.bottom, bottom)};
                if (!band.empty())
                    BlendArea(*this, blend.prepared, band, blend.mode, blend.alpha, blend.colorKey);
            }
        }
    }
    m_running.clear();
}

bool CComposingSurface::create(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    m_blends.clear();
    m_clearWaits = false;
    return CSurface::create(width, height, format, flags);
}

uint8_t* CComposingSurface::getRow(int32_t y)
{
    compose();
    return CSurface::getRow(y);
}

void CComposingSurface::fill(uint32_t value)
{
    m_blends.clear();
    m_clearWaits = false;
    CSurface::fill(value);
}

void CComposingSurface::clear()
{
    m_blends.clear();
    m_clearWaits = CSurface::getRow(0) != nullptr;
}

std::shared_ptr<IDisplayObject> CSoftwareLayer::clone(bool withValues) const
{
    return withValues ? std::make_shared<CSoftwareLayer>(*this) : std::make_shared<CSoftwareLayer>(m_renderer);
}

void CSoftwareLayer::prepareImage(const CMatrix2D& world, int32_t flags)
{
    // What changed comes in `flags`: the stored ones were consumed when the draw was recorded.
    if (!getSurface())
        return;
    // A new image drops the cache (CLayer::setSurface): prepare again then too.
    const bool stale = !m_prepareValid || !getImageCache();
    if (!stale && !(flags & (CHANGE_TRANSFORM | CHANGE_CONTENT)))
        return;
    // A cut image holds only what was visible: moving it needs the rest.
    if (!stale && !(flags & CHANGE_CONTENT) && !m_prepared.cut) {
        // Moved only: the prepared pixels still hold, they land elsewhere.
        Source src{};
        bool clipped = false;
        if (SourceOf(*this, src, clipped)) {
            const PixelBounds moved = BoundsOf(world, src.width, src.height);
            if (m_prepared.image == getSurface()) {
                m_prepared.bounds = moved;
            } else {
                // Keep the prepared size; only the corner moves.
                const int32_t width = m_prepared.bounds.right - m_prepared.bounds.left;
                const int32_t height = m_prepared.bounds.bottom - m_prepared.bounds.top;
                m_prepared.bounds = {moved.left, moved.top, moved.left + width, moved.top + height};
            }
            return;
        }
    }
    m_prepared = PreparedImage();
    // What the back buffer shows is all a huge image needs.
    const PixelBounds screen{0, 0, m_renderer ? m_renderer->getWidth() - 1 : -1,
                             m_renderer ? m_renderer->getHeight() - 1 : -1};
    m_prepareValid = PrepareLayerImage(*this, world, m_smoothing, m_prepared, &screen);
    setImageCache(m_prepared.image);
}

void CSoftwareLayer::drawImage(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    if (!getSurface() || !m_renderer)
        return;
    prepareImage(worldMatrix, flags);
    if (!m_prepareValid)
        return;
    std::shared_ptr<ISurface> target = m_renderer->getRenderTarget();
    if (!target)
        return;
    const int32_t a = std::min(static_cast<int32_t>(std::floor(alpha + 0.5f)), 255);
    const uint32_t key = static_cast<uint32_t>(getColorKey());
    if (auto* composing = dynamic_cast<CComposingSurface*>(target.get()))
        composing->queueBlend(m_prepared, getLayerMode(), a, key);
    else
        BlendPrepared(*target, m_prepared, getLayerMode(), a, key);
}

}  // namespace velmora
