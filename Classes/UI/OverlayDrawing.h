// What the engine's own boxes over the game (the dialog box, captions, the accessibility menu)
// are drawn with, plain plates and lines of text in the engine's face, and how the pointer
// works on their items.
#pragma once

#include "GRAPHICS/Geometry.h"
#include "GRAPHICS/ILayer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CTextRenderer;
class IInput;

// "ＭＳ ゴシック" in UTF-8: fontconfig finds the installed Japanese gothic face for it.
constexpr const char* kOverlayFaceUtf8 =
    "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

// A width x height layer of `fill` (ARGB) inside a `frameWidth`-pixel frame of `frame`; null
// without a factory or memory.
std::shared_ptr<ILayer> MakePlate(ILayerFactory* layers, int32_t width, int32_t height, uint32_t fill,
                                  uint32_t frame, int32_t frameWidth);

struct OverlayText {
    std::string face = kOverlayFaceUtf8;  // in the renderer's encoding
    int32_t size = 18;
    uint32_t colour = 0xFFFFFF;  // RGB
    int32_t width = 1;           // where lines wrap
    int32_t lineGap = 0;         // between the lines
};

// Replaces what `renderer` shows with `text` at its origin: each line break of the text starts
// a line, long lines wrap at `style.width`. Returns the widest line's width.
int32_t LayOutText(CTextRenderer& renderer, const std::string& text, const OverlayText& style);
// The height of the lines laid out, gaps between them included.
int32_t LaidOutHeight(const CTextRenderer& renderer);

// The pointer over a box's items (buttons, rows; game pixels). A pointer that moves onto an item
// focuses it; one resting where an item came up (it pressed what opened the box) leaves the
// keys' focus alone. A press and a release on the same item click it.
class COverlayPointer {
public:
    // A box just opened: the pointer's place is not known yet.
    void Reset()
    {
        m_known = false;
        m_pressed = -1;
    }
    // One frame of the pointer; may move `focus`. Returns the item clicked, or -1.
    int Poll(IInput& input, const std::vector<CRect>& items, size_t& focus);

private:
    bool m_known = false;
    int32_t m_x = 0, m_y = 0;
    int m_pressed = -1;  // the item a press began on
};

}  // namespace velmora
