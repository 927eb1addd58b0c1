// Comparing the OpenGL back end's pictures with the software back end's.
#pragma once

#include "GRAPHICS/CSurface.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {

// Channels within `tolerance` everywhere; near an edge of either picture (a pixel within two
// in either direction differing by more than `tolerance`) any difference is allowed, on at most
// `edgeShare` of the pixels: the software back end drops the outer half source pixel of a
// scaled or rotated image and filters its border differently from the GPU.
// A shot the engine wrote; false when it cannot be read.
bool LoadPng(const std::string& path, CSurface& surface);

::testing::AssertionResult SamePicture(ISurface& gl, ISurface& sw, int tolerance, double edgeShare);

}  // namespace velmora
