// The draw pass's scale, set around each pass by the scene's drawing, and the pacing of text
// drawn again at a new scale.
#include "GRAPHICS/DrawScale.h"

#include <chrono>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

float g_drawScale = 1.0f;

struct RescalePacing {
    int32_t scale64 = 0;          // the last window pass's scale in 64ths (0: none yet)
    bool pending = false;         // the scale changed and glyphs may still wait for it
    uint32_t changedAt = 0;       // engine clock of the last change
    Clock::time_point changedWall;
    bool inPass = false;
    bool settled = true;          // this pass may rasterise
    bool unbudgeted = false;      // fixed step: no per-frame limit
    bool deferred = false;        // a glyph waited this pass
    Clock::time_point deadline;
    uint32_t sharpAfter = 0;
};

RescalePacing g_pacing;

}  // namespace

float GetDrawScale() { return g_drawScale; }

CDrawScaleScope::CDrawScaleScope(float scale) : m_previous(g_drawScale) { g_drawScale = scale; }

CDrawScaleScope::~CDrawScaleScope() { g_drawScale = m_previous; }

void BeginWindowPass(float scale, uint32_t now, bool fixedStep)
{
    RescalePacing& p = g_pacing;
    const int32_t scale64 = static_cast<int32_t>(scale * 64.0f + 0.5f);
    const Clock::time_point wall = Clock::now();
    if (p.scale64 != 0 && scale64 != p.scale64) {
        p.pending = true;
        p.changedAt = now;
        p.changedWall = wall;
    }
    p.scale64 = scale64;
    p.inPass = true;
    p.deferred = false;
    p.settled = !p.pending || static_cast<uint32_t>(now - p.changedAt) >= kRescaleSettleMs;
    p.unbudgeted = fixedStep;
    p.deadline = wall + std::chrono::milliseconds(kRescaleBudgetMs);
}

void EndWindowPass()
{
    RescalePacing& p = g_pacing;
    p.inPass = false;
    if (p.pending && p.settled && !p.deferred) {
        p.pending = false;
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - p.changedWall);
        p.sharpAfter = static_cast<uint32_t>(elapsed.count()) + 1;
    }
}

bool MayRasteriseAtDrawScale()
{
    RescalePacing& p = g_pacing;
    if (!p.inPass || !p.pending)
        return true;
    if (p.settled && (p.unbudgeted || Clock::now() < p.deadline))
        return true;
    p.deferred = true;
    return false;
}

uint32_t TakeRescaleSharpAfter()
{
    const uint32_t after = g_pacing.sharpAfter;
    g_pacing.sharpAfter = 0;
    return after;
}

}  // namespace velmora
