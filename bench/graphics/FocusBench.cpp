// The focus search a key press makes over 200 focusable items (target: at most 50 µs a press):
// the nearest item in a direction, and the reading order Tab walks.
#include "GRAPHICS/FocusSearch.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace velmora;

namespace {

// A 20 x 10 grid of 48 x 32 buttons with uneven gaps, like a large save/load or gallery screen.
std::vector<FocusRect> Items()
{
    std::vector<FocusRect> items;
    for (int i = 0; i < 200; ++i) {
        const float left = static_cast<float>((i % 20) * 60 + (i * 7) % 5);
        const float top = static_cast<float>((i / 20) * 44 + (i * 3) % 4);
        items.push_back(FocusRect{left, top, left + 48.0f, top + 32.0f});
    }
    return items;
}

void BM_NearestInDirection(benchmark::State& state)
{
    const std::vector<FocusRect> items = Items();
    const FocusDirection directions[] = {FocusDirection::kDown, FocusDirection::kRight, FocusDirection::kUp,
                                         FocusDirection::kLeft};
    size_t from = 95, turn = 0;
    for (auto _ : state) {
        const int next = NearestInDirection(items, from, directions[turn++ % 4]);
        benchmark::DoNotOptimize(next);
        if (next >= 0)
            from = static_cast<size_t>(next);
    }
}
BENCHMARK(BM_NearestInDirection);

void BM_ReadingOrder(benchmark::State& state)
{
    const std::vector<FocusRect> items = Items();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadingOrder(items));
}
BENCHMARK(BM_ReadingOrder);

}  // namespace

BENCHMARK_MAIN();
