// The hardware back end's surface: a memory image with an OpenGL texture, or a render target.
#pragma once

#include "GRAPHICS/CSurface.h"

#include <functional>

namespace velmora {

class CGlContext;

// The pixels live in memory as in any surface, and in a texture that follows them lazily:
// whoever may have written memory (getRow, lock, fill, clear, upload, create) marks the
// texture stale, and the next draw uploads it. A render target (flags bit 1) is drawn into on
// the GPU; its memory is refreshed from the texture only when something reads it.
// Textures have the image's own size (OpenGL 3.3 takes any size) and keep memory's row order:
// row 0 of the image is row 0 of the texture, which the renderer treats as the top.
class CGlSurface final : public CSurface {
public:
    static constexpr int32_t kRenderTarget = 1;  // create() flags bit

    explicit CGlSurface(std::shared_ptr<CGlContext> context) : m_context(std::move(context)) {}
    ~CGlSurface() override;

    bool create(int32_t width, int32_t height, int32_t format, int32_t flags = 0) override;
    void lock() override;
    uint8_t* getRow(int32_t y) override;
    int32_t getPixel(const IPoint& point) override;
    void fill(uint32_t value) override;
    void clear() override;
    void upload() override
    {
        m_state = State::MemoryNewer;
        touch();
    }

    bool isRenderTarget() const { return (getFlags() & kRenderTarget) != 0; }
    // The texture with memory's pixels; 0 when there is no context or no pixels.
    uint32_t bindTexture();
    // The framebuffer drawing into the texture (made on first use, also for a surface that was
    // not created as a render target); 0 on failure.
    uint32_t framebuffer();
    // Memory holds pixels the texture has not seen yet.
    bool isMemoryNewer() const { return m_state == State::MemoryNewer; }
    // Drawing went into the texture: memory is stale now.
    void markDrawn()
    {
        m_state = State::TextureNewer;
        touch();
    }

private:
    enum class State { MemoryNewer, InSync, TextureNewer };
    void download();
    void release();

    std::shared_ptr<CGlContext> m_context;
    uint32_t m_texture = 0;
    uint32_t m_framebuffer = 0;
    int32_t m_textureWidth = 0, m_textureHeight = 0, m_textureFormat = -1;
    State m_state = State::MemoryNewer;
};

class CGlSurfaceFactory final : public ISurfaceFactory {
public:
    // The context is asked for when a surface is made: surfaces made before the renderer
    // started are plain memory that the renderer uploads like any foreign surface.
    using ContextSource = std::function<std::shared_ptr<CGlContext>()>;
    explicit CGlSurfaceFactory(ContextSource source) : m_source(std::move(source)) {}
    std::shared_ptr<ISurface> createSurface() override;

private:
    ContextSource m_source;
};

}  // namespace velmora
