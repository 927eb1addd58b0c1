// Advancing the tween registry: 10,000 live tweens per frame, as the frame loop's first step.
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace velmora {
namespace {

constexpr int kTweens = 10000;
constexpr uint32_t kFrameMs = 17;

// Tweens long enough to stay alive for the whole run, so every frame advances all of them.
std::unique_ptr<TTween<int32_t>> LongTween(TTween<int32_t>::Setter setter, int32_t ease)
{
    auto tween = std::make_unique<TTween<int32_t>>(std::move(setter), 0, 1000, 1 << 30, 0);
    tween->setEase(ease);
    return tween;
}

void RunFrames(benchmark::State& state, CTweenRegistry& registry)
{
    uint32_t now = 1000;
    for (auto _ : state) {
        registry.Advance(now);
        now += kFrameMs;
    }
    state.SetItemsProcessed(state.iterations() * kTweens);
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Plain integers: the registry's sweep and the tween arithmetic alone.
void BM_AdvanceIntegers(benchmark::State& state)
{
    CTweenRegistry registry;
    std::vector<int32_t> values(kTweens);
    for (int i = 0; i < kTweens; ++i)
        registry.Register(
            LongTween([&values, i](int32_t v) { values[i] = v; }, static_cast<int32_t>(state.range(0))));
    RunFrames(state, registry);
    benchmark::DoNotOptimize(values.data());
}
BENCHMARK(BM_AdvanceIntegers)->Arg(EASE_LINEAR)->Arg(EASE_INOUT_ELASTIC)->Unit(benchmark::kMicrosecond);

// Layer nodes whose back generation differs from the front, tweened through the setters that
// lytween uses (weakly held, both generations).
void BM_AdvanceLayerNodes(benchmark::State& state)
{
    CTweenRegistry registry;
    std::vector<CKelLayer::Ptr> nodes;
    nodes.reserve(kTweens);
    for (int i = 0; i < kTweens; ++i) {
        CKelLayer::Ptr node = CKelLayer::CreateImage(nullptr, registry, std::make_shared<CLayer>());
        node->applyAttributes({{"top", "1"}});
        const char* param = i % 2 == 0 ? "left" : "alpha";
        node->attachTween(registry.Register(
            LongTween(MakePropertySetter(node, param), static_cast<int32_t>(state.range(0)))));
        nodes.push_back(std::move(node));
    }
    RunFrames(state, registry);
}
BENCHMARK(BM_AdvanceLayerNodes)->Arg(EASE_LINEAR)->Arg(EASE_OUT_QUAD)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
