// The window a renderer back end draws into, as the window system describes it.
#pragma once

#include <cstdint>

namespace velmora {

struct RenderWindow {
    uint32_t id = 0;  // the native window id
    int32_t width = 0, height = 0;  // the client area in pixels
};

}  // namespace velmora
