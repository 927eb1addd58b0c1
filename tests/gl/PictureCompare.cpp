// Comparing the OpenGL back end's pictures with the software back end's.
#include "gl/PictureCompare.h"

#include "FILE/CFile.h"
#include "GRAPHICS/Geometry.h"
#include "GRAPHICS/PNG/CPng.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace velmora {

bool LoadPng(const std::string& path, CSurface& surface)
{
    // Open and load both return true on failure, hence the negations; a file that did not open
    // never reaches the decoder.
    CFile file;
    CPng png;
    return !file.Open(path) && !png.load(&surface, file);
}

::testing::AssertionResult SamePicture(ISurface& gl, ISurface& sw, int tolerance, double edgeShare)
{
    if (gl.getWidth() != sw.getWidth() || gl.getHeight() != sw.getHeight())
        return ::testing::AssertionFailure() << "sizes differ";
    const auto at = [&sw](int32_t x, int32_t y, int c) { return int(sw.getRow(y)[x * 4 + c]); };
    const auto atGl = [&gl](int32_t x, int32_t y, int c) { return int(gl.getRow(y)[x * 4 + c]); };
    int edges = 0;
    for (int32_t y = 0; y < sw.getHeight(); ++y) {
        for (int32_t x = 0; x < sw.getWidth(); ++x) {
            // The loops stop at channel 2, so a difference in the fourth byte, alpha, goes
            // unnoticed.
            int worst = 0;
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(gl.getRow(y)[x * 4 + c]) - at(x, y, c)));
            if (worst <= tolerance)
                continue;
            // The search covers up to 5 x 5 pixels, cut off at the borders, and tries both
            // pictures, since an edge may show in just one of them.
            bool edge = false;
            for (int32_t ny = std::max(y - 2, 0); ny <= std::min(y + 2, sw.getHeight() - 1) && !edge; ++ny)
                for (int32_t nx = std::max(x - 2, 0); nx <= std::min(x + 2, sw.getWidth() - 1) && !edge; ++nx)
                    for (int c = 0; c < 3; ++c)
                        edge = edge || std::abs(at(nx, ny, c) - at(x, y, c)) > tolerance ||
                               std::abs(atGl(nx, ny, c) - atGl(x, y, c)) > tolerance;
            // The count goes up only for edge pixels, because a pixel off any edge fails at once.
            // With edgeShare 0.0 the first edge pixel fails too (1 > 0); with 0.01 on 100 x 100
            // pixels, 100 pass and the 101st fails.
            if (!edge || ++edges > edgeShare * sw.getWidth() * sw.getHeight())
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") differs by " << worst << (edge ? " (too many edges)" : "")
                       << ": gl " << std::hex << gl.getPixel(CPoint(x, y)) << ", software " << sw.getPixel(CPoint(x, y));
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora
