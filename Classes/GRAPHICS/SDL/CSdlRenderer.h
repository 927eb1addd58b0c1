// The software back end: layers compose into a memory surface that SDL shows in the window.
#pragma once

#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/IGraphicRenderer.h"

struct SDL_Window;

namespace velmora {

// The back buffer is a format-2 composing surface of the window's client size: the frame's clear
// and blends run band by band when RenderEnd copies it to the window's SDL surface, or when
// anything reads it earlier. Without an SDL window behind the native window (a test's fake
// window) it still draws, and showing does nothing. Init never fails.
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
    std::string getDescription() const override { return "software"; }

    // Re-sizes the back buffer without a window (tests and benchmarks draw this way).
    void resize(int32_t width, int32_t height);
    const std::shared_ptr<CComposingSurface>& getBackBuffer() const { return m_backBuffer; }

private:
    std::shared_ptr<CComposingSurface> m_backBuffer;
    std::shared_ptr<ISurface> m_target;
    SDL_Window* m_window = nullptr;
};

}  // namespace velmora
