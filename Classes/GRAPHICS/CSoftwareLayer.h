// The software back end's image layer: a prepared copy of the image blended into the target.
#pragma once

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicLoader.h"
#include "GRAPHICS/IGraphicRenderer.h"

#include <vector>

namespace velmora {

// Where a prepared image lands in the render target, in target pixels (right, bottom
// inclusive). Empty when right < left or bottom < top.
struct PixelBounds {
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
};

// The outcome of preparing an image for a world matrix.
struct PreparedImage {
    std::shared_ptr<ISurface> image;  // the layer's own image when no resampling was needed
    PixelBounds bounds;
    bool hasAlpha = false;  // the fourth byte of `image` is an alpha channel
    bool cut = false;       // only the part inside the visible area was prepared
};

// Resamples `layer`'s image (its clip, its mask) through `world`:
// - bounds: the four corner pixel centres of the source transformed, their extremes floored;
// - with no linear part and neither clip nor mask, the image itself, unchanged;
// - otherwise a new image of the bounds' size: each target pixel centre mapped back through
//   the inverse matrix (16.16 fixed point), bilinear (`smoothing`) where the pixel and its
//   lower-right neighbour lie inside the source, else the nearest pixel; outside the source,
//   all four bytes 0. A mask scales the alpha: alpha x (mask + 1) >> 8, with the alpha of an
//   opaque source taken as 255. An opaque source that gains empty pixels there gets an alpha
//   channel, so that rotated corners stay transparent.
// With `visible`, a resampled image is made only where it meets that area (`cut` is set when
// that is not all of it; the pixels made and whether the image has an alpha channel are those
// of the whole image); nothing is made when they do not meet. Without `visible` one larger
// than kMaxPreparedPixels is not prepared. Bounds far outside any picture
// are held at ±2^30, so arithmetic on them stays in 32 bits.
// Returns false when there is nothing to draw (no image, 8-bit image, empty source).
constexpr int64_t kMaxPreparedPixels = kMaxImagePixels;
bool PrepareLayerImage(const CLayer& layer, const CMatrix2D& world, bool smoothing, PreparedImage& out,
                       const PixelBounds* visible = nullptr);

// Blends a prepared image into `target` (format 1 or 2) with a layer mode and opacity 0..255.
void BlendPrepared(ISurface& target, const PreparedImage& prepared, int32_t mode, int32_t alpha,
                   uint32_t colorKey);

// The software back end's back buffer (format 2). Blends drawn into it wait, and so does a
// clear, until its pixels are next used (any row, lock, pixel, or compose()); then they run band
// by band: a band of rows is cleared and passes through every waiting blend, in drawing order,
// while it stays in the cache, instead of one pass over the whole target per layer. Each pixel
// sees the same steps in the same order, so the bytes are those of blending at once. A waiting
// blend keeps its image alive; its pixels must not change before the blend runs, so whoever
// draws into a surface that may be such an image composes the waiting blends first.
class CComposingSurface final : public CSurface {
public:
    // Queues a blend as BlendPrepared would do it.
    void queueBlend(const PreparedImage& prepared, int32_t mode, int32_t alpha, uint32_t colorKey);
    // Runs the waiting clear and blends.
    void compose();

    bool create(int32_t width, int32_t height, int32_t format, int32_t flags = 0) override;
    void lock() override { compose(); }
    uint8_t* getRow(int32_t y) override;
    void fill(uint32_t value) override;  // drops what waits: every pixel is overwritten
    void clear() override;               // waits too

private:
    struct Blend {
        PreparedImage prepared;
        PixelBounds area;  // the target pixels it covers
        int32_t mode, alpha;
        uint32_t colorKey;
    };
    std::vector<Blend> m_blends;
    std::vector<Blend> m_running;  // kept for its capacity
    bool m_clearWaits = false;
};

// Draws into its renderer's current render target. The prepared image is rebuilt only when the
// world matrix or the content changed, and kept between frames otherwise. A CComposingSurface
// target gets the blend queued.
class CSoftwareLayer final : public CLayer {
public:
    explicit CSoftwareLayer(std::shared_ptr<IGraphicRenderer> renderer) : m_renderer(std::move(renderer)) {}
    CSoftwareLayer(const CSoftwareLayer&) = default;
    ~CSoftwareLayer() override = default;

    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

    // Refreshes the prepared image for `world` when `flags` say the matrix was recomputed or
    // the content changed, or when there is none yet; only for a drawable layer.
    void prepareImage(const CMatrix2D& world, int32_t flags);
    const PreparedImage& getPrepared() const { return m_prepared; }
    void setSmoothing(bool smoothing) { m_smoothing = smoothing; }

protected:
    void drawImage(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    std::shared_ptr<IGraphicRenderer> m_renderer;
    PreparedImage m_prepared;
    bool m_prepareValid = false;
    bool m_smoothing = true;
};

// Makes CSoftwareLayer objects that draw through `renderer`.
class CSoftwareLayerFactory final : public ILayerFactory {
public:
    explicit CSoftwareLayerFactory(std::shared_ptr<IGraphicRenderer> renderer) : m_renderer(std::move(renderer)) {}
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CSoftwareLayer>(m_renderer); }

private:
    std::shared_ptr<IGraphicRenderer> m_renderer;
};

}  // namespace velmora
