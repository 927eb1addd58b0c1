// Reading order and the nearest item in a direction, on layouts where the obvious answer is easy
// to get wrong: a row of uneven heights, an item straight ahead behind a nearer one aside.
#include "GRAPHICS/FocusSearch.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

FocusRect Box(float left, float top, float width, float height) { return {left, top, left + width, top + height}; }

TEST(FocusSearch, ReadingOrderReadsRowsOfUnevenHeightsLeftToRight)
{
    // One row: a tall button at the right starts higher than the short ones at the left; the
    // second row lies lower than half a short button.
    const std::vector<FocusRect> items = {Box(300, 90, 80, 60), Box(10, 100, 80, 40), Box(150, 104, 80, 40),
                                          Box(150, 200, 80, 40), Box(10, 201, 80, 40)};
    EXPECT_EQ(ReadingOrder(items), (std::vector<size_t>{1, 2, 0, 4, 3}));
    EXPECT_TRUE(ReadingOrder({}).empty());
}

TEST(FocusSearch, TheItemAheadBeatsANearerOneAsideAndEdgesStay)
{
    // 0 in the middle; 1 a little down and far right; 2 further down, straight below; 3 above.
    const std::vector<FocusRect> items = {Box(100, 100, 40, 40), Box(300, 150, 40, 40), Box(100, 260, 40, 40),
                                          Box(110, 10, 40, 40)};
    struct Case {
        size_t from;
        FocusDirection direction;
        int expected;
    } cases[] = {
        {0, FocusDirection::kDown, 2},  {0, FocusDirection::kUp, 3},   {0, FocusDirection::kRight, 1},
        {0, FocusDirection::kLeft, -1}, {2, FocusDirection::kDown, -1}, {2, FocusDirection::kUp, 0},
        {1, FocusDirection::kLeft, 0},  {3, FocusDirection::kUp, -1},  {9, FocusDirection::kUp, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestInDirection(items, c.from, c.direction), c.expected)
            << "from " << c.from << " direction " << static_cast<int>(c.direction);
}

}  // namespace
}  // namespace velmora
