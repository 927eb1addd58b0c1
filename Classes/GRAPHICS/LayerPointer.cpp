// The pointer as the update pass's hit tests see it.
#include "GRAPHICS/LayerPointer.h"

#include "GRAPHICS/CMatrix2D.h"

#include <algorithm>

namespace velmora {

namespace {

// The scene's update pass runs on the main thread only and never nests another scene's.
const LayerPointer* g_current = nullptr;

}  // namespace

const LayerPointer* LayerPointer::Current() { return g_current; }

CLayerPointerScope::CLayerPointerScope(const LayerPointer& pointer) : m_previous(g_current) { g_current = &pointer; }

CLayerPointerScope::~CLayerPointerScope() { g_current = m_previous; }

void LayerPointer::Offer(uint64_t id, const FocusRect& rect, bool ownHighlight, bool stepper,
                         const std::string& text, const std::string& value) const
{
    if (!focusables)
        return;
    // A group's layers come one after another; looking back a little finds the group.
    const size_t look = std::min<size_t>(focusables->size(), 8);
    for (size_t i = focusables->size(); i > focusables->size() - look; --i) {
        Focusable& known = (*focusables)[i - 1];
        if (known.id != id)
            continue;
        known.rect.left = std::min(known.rect.left, rect.left);
        known.rect.top = std::min(known.rect.top, rect.top);
        known.rect.right = std::max(known.rect.right, rect.right);
        known.rect.bottom = std::max(known.rect.bottom, rect.bottom);
        known.ownHighlight = known.ownHighlight || ownHighlight;
        if (known.text.empty())
            known.text = text;
        return;
    }
    focusables->push_back(Focusable{id, rect, ownHighlight, stepper, text, value});
}

FocusRect WorldBounds(const CMatrix2D& world, float width, float height)
{
    FocusRect rect;
    const float corners[4][2] = {{0.0f, 0.0f}, {width, 0.0f}, {0.0f, height}, {width, height}};
    for (int i = 0; i < 4; ++i) {
        float x = 0.0f, y = 0.0f;
        world.transformPoint(corners[i][0], corners[i][1], x, y);
        if (i == 0) {
            rect = FocusRect{x, y, x, y};
            continue;
        }
        rect.left = std::min(rect.left, x);
        rect.top = std::min(rect.top, y);
        rect.right = std::max(rect.right, x);
        rect.bottom = std::max(rect.bottom, y);
    }
    return rect;
}

}  // namespace velmora
