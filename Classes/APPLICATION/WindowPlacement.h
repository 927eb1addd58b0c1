// The window's size, position and full-screen choice, kept between runs as player settings.
#pragma once

#include <cstdint>

namespace velmora {

class CKelVariables;

// The windowed placement (client area) and whether the window was full screen. The names are
// s.pref.window.x, .y, .width, .height and s.pref.fullscreen, so a game's own settings screen
// can read and set them as any s. variable.
struct WindowPlacement {
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    bool fullScreen = false;
};

void RememberWindowPlacement(CKelVariables& variables, const WindowPlacement& placement);
// The placement an earlier run left. Returns true when none was kept (or the size is unusable).
bool RecallWindowPlacement(const CKelVariables& variables, WindowPlacement& placement);

}  // namespace velmora
