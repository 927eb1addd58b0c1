// The draws of one frame, kept so that a frame showing what the last one showed is never composed.
#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace velmora {

class CLayer;
class ISurface;

// While a record is open, image layers add their draws to it instead of drawing: the scene's
// draw pass then costs a walk of the tree and no pixels. Two records are the same picture when
// they draw the same layers in the same order with the same images (pixel versions included),
// matrices, opacity, modes, clips and colour keys, none of them with stale derived pixels, and
// clear the back buffer alike. Replay draws the recorded layers for real; the layers must still
// exist, so it runs in the frame that recorded them.
class CFrameRecord final {
public:
    // The record layers add to now; null outside a recording draw pass.
    static CFrameRecord* Active();

    void Begin(bool clear);
    void End();
    void Add(CLayer& layer, const CMatrix2D& world, float alpha, int32_t flags);
    // A draw that is no layer (a movie picture the back end converts while drawing): Replay
    // calls `draw`, never hides it and hides nothing under it; two are the same when their
    // keys and matrices are.
    void AddDirect(std::function<void()> draw, uint64_t key, const CMatrix2D& world);
    // Draws the recorded layers into the renderer's current target (width x height), in order,
    // leaving out those that cannot show there (FindHiddenDraws).
    void Replay(int32_t width, int32_t height);
    // How many draws the last Replay left out.
    size_t GetHiddenCount() const { return m_hiddenCount; }
    // After Replay: the images' versions as the drawing left them (decoding textures, preparing
    // scaled copies may touch them), so that the next frame compares with what is on screen.
    void RefreshVersions();
    bool SamePicture(const CFrameRecord& other) const;
    bool GetClear() const { return m_clear; }
    size_t GetDrawCount() const { return m_draws.size(); }
    // An invalid record matches nothing (nothing known is on screen).
    void Invalidate();

private:
    struct Draw {
        CLayer* layer = nullptr;  // only dereferenced in the recording frame; null: a direct draw
        std::function<void()> direct;
        uint64_t directKey = 0;
        CMatrix2D world;
        float alpha = 0.0f;
        int32_t flags = 0;
        const ISurface* surface = nullptr;
        uint64_t surfaceVersion = 0;
        const ISurface* mask = nullptr;
        uint64_t maskVersion = 0;
        int32_t mode = 0;
        int32_t colorKey = 0;
        CRect clip;
    };
    static bool SameDraw(const Draw& a, const Draw& b);

    std::vector<Draw> m_draws;
    size_t m_hiddenCount = 0;
    bool m_clear = false;
    bool m_valid = false;
};

}  // namespace velmora
