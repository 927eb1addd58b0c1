// Plates and lines of text for the engine's own boxes over the game.
#include "UI/OverlayDrawing.h"

#include "GRAPHICS/CSurface.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CTextRenderer.h"

#include <algorithm>

namespace velmora {

std::shared_ptr<ILayer> MakePlate(ILayerFactory* layers, int32_t width, int32_t height, uint32_t fill,
                                  uint32_t frame, int32_t frameWidth)
{
    auto surface = std::make_shared<CSurface>();
    // create() returns true on failure. Sizes below 1 are raised to 1.
    if (!layers || surface->create(std::max(1, width), std::max(1, height), ISurface::PIXEL_ARGB32))
        return nullptr;
    surface->fill(fill);
    for (int32_t y = 0; y < surface->getHeight(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(surface->getRow(y));
        // In a plate 10 high with a frame of 2, rows 0, 1, 8 and 9 are all frame; the rows between
        // take it only at their two ends.
        const bool edgeRow = y < frameWidth || y >= surface->getHeight() - frameWidth;
        for (int32_t x = 0; x < surface->getWidth(); ++x) {
            if (edgeRow || x < frameWidth || x >= surface->getWidth() - frameWidth)
                row[x] = frame;
        }
    }
    // Uploaded only after the last pixel is written, so the layer shows the finished plate.
    surface->upload();
    std::shared_ptr<ILayer> layer = layers->createLayer();
    layer->setSurface(surface);
    return layer;
}

int32_t LayOutText(CTextRenderer& renderer, const std::string& text, const OverlayText& style)
{
    // Sets the properties afresh, since the renderer may still carry those of an earlier text.
    CTextRenderer::CProperty& p = renderer.getProperty();
    p.left = p.top = 0;
    p.width = std::max(1, style.width);
    // Far taller than any box, so that height does not limit the layout; LaidOutHeight() measures
    // what was really used.
    p.height = 1 << 20;
    p.face = p.rubyface = style.face;
    // The property is 8 bits wide: without the clamp a size of 300 would wrap round to 44.
    p.size = static_cast<uint8_t>(std::clamp(style.size, 1, 255));
    p.rubysize = 0;
    p.spacetop = p.spacebottom = 0;
    p.spacemiddle = style.lineGap;
    p.color = style.colour;
    p.style = 0;
    p.align = CTextRenderer::ALIGN_LEFT;
    p.vertical = false;
    renderer.clearPage();
    size_t start = 0;
    // start may equal the size, after a trailing break or with empty text; that pass adds nothing
    // and leaves the loop. "a\n\nb" adds a, breaks twice and adds b, which keeps the empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            renderer.addText(text.substr(start, end - start).c_str());
        if (end == text.size())
            break;
        renderer.newLine();
        start = end + 1;
    }
    renderer.refreshLayout();
    int32_t widest = 0;
    for (const auto& line : renderer.getLines())
        widest = std::max(widest, line->lineWidth());
    return widest;
}

// The gap is counted after each line and the last one taken off: three lines of 18 with a gap of 4
// give 66 - 4 = 62. With no lines the result would be -gap, so it is held at 0.
int32_t LaidOutHeight(const CTextRenderer& renderer)
{
    const int32_t gap = renderer.getProperty().spacemiddle;
    int32_t height = 0;
    for (const auto& line : renderer.getLines())
        height += line->lineHeight() + gap;
    return std::max(0, height - gap);
}

int COverlayPointer::Poll(IInput& input, const std::vector<CRect>& items, size_t& focus)
{
    int32_t x = 0, y = 0;
    input.GetGameMouseXY(x, y);
    int under = -1;
    // Stops at the first item hit, so where items overlap the earlier one wins.
    for (size_t i = 0; i < items.size() && under < 0; ++i) {
        const CRect& item = items[i];
        if (x >= item.getLeft() && x < item.getLeft() + item.getWidth() && y >= item.getTop() &&
            y < item.getTop() + item.getHeight())
            under = static_cast<int>(i);
    }
    // The first poll after Reset() only records the place, as there is nothing to compare it with.
    // Off the items the focus stays where it was.
    if (m_known && (x != m_x || y != m_y) && under >= 0)
        focus = static_cast<size_t>(under);
    m_known = true;
    m_x = x;
    m_y = y;
    int clicked = -1;
    // The press is handled before the release, so both arriving in one frame still click.
    // Releasing on another item, or after Reset(), clicks nothing.
    if (input.isDownEdge(vk::kLButton))
        m_pressed = under;
    if (input.isUpEdge(vk::kLButton)) {
        if (m_pressed >= 0 && m_pressed == under)
            clicked = under;
        m_pressed = -1;
    }
    return clicked;
}

}  // namespace velmora
