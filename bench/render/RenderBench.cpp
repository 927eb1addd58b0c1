// The software back end's frame: 16 full-screen alpha-blended layers at 1280 x 720, and memcpy
// of the same bytes for the bandwidth it is measured against; the blend kernel of each mode.
#include "GRAPHICS/BlendKernels.h"
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IDisplayObject.h"
#include "GRAPHICS/SDL/CSdlRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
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

// The software renderer with its 16 layers, each on an image of its own.
struct ComposeScene {
    ComposeScene() : renderer(std::make_shared<CSdlRenderer>())
    {
        renderer->resize(kWidth, kHeight);
        CSoftwareLayerFactory factory(renderer);
        for (int i = 0; i < kLayers; ++i) {
            layers.push_back(factory.createLayer());
            layers.back()->setSurface(OverlayImage(i));
        }
    }
    void frame()
    {
        const CMatrix2D identity;
        renderer->RenderStart();
        renderer->Clear();
        for (const auto& layer : layers)
            layer->draw(identity, 255.0f);
        renderer->RenderEnd();
        benchmark::DoNotOptimize(renderer->getBackBuffer()->getRow(0));
    }
    std::shared_ptr<CSdlRenderer> renderer;
    std::vector<std::shared_ptr<ILayer>> layers;
};

// The same bytes moved with memcpy, one layer at a time into one target.
struct CopyScene {
    CopyScene()
    {
        for (int i = 0; i < kLayers; ++i)
            images.push_back(OverlayImage(i));
        target.create(kWidth, kHeight, ISurface::PIXEL_ARGB32);
    }
    void frame()
    {
        const size_t bytes = size_t(kWidth) * kHeight * 4;
        for (const auto& image : images)
            std::memcpy(target.getRow(0), image->getRow(0), bytes);
        benchmark::DoNotOptimize(target.getRow(0));
    }
    std::vector<std::shared_ptr<CSurface>> images;
    CSurface target;
};

void CountPixels(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixelsPerFrame);
    state.SetBytesProcessed(state.iterations() * kPixelsPerFrame * 4);
}

void BM_Compose16AlphaLayers(benchmark::State& state)
{
    ComposeScene scene;
    for (auto _ : state)
        scene.frame();
    CountPixels(state);
}
BENCHMARK(BM_Compose16AlphaLayers)->Unit(benchmark::kMillisecond);

void BM_MemcpySameBytes(benchmark::State& state)
{
    CopyScene scene;
    for (auto _ : state)
        scene.frame();
    CountPixels(state);
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A composed frame and a copied one in turn, each on this thread's CPU clock, so that both see
// the same load on a shared machine. share_of_memcpy is composition's pixel rate over memcpy's
// (the target is 0.5 or more); compose_ms and memcpy_ms are the mean frame times.
void BM_ComposeShareOfMemcpy(benchmark::State& state)
{
    ComposeScene compose;
    CopyScene copy;
    double composeSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        compose.frame();
        const double middle = ThreadSeconds();
        copy.frame();
        composeSeconds += middle - start;
        copySeconds += ThreadSeconds() - middle;
    }
    const double frames = double(state.iterations());
    state.counters["share_of_memcpy"] = composeSeconds > 0 ? copySeconds / composeSeconds : 0.0;
    state.counters["compose_ms"] = composeSeconds * 1e3 / frames;
    state.counters["memcpy_ms"] = copySeconds * 1e3 / frames;
}
BENCHMARK(BM_ComposeShareOfMemcpy)->Unit(benchmark::kMillisecond);

// One row of the frame blended over and over, staying in the cache: each layer mode's kernel
// with and without source alpha, at full and partial opacity, in pixels per second.
void BM_BlendRow(benchmark::State& state)
{
    const auto mode = static_cast<int32_t>(state.range(0));
    const bool hasAlpha = state.range(1) != 0;
    const auto alpha = static_cast<int32_t>(state.range(2));
    const std::shared_ptr<CSurface> image = OverlayImage(0);
    std::vector<uint8_t> row(image->getRow(1), image->getRow(1) + kWidth * 4);
    for (auto _ : state) {
        BlendRow(mode, row.data(), image->getRow(0), kWidth, hasAlpha, alpha, 0x808080);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_BlendRow)
    ->ArgNames({"mode", "alpha_source", "opacity"})
    ->ArgsProduct({{LAYERMODE_NORMAL, LAYERMODE_ADD, LAYERMODE_MULTIPLY, LAYERMODE_SCREEN, LAYERMODE_COLORKEY},
                   {1, 0},
                   {255, 128}});

}  // namespace
}  // namespace velmora
