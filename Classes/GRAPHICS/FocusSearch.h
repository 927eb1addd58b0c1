// Where keyboard and pad focus goes: reading order and the nearest item in a direction.
#pragma once

#include <cstddef>
#include <vector>

namespace velmora {

// An item's rectangle on screen (right and bottom exclusive); any one space serves, as long as
// every item is in it and it is scaled alike on both axes.
struct FocusRect {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float CentreX() const { return (left + right) * 0.5f; }
    float CentreY() const { return (top + bottom) * 0.5f; }
};

enum class FocusDirection { kUp, kDown, kLeft, kRight };

// The items' indices in reading order: rows from the top, each from the left. Items whose
// vertical centres lie within half the lower one's height of each other share a row, so a row
// of buttons of slightly different heights reads left to right. Ties keep the given order.
std::vector<size_t> ReadingOrder(const std::vector<FocusRect>& items);

// The nearest item from `from` in `direction`, or -1 when there is none (the screen's edge:
// the focus stays). An item counts when its near edge and its centre lie beyond the centre of
// `from` in the direction; among those the one with the smallest gap along the direction plus twice its
// distance across wins (so the item straight ahead beats a nearer one off to the side), then
// the one whose centre is closest across, then the earlier one.
int NearestInDirection(const std::vector<FocusRect>& items, size_t from, FocusDirection direction);

}  // namespace velmora
