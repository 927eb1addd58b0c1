// Message boxes on SDL2; headless runs and machines without a display print to stderr.
#include "APPLICATION/MessageBox.h"

#include "CONFIG/CDynamicVariables.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora {

namespace {

// Puts a message before the user in SDL's simple message box, and falls back to stderr when the
// settings or environment point to no screen or when SDL fails to open the box.
bool HasDisplay()
{
    if (CDynamicVariables::Instance().GetMap("ApplicationArguments").count("headless"))
        return false;
    // Checked before the display variables, so a run on the offscreen driver prints even inside a
    // desktop session where DISPLAY is set.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) {
        std::string name = driver;
        if (name == "offscreen" || name == "dummy")
            return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as unset.
    return (x11 && *x11) || (wayland && *wayland);
}

void PrintMessage(const std::string& caption, const std::string& text)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon)
{
    if (!HasDisplay()) {
        PrintMessage(caption, text);
        return;
    }
    Uint32 flags = icon == MessageBoxIcon::kError     ? SDL_MESSAGEBOX_ERROR
                   : icon == MessageBoxIcon::kWarning ? SDL_MESSAGEBOX_WARNING
                                                      : SDL_MESSAGEBOX_INFORMATION;
    // SDL allows this call before SDL_Init, and the null parent ties the box to no window.
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) != 0)
        PrintMessage(caption, text);
}

}  // namespace velmora
