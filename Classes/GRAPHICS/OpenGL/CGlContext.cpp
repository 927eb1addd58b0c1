// The OpenGL 3.3 core context of the hardware back end, shared by its renderer and surfaces.
#include "GRAPHICS/OpenGL/CGlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

namespace velmora {

// Turns an SDL window id into a current OpenGL context, checked to be at least 3.3. Each failure
// returns null, with the failing step in `name` and the reason in `description`. The window is
// only borrowed, while the context is deleted with the object.
std::shared_ptr<CGlContext> CGlContext::Create(uint32_t windowId, std::string& name, std::string& description)
{
    SDL_Window* window = SDL_GetWindowFromID(windowId);
    if (!window) {
        name = "SDL_GetWindowFromID";
        description = "no SDL window behind the game window";
        return nullptr;
    }
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
        name = "SDL_WINDOW_OPENGL";
        description = "the game window cannot take an OpenGL context";
        return nullptr;
    }
    // SDL reads these attributes when it creates the context, so they must be set before that
    // call.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        name = "SDL_GL_CreateContext";
        description = SDL_GetError();
        return nullptr;
    }
    // From here `result` owns the context, so the failure returns below delete it through the
    // destructor.
    std::shared_ptr<CGlContext> result(new CGlContext(window, context));
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        name = "SDL_GL_MakeCurrent";
        description = SDL_GetError();
        return nullptr;
    }
    // A driver may hand out a newer or older context than asked for; 3.3 is the floor.
    const int version = epoxy_gl_version();
    // epoxy gives major * 10 + minor: 3.3 is 33 and passes, 3.2 is 32 and fails. It asks the
    // current context, hence after SDL_GL_MakeCurrent. The second test turns away OpenGL ES.
    if (version < 33 || epoxy_is_desktop_gl() == 0) {
        name = "epoxy_gl_version";
        const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        description = std::string("OpenGL 3.3 core needed, the driver gives ") + (text ? text : "none");
        return nullptr;
    }
    const char* versionText = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const char* rendererText = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which a std::string must not be assigned from.
    result->m_version = versionText ? versionText : "";
    result->m_renderer = rendererText ? rendererText : "";
    // The engine paces its own frames; a swap also waits for the display's refresh.
    SDL_GL_SetSwapInterval(1);
    return result;
}

CGlContext::~CGlContext()
{
    // Unbinds only its own context, so another one current on this thread stays current.
    if (IsCurrent())
        SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
}

bool CGlContext::IsCurrent() const { return SDL_GL_GetCurrentContext() == static_cast<SDL_GLContext>(m_context); }

void CGlContext::GetDrawableSize(int32_t& width, int32_t& height) const
{
    int w = 0, h = 0;
    // Size in pixels, which on a high-DPI display can exceed the window's size in screen
    // coordinates.
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    width = w;
    height = h;
}

void CGlContext::Swap() { SDL_GL_SwapWindow(m_window); }

}  // namespace velmora
