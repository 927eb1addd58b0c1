// The software back end: layers compose into a memory surface that SDL shows in the window.
#pragma once

#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicRenderer.h"

#include <memory>
#include <vector>

struct SDL_Window;

namespace velmora {

// The back buffer is a format-2 composing surface of the window's client size, or of the game's
// size once setGamePicture gave one: the frame's clear and blends run band by band when
// RenderEnd copies it to the window's SDL surface, or when anything reads it earlier. A game
// picture of another size than the window is scaled into a window-sized picture (kept between
// frames, made again only when a size changes) with black letter-box bars: bilinearly, by
// averaging the boxes of game pixels each window pixel covers when it shrinks below half, or
// by replicating pixels at a whole factor when asked to. Only the rows whose game rows changed
// since the last frame are scaled again. Without an SDL window behind the native window (a
// test's fake window) it still draws, and showing does nothing. Init never fails.
class CSdlRenderer final : public IGraphicRenderer {
public:
    CSdlRenderer();
    ~CSdlRenderer() override;
    CSdlRenderer(const CSdlRenderer&) = delete;
    CSdlRenderer& operator=(const CSdlRenderer&) = delete;

    bool Init(const RenderWindow& window) override;
    void RenderStart() override {}
    void RenderEnd() override;
    void Clear() override;
    int32_t getWidth() const override { return m_backBuffer->getWidth(); }
    int32_t getHeight() const override { return m_backBuffer->getHeight(); }
    std::shared_ptr<ISurface> getRenderTarget() const override { return m_target; }
    void setRenderTarget(std::shared_ptr<ISurface> surface) override;
    void takeScreenshot(ISurface& surface) override;
    void takeWindowPicture(ISurface& surface) override;
    void setGamePicture(int32_t width, int32_t height, bool sideCut) override;
    void setWholeFactorScaling(bool on) override;
    bool scalesByWholeFactors() const override { return m_wholeFactors; }
    std::string getDescription() const override { return "software"; }
    bool shownWhole() const override { return m_shownWhole; }
    void windowLost() override { m_shownSurface = nullptr; }

    // Re-sizes the back buffer without a window (tests and benchmarks draw this way).
    void resize(int32_t width, int32_t height);
    const std::shared_ptr<CComposingSurface>& getBackBuffer() const { return m_backBuffer; }

    // One window pixel's source along an axis of the scale.
    struct Tap {
        int32_t first = -1;   // source index of the left (upper) neighbour; -1: a bar
        uint32_t weight = 0;  // of the right (lower) neighbour, 0..255; a box: how many sources
    };

private:
    // Whether the finished frame is scaled: a game size is known and the window's differs.
    bool Scales() const;
    // How the picture is scaled into the window.
    enum class Filter { kBilinear, kBox, kReplicate };
    // The back buffer into m_windowPicture: bars, then the picture's rows that changed.
    void ScaleToWindow();
    // One window row from the game rows of its tap (a box: the rows it covers).
    void ScaleRow(uint32_t* out, const Tap& row);
    // Game row `row` scaled across to the window's width (bilinearly, bars black), from the two
    // kept this frame or made now in place of the one that is not `keep`.
    const uint32_t* ScaledAcross(int32_t row, int32_t keep);
    uint32_t* WindowRow(int32_t y) { return m_windowPixels.get() + static_cast<size_t>(y) * m_windowWidth; }
    // The per-column and per-row sources and weights of the scale, for the current sizes.
    void PrepareScale();

    std::shared_ptr<CComposingSurface> m_backBuffer;
    int32_t m_windowWidth = 0, m_windowHeight = 0;
    int32_t m_gameWidth = 0, m_gameHeight = 0;
    bool m_sideCut = false;
    bool m_wholeFactors = false;  // replicate pixels where a whole factor fits
    Filter m_filter = Filter::kBilinear;
    std::vector<uint32_t> m_sums;  // a box row's channel sums per window column
    // The window-sized picture, m_windowWidth x m_windowHeight, in a buffer that only grows: a
    // window dragged back and forth between sizes allocates nothing more.
    std::unique_ptr<uint32_t[]> m_windowPixels;
    size_t m_windowCapacity = 0;
    // Two game rows scaled across, for the bilinear rows between them; -1: none.
    std::vector<uint32_t> m_across[2];
    int32_t m_acrossRow[2] = {-1, -1};
    CSurface m_lastPicture;           // the game picture last scaled, to find the rows that changed
    std::vector<bool> m_changedRows;  // per game row, this frame
    bool m_scaledOnce = false;        // the window picture holds a whole scaled frame of these sizes
    std::vector<Tap> m_columns, m_rows;
    std::shared_ptr<ISurface> m_target;
    SDL_Window* m_window = nullptr;
    bool m_shownWhole = true;  // the last RenderEnd reached every pixel of the picture
    // The window rows the last ScaleToWindow wrote, [top, bottom); the window surface they went
    // to, with its size: a frame onto the same surface copies only those rows.
    int32_t m_bandTop = 0, m_bandBottom = 0;
    const void* m_shownSurface = nullptr;
    int32_t m_shownWidth = 0, m_shownHeight = 0;
};

}  // namespace velmora
