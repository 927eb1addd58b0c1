// The software back end: layers compose into a memory surface that SDL shows in the window.
#include "GRAPHICS/SDL/CSdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace velmora {

CSdlRenderer::CSdlRenderer() : m_backBuffer(std::make_shared<CComposingSurface>())
{
    m_backBuffer->create(0, 0, ISurface::PIXEL_ARGB32);
    m_target = m_backBuffer;
}

CSdlRenderer::~CSdlRenderer() = default;

bool CSdlRenderer::Init(const RenderWindow& window)
{
    m_window = SDL_GetWindowFromID(window.id);
    resize(window.width, window.height);
    return false;
}

void CSdlRenderer::resize(int32_t width, int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_backBuffer->getWidth() && height == m_backBuffer->getHeight())
        return;
    // A failed allocation leaves an empty back buffer: frames then draw nothing.
    if (m_backBuffer->create(width, height, ISurface::PIXEL_ARGB32) == false)
        m_backBuffer->clear();
}

void CSdlRenderer::RenderEnd()
{
    m_backBuffer->compose();  // shown or not, the frame's images are let go
    if (!m_window)
        return;
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface)
        return;
    // The window surface may still have the old size for a frame after a resize.
    const int32_t width = std::min(surface->w, m_backBuffer->getWidth());
    const int32_t height = std::min(surface->h, m_backBuffer->getHeight());
    if (width <= 0 || height <= 0)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels);
    const uint32_t format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        // B, G, R, A bytes are these formats' little-endian words.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * surface->pitch, m_backBuffer->getRow(y),
                        static_cast<size_t>(width) * 4);
    } else {
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ARGB8888, m_backBuffer->getRow(0), m_backBuffer->getPitch(),
                          format, pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_window);
}

void CSdlRenderer::Clear() { m_backBuffer->clear(); }

void CSdlRenderer::setRenderTarget(std::shared_ptr<ISurface> surface)
{
    // The surface drawn into next may be the image of a blend still waiting in the back buffer.
    if (surface)
        m_backBuffer->compose();
    m_target = surface ? std::move(surface) : m_backBuffer;
}

void CSdlRenderer::takeScreenshot(ISurface& surface)
{
    const int32_t width = m_backBuffer->getWidth(), height = m_backBuffer->getHeight();
    if (surface.create(width, height, ISurface::PIXEL_XRGB32, 0))
        return;
    surface.lock();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface.getRow(y), m_backBuffer->getRow(y), static_cast<size_t>(width) * 4);
    surface.unlock();
}

}  // namespace velmora
