// The scene's drawing: the chosen back end, the screen matrix with its letter-box bars, shots.
#pragma once

#include "GRAPHICS/CFrameRecord.h"
#include "GRAPHICS/CGraphicRenderer.h"
#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/Geometry.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class CMainScreen;

// How the game picture (gw x gh) sits in a back buffer (rw x rh). With g = rw / gw and
// l = rh / gh, the picture is scaled by the smaller ratio (the larger with side cut, which cuts
// the overflowing sides off) and centred along the other axis: the matrix is
// translate(offset) x scale(s, s). Without side cut and g != l, two bars cover the bands beside
// the picture: the whole back-buffer length along the band, floor(band + 0.5) across it, one
// at (0, 0), one against the opposite edge.
//
// With `wholeFactors` (and no side cut) the scale is instead the largest whole number k with
// k x gw <= rw and k x gh <= rh, when there is one: the picture is k x gw by k x gh at
// (floor((rw - k x gw) / 2), floor((rh - k x gh) / 2)), bars on every side it leaves free (only
// a back end that scales the finished frame itself draws those). The input offset then points
// the rounding of the pointer mapping at the game pixel a window pixel replicates. Below 1x
// the fit is the plain one.
struct ScreenFit {
    CMatrix2D matrix;       // game pixels to back-buffer pixels
    float scale = 1.0f;     // back-buffer pixels per game pixel
    float offsetX = 0.0f;   // back-buffer pixels before the picture starts
    float offsetY = 0.0f;
    float inputScale = 1.0f;  // game pixels per back-buffer pixel, for the input mapping
    float inputOffsetX = 0.0f;  // what the input mapping subtracts before it scales and rounds
    float inputOffsetY = 0.0f;
    int32_t wholeFactor = 0;  // k of a whole-factor fit, else 0
    bool barsVisible = false;
    std::array<CRect, 2> bars;  // back-buffer rectangles, when visible
};
ScreenFit ComputeScreenFit(int32_t backWidth, int32_t backHeight, int32_t gameWidth, int32_t gameHeight,
                           bool sideCut, bool wholeFactors = false);

// Owns the composite renderer and what the scene draws besides its layers. The scene's layers
// and surfaces come from the selected back end's factories once Init succeeded.
class CSceneRenderer final {
public:
    CSceneRenderer(std::shared_ptr<CGraphicRenderer> renderer, int32_t gameWidth, int32_t gameHeight, bool sideCut);
    ~CSceneRenderer();

    CGraphicRenderer& GetRenderer() { return *m_renderer; }
    // Selects a back end for the window (true on failure), gives its layer factory to the
    // scene and lays the picture out.
    bool Init(const RenderWindow& window, CMainScreen& scene);
    // After the client size changed: the back buffer follows, then the layout.
    void Resize(const RenderWindow& window, CMainScreen& scene);
    // Fits the picture into the current back buffer: the scene's screen matrix and the bars.
    void Layout(CMainScreen& scene);
    // The fit into the back buffer, which the scene draws through.
    const ScreenFit& GetFit() const { return m_fit; }
    // The fit into the window, which the pointer maps back through: the same as GetFit unless
    // the back end composes at the game's size and scales the finished frame.
    const ScreenFit& GetWindowFit() const { return m_windowFit; }

    // One frame: start, clear, the front generation, a running transition's composite, the
    // message layers, the bars, and show.
    // A frame that would draw exactly what the window shows is neither composed nor shown (the
    // back buffer keeps the last picture, so captures stay exact); returns whether it was shown.
    bool DrawFrame(CMainScreen& scene);
    // The window lost its picture (exposed, switched): the next frame is drawn whatever it shows.
    void Invalidate()
    {
        m_shown.Invalidate();
        m_renderer->windowLost();
    }
    // Draws the whole game picture in place of the scene while it returns true (a full-window
    // movie); given the screen matrix.
    void SetFullWindowDraw(std::function<bool(const CMatrix2D&)> draw) { m_fullWindowDraw = std::move(draw); }
    // The picture the window shows now stands in for the front generation while the
    // transition with `serial` runs (a restart: the tree it showed is gone, and the old
    // picture fades into the new one). A resize or the end of that transition drops it.
    void HoldShownPicture(uint32_t serial);
    // How many times the back generation was drawn into the capture so far.
    uint32_t GetCaptureCount() const { return m_captures; }

    // takess: the back buffer into the screenshot surface.
    void TakeScreenshot();
    const std::shared_ptr<ISurface>& GetScreenshot() const { return m_screenshot; }
    // The screenshot scaled (bilinear) to width x height and encoded as PNG. Returns true on
    // failure (no screenshot, a size below 1, an encoder failure).
    bool EncodeThumbnail(int32_t width, int32_t height, std::string& png) const;
    // The game picture at game resolution, as a format-1 surface: the back buffer when the
    // window is the game's size, else the scene composed once more at scale 1 (byte for byte
    // what a window of the game's size shows). Returns true on failure.
    bool CaptureGamePicture(ISurface& out);
    // The scene drawn into a game-sized target with no screen fit, copied into `out` (opaque).
    // Returns true on failure.
    bool ComposeAtGameSize(ISurface& out);

    int32_t GetGameWidth() const { return m_gameWidth; }
    int32_t GetGameHeight() const { return m_gameHeight; }

private:
    // The transition's composite: the back generation captured at game size (again only when
    // it moves), masked by the rule for a wipe, drawn over the front at the transition's alpha.
    void DrawTransition(CMainScreen& scene);
    // The capture, mask and transition layer, made once from the selected back end.
    bool PrepareTransition();
    void DropHeldPicture();
    // The draw pass after start and clear: the movie or the scene, then the bars.
    void DrawLayers(CMainScreen& scene);
    // Runs a draw pass straight into the current target (width x height), leaving out the
    // layers that cannot show there.
    void DrawVisible(const std::function<void()>& pass, int32_t width, int32_t height);
    std::function<bool(const CMatrix2D&)> m_fullWindowDraw;
    CMainScreen* m_scene = nullptr;  // the scene Init laid out
    std::shared_ptr<ISurface> m_gameTarget;  // game-sized, for pictures composed at scale 1
    CMatrix2D m_heldMatrix;  // the held picture's placement in the target drawn into

    std::shared_ptr<CGraphicRenderer> m_renderer;
    int32_t m_gameWidth, m_gameHeight;
    bool m_sideCut;
    ScreenFit m_fit;
    ScreenFit m_windowFit;
    std::shared_ptr<ISurface> m_barSurface;
    std::array<std::shared_ptr<ILayer>, 2> m_bars;
    std::shared_ptr<ISurface> m_screenshot;
    std::shared_ptr<ISurface> m_capture;
    std::shared_ptr<ISurface> m_mask;
    std::shared_ptr<ILayer> m_transitionLayer;
    uint32_t m_captures = 0;
    // The held picture, at back-buffer size, and the transition it belongs to.
    std::shared_ptr<ISurface> m_held;
    std::shared_ptr<ILayer> m_heldLayer;
    uint32_t m_heldSerial = 0;
    // What the window shows, and this frame's draws; compared before anything is composed.
    CFrameRecord m_shown;
    CFrameRecord m_frame;
};

}  // namespace velmora
