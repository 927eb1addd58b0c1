// The draws of one frame, kept so that a frame showing what the last one showed is never composed.
#include "GRAPHICS/CFrameRecord.h"

#include "GRAPHICS/CLayer.h"

namespace velmora {

namespace {

CFrameRecord* s_active = nullptr;  // the draw pass is single-threaded and never nested

constexpr int32_t kStalePixels = CHANGE_CONTENT;  // colour-key changes show in the recorded key and mode

bool SameMatrix(const CMatrix2D& a, const CMatrix2D& b)
{
    return a.m00 == b.m00 && a.m01 == b.m01 && a.tx == b.tx && a.m10 == b.m10 && a.m11 == b.m11 && a.ty == b.ty;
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

void CFrameRecord::Replay()
{
    for (const Draw& draw : m_draws)
        draw.layer->drawImage(draw.world, draw.alpha, draw.flags);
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
    return a.layer == b.layer && a.surface == b.surface && a.surfaceVersion == b.surfaceVersion &&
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
