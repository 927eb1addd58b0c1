// The software back end's frame: 16 full-screen alpha-blended layers at 1280 x 720, and memcpy
// of the same bytes for the bandwidth it is measured against.
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/SDL/CSdlRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace velmora {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720, kLayers = 16;
constexpr int64_t kPixelsPerFrame = int64_t(kWidth) * kHeight * kLayers;

// A format-2 image whose alpha varies over the whole range, as a soft overlay would.
std::shared_ptr<CSurface> OverlayImage(int seed)
{
    auto image = std::make_shared<CSurface>();
    image->create(kWidth, kHeight, ISurface::PIXEL_ARGB32);
    for (int32_t y = 0; y < kHeight; ++y) {
        uint8_t* p = image->getRow(y);
        for (int32_t x = 0; x < kWidth; ++x, p += 4) {
            p[0] = uint8_t(x + seed), p[1] = uint8_t(y * 3 + seed), p[2] = uint8_t(x ^ y);
            p[3] = uint8_t(1 + (x + y + seed * 16) % 255);  // never 0: every pixel blends
        }
    }
    return image;
}

void BM_Compose16AlphaLayers(benchmark::State& state)
{
    auto renderer = std::make_shared<CSdlRenderer>();
    renderer->resize(kWidth, kHeight);
    CSoftwareLayerFactory factory(renderer);
    std::vector<std::shared_ptr<ILayer>> layers;
    for (int i = 0; i < kLayers; ++i) {
        layers.push_back(factory.createLayer());
        layers.back()->setSurface(OverlayImage(i));
    }
    const CMatrix2D identity;
    for (auto _ : state) {
        renderer->RenderStart();
        renderer->Clear();
        for (const auto& layer : layers)
            layer->draw(identity, 255.0f);
        renderer->RenderEnd();
        benchmark::DoNotOptimize(renderer->getBackBuffer()->getRow(0));
    }
    state.SetItemsProcessed(state.iterations() * kPixelsPerFrame);
    state.SetBytesProcessed(state.iterations() * kPixelsPerFrame * 4);
}
BENCHMARK(BM_Compose16AlphaLayers)->Unit(benchmark::kMillisecond);

// The same bytes moved with memcpy, one layer at a time into the back buffer.
void BM_MemcpySameBytes(benchmark::State& state)
{
    std::vector<std::shared_ptr<CSurface>> images;
    for (int i = 0; i < kLayers; ++i)
        images.push_back(OverlayImage(i));
    CSurface target;
    target.create(kWidth, kHeight, ISurface::PIXEL_ARGB32);
    const size_t bytes = size_t(kWidth) * kHeight * 4;
    for (auto _ : state) {
        for (const auto& image : images)
            std::memcpy(target.getRow(0), image->getRow(0), bytes);
        benchmark::DoNotOptimize(target.getRow(0));
    }
    state.SetItemsProcessed(state.iterations() * kPixelsPerFrame);
    state.SetBytesProcessed(state.iterations() * kPixelsPerFrame * 4);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
