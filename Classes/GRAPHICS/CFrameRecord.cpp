// The draws of one frame, kept so that a frame showing what the last one showed is never composed.
#include "GRAPHICS/CFrameRecord.h"

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/Occlusion.h"

#include <cmath>
#include <cstdlib>

namespace velmora {

namespace {

CFrameRecord* s_active = nullptr;  // the draw pass is single-threaded and never nested

constexpr int32_t kStalePixels = CHANGE_CONTENT;  // colour-key changes show in the recorded key and mode

bool SameMatrix(const CMatrix2D& a, const CMatrix2D& b)
{
    return a.m00 == b.m00 && a.m01 == b.m01 && a.tx == b.tx && a.m10 == b.m10 && a.m11 == b.m11 && a.ty == b.ty;
}

// The draw as the occlusion pass sees it.
OcclusionDraw FootprintOf(const CLayer& layer, const CMatrix2D& world, float alpha)
{
    OcclusionDraw draw;
    draw.world = world;
    ISurface* image = layer.getSurface().get();
    if (!image)
        return draw;  // nothing drawn
    const CRect& clip = layer.getClip();
    const bool clipped = clip.getWidth() != 0 && clip.getHeight() != 0;
    draw.width = clipped ? std::abs(clip.getWidth()) : image->getWidth();
    draw.height = clipped ? std::abs(clip.getHeight()) : image->getHeight();
    // A clip reaching past the image leaves uncovered pixels on one back end or another.
    const bool inside = !clipped || (clip.getLeft() >= 0 && clip.getTop() >= 0 && clip.getWidth() > 0 &&
                                     clip.getHeight() > 0 && clip.getLeft() + clip.getWidth() <= image->getWidth() &&
                                     clip.getTop() + clip.getHeight() <= image->getHeight());
    if (!inside || layer.getMask() || layer.getLayerMode() != LAYERMODE_NORMAL || std::floor(alpha + 0.5f) < 255.0f)
        return draw;
    draw.opaque = image->getFormat() == ISurface::PIXEL_XRGB32;
    return draw;
}

}  // namespace

CFrameRecord* CFrameRecord::Active() { return s_active; }

void CFrameRecord::Begin(bool clear)
{
    m_draws.clear();
    m_clear = clear;
    m_valid = true;
    s_active = this;
}

void CFrameRecord::End()
{
    if (s_active == this)
        s_active = nullptr;
}

void CFrameRecord::Add(CLayer& layer, const CMatrix2D& world, float alpha, int32_t flags)
{
    Draw draw;
    draw.layer = &layer;
    draw.world = world;
    draw.alpha = alpha;
    draw.flags = flags;
    if (const std::shared_ptr<ISurface>& surface = layer.getSurface()) {
        draw.surface = surface.get();
        draw.surfaceVersion = surface->getVersion();
    }
    if (const std::shared_ptr<ISurface>& mask = layer.getMask()) {
        draw.mask = mask.get();
        draw.maskVersion = mask->getVersion();
    }
    draw.mode = layer.getLayerMode();
    draw.colorKey = layer.getColorKey();
    draw.clip = layer.getClip();
    m_draws.push_back(draw);
}

void CFrameRecord::AddDirect(std::function<void()> draw, uint64_t key, const CMatrix2D& world)
{
    Draw entry;
    entry.direct = std::move(draw);
    entry.directKey = key;
    entry.world = world;
    m_draws.push_back(std::move(entry));
}

void CFrameRecord::Replay(int32_t width, int32_t height)
{
    std::vector<OcclusionDraw> footprints;
    footprints.reserve(m_draws.size());
    for (const Draw& draw : m_draws)
        footprints.push_back(draw.layer ? FootprintOf(*draw.layer, draw.world, draw.alpha) : OcclusionDraw());
    const std::vector<bool> hidden = FindHiddenDraws(footprints, width, height);
    m_hiddenCount = 0;
    for (size_t i = 0; i < m_draws.size(); ++i) {
        const Draw& draw = m_draws[i];
        if (!draw.layer) {
            draw.direct();
        } else if (hidden[i]) {
            draw.layer->skipDraw(draw.flags);
            ++m_hiddenCount;
        } else {
            draw.layer->drawImageNow(draw.world, draw.alpha, draw.flags);
        }
    }
}

void CFrameRecord::RefreshVersions()
{
    for (Draw& draw : m_draws) {
        if (draw.surface)
            draw.surfaceVersion = draw.surface->getVersion();
        if (draw.mask)
            draw.maskVersion = draw.mask->getVersion();
        draw.flags &= ~kStalePixels;  // drawn: the derived pixels are fresh now
    }
}

void CFrameRecord::Invalidate()
{
    m_draws.clear();
    m_valid = false;
}

bool CFrameRecord::SameDraw(const Draw& a, const Draw& b)
{
    // Pointers from an earlier frame are compared, never followed; a surface that died and
    // was made again at the same address has a new version.
    return a.layer == b.layer && a.directKey == b.directKey && a.surface == b.surface && a.surfaceVersion == b.surfaceVersion &&
           a.mask == b.mask && a.maskVersion == b.maskVersion && a.alpha == b.alpha && a.mode == b.mode &&
           a.colorKey == b.colorKey && a.clip == b.clip && SameMatrix(a.world, b.world) && !(a.flags & kStalePixels);
}

bool CFrameRecord::SamePicture(const CFrameRecord& other) const
{
    if (!m_valid || !other.m_valid || m_clear != other.m_clear || m_draws.size() != other.m_draws.size())
        return false;
    for (size_t i = 0; i < m_draws.size(); ++i) {
        if (!SameDraw(m_draws[i], other.m_draws[i]))
            return false;
    }
    return true;
}

}  // namespace velmora
