// The window a renderer back end draws into, as the window system describes it.
#pragma once

#include <cstdint>

namespace velmora {

struct RenderWindow {
    uint32_t id = 0;  // the native window id
    int32_t width = 0, height = 0;  // the client area in the window system's units (the pointer's)
    // The drawable's own pixels: more than width x height on a high-density screen; 0 means the same.
    int32_t pixelWidth = 0, pixelHeight = 0;
    int32_t PixelWidth() const { return pixelWidth > 0 ? pixelWidth : width; }
    int32_t PixelHeight() const { return pixelHeight > 0 ? pixelHeight : height; }
};

}  // namespace velmora
