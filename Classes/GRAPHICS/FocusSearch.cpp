// Where keyboard and pad focus goes: reading order and the nearest item in a direction.
#include "GRAPHICS/FocusSearch.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora {

std::vector<size_t> ReadingOrder(const std::vector<FocusRect>& items)
{
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Rows first: sorted by centre, then each item joins the row of the one before it when the
    // two centres are close enough.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return items[a].CentreY() < items[b].CentreY(); });
    std::vector<size_t> row(items.size());
    size_t current = 0;
    for (size_t i = 1; i < order.size(); ++i) {
        const FocusRect& previous = items[order[i - 1]];
        const FocusRect& item = items[order[i]];
        const float lower = std::min(previous.bottom - previous.top, item.bottom - item.top);
        if (item.CentreY() - previous.CentreY() > lower * 0.5f)
            ++current;
        row[order[i]] = current;
    }
    if (!order.empty())
        row[order[0]] = 0;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (row[a] != row[b])
            return row[a] < row[b];
        return items[a].left < items[b].left;
    });
    return order;
}

namespace {

// How far apart two ranges are (0 when they overlap).
float Gap(float firstLow, float firstHigh, float secondLow, float secondHigh)
{
    return std::max(0.0f, std::max(secondLow - firstHigh, firstLow - secondHigh));
}

}  // namespace

int NearestInDirection(const std::vector<FocusRect>& items, size_t from, FocusDirection direction)
{
    if (from >= items.size())
        return -1;
    const FocusRect& origin = items[from];
    const bool vertical = direction == FocusDirection::kUp || direction == FocusDirection::kDown;
    const float sign = direction == FocusDirection::kDown || direction == FocusDirection::kRight ? 1.0f : -1.0f;
    int best = -1;
    float bestScore = 0.0f, bestAcross = 0.0f;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i == from)
            continue;
        const FocusRect& item = items[i];
        // The item's near edge lies past the centre of `from`: an item mostly above does not
        // count as to the right because it reaches a little further right.
        const float nearEdge = vertical ? (sign > 0 ? item.top : item.bottom) : (sign > 0 ? item.left : item.right);
        const float centre = vertical ? origin.CentreY() : origin.CentreX();
        const float ahead = vertical ? item.CentreY() - origin.CentreY() : item.CentreX() - origin.CentreX();
        if ((nearEdge - centre) * sign < 0.0f || ahead * sign <= 0.0f)
            continue;
        const float along = vertical ? Gap(origin.top, origin.bottom, item.top, item.bottom)
                                     : Gap(origin.left, origin.right, item.left, item.right);
        const float across = vertical ? Gap(origin.left, origin.right, item.left, item.right)
                                      : Gap(origin.top, origin.bottom, item.top, item.bottom);
        const float score = along + 2.0f * across;
        const float centres = vertical ? std::fabs(item.CentreX() - origin.CentreX())
                                       : std::fabs(item.CentreY() - origin.CentreY());
        if (best < 0 || score < bestScore || (score == bestScore && centres < bestAcross)) {
            best = static_cast<int>(i);
            bestScore = score;
            bestAcross = centres;
        }
    }
    return best;
}

}  // namespace velmora
