// The OpenGL 3.3 core context of the hardware back end, shared by its renderer and surfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

namespace velmora {

// One context on the game window, current on the engine's thread for its whole life. Textures
// and framebuffers of the back end's surfaces belong to it; they hold the context so that it
// outlives every object they delete.
class CGlContext final {
public:
    // Null on failure, with `name` (what failed) and `description` (why) filled in: no SDL
    // window of that id, a window without OpenGL, no context, or a version below 3.3.
    static std::shared_ptr<CGlContext> Create(uint32_t windowId, std::string& name, std::string& description);
    ~CGlContext();
    CGlContext(const CGlContext&) = delete;
    CGlContext& operator=(const CGlContext&) = delete;

    // False once the window went away (SDL releases its context then): GL objects are
    // abandoned instead of deleted.
    bool IsCurrent() const;
    SDL_Window* GetWindow() const { return m_window; }
    // The driver's own words: "4.5 (Core Profile) Mesa 22.3.6" and "llvmpipe (LLVM 15.0.6, 256 bits)".
    const std::string& GetVersion() const { return m_version; }
    const std::string& GetRenderer() const { return m_renderer; }
    // The window's drawable size in pixels (the back buffer is blitted onto it).
    void GetDrawableSize(int32_t& width, int32_t& height) const;
    void Swap();

private:
    CGlContext(SDL_Window* window, void* context) : m_window(window), m_context(context) {}

    SDL_Window* m_window;
    void* m_context;  // SDL_GLContext
    std::string m_version, m_renderer;
};

}  // namespace velmora
