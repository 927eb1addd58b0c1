// The OpenGL back end's frame: 100 sprite layers (moving, some rotated, every layer mode) at
// 1280 x 720; the engine thread's CPU time per frame, with and without waiting for the GPU.
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/OpenGL/CGlLayer.h"
#include "GRAPHICS/OpenGL/CGlRenderer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace velmora {
namespace {

// Times the engine thread drawing 100 sprite layers per frame through the OpenGL renderer, into a
// hidden window. RunFrames does the setup once, outside the timed loop: window system, window,
// renderer, then the layer factory, eight shared images and the layers. Each iteration then moves
// and draws all the layers between RenderStart and RenderEnd. Both benchmarks go through it and
// differ only in whether a frame ends with Finish.
constexpr int32_t kWidth = 1280, kHeight = 720, kLayers = 100;

// The byte casts wrap, so alpha climbs to 254 and starts again from 0: at x = 100, y = 50 it is
// 300, stored as 44. The seed shifts only the first channel.
std::shared_ptr<CSurface> SpriteImage(int seed)
{
    auto image = std::make_shared<CSurface>();
    image->create(128, 96, ISurface::PIXEL_ARGB32);
    for (int32_t y = 0; y < 96; ++y) {
        uint8_t* p = image->getRow(y);
        for (int32_t x = 0; x < 128; ++x, p += 4)
            p[0] = uint8_t(x + seed), p[1] = uint8_t(y * 2), p[2] = uint8_t(x ^ y), p[3] = uint8_t((x + y) * 2);
    }
    return image;
}

void RunFrames(benchmark::State& state, bool finish)
{
    // The last argument 0 keeps a driver already set in the environment; the call has to precede
    // Create, which starts the video system.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    auto system = CSdlWindowSystem::Create(true, error);
    if (!system) {
        state.SkipWithError(("no video: " + error).c_str());
        return;
    }
    NativeWindowParams params;
    params.width = kWidth;
    params.height = kHeight;
    params.showCommand = show::kHide;
    auto window = system->CreateNativeWindow(params);
    auto renderer = std::make_shared<CGlRenderer>();
    // Init returns true on failure. The window is tested first, so a null one is never described.
    if (!window || renderer->Init(window->DescribeForRenderer())) {
        state.SkipWithError(("OpenGL did not start: " + renderer->getLastError()).c_str());
        return;
    }
    CGlLayerFactory factory(renderer);
    std::vector<std::shared_ptr<ISurface>> images;
    for (int i = 0; i < 8; ++i)
        images.push_back(SpriteImage(i * 31));
    std::vector<std::shared_ptr<ILayer>> layers;
    for (int i = 0; i < kLayers; ++i) {
        layers.push_back(factory.createLayer());
        ILayer& layer = *layers.back();
        layer.setSurface(images[static_cast<size_t>(i % 8)]);
        // Layers 3, 8, 13 and so on take LAYERMODE_SCREEN; the others pass their remainder 0, 1, 2
        // or 4 as the mode, twenty layers to each remainder.
        layer.setLayerMode(i % 5 == 3 ? LAYERMODE_SCREEN : i % 5);
        layer.setAlpha(i % 3 == 0 ? 255 : 160);
        if (i % 4 == 0)
            layer.setRotate(i * 7);
    }
    int64_t frame = 0;
    for (auto _ : state) {
        renderer->RenderStart();
        renderer->Clear();
        for (int i = 0; i < kLayers; ++i) {
            // The remainder keeps left within 0 to 1151, so an unrotated sprite 128 wide stays
            // inside the 1280 of the window. Layer 12 starts at 1164 % 1152 = 12 and moves one
            // pixel a frame; top moves one pixel every two frames.
            layers[static_cast<size_t>(i)]->setLeft(static_cast<int32_t>((i * 97 + frame) % (kWidth - 128)));
            layers[static_cast<size_t>(i)]->setTop(static_cast<int32_t>((i * 53 + frame / 2) % (kHeight - 96)));
            layers[static_cast<size_t>(i)]->draw(CMatrix2D(), 255.0f);
        }
        renderer->RenderEnd();
        if (finish)
            renderer->Finish();
        ++frame;
    }
    state.counters["layers"] = kLayers;
    renderer.reset();
    layers.clear();
}

// Submission only: what the frame costs the engine's thread while the GPU works on its own.
void BM_GlFrame100Layers(benchmark::State& state) { RunFrames(state, false); }
// Submission and completion (llvmpipe rasterises on its own threads).
void BM_GlFrame100LayersFinished(benchmark::State& state) { RunFrames(state, true); }

BENCHMARK(BM_GlFrame100Layers)->Unit(benchmark::kMicrosecond);
// Without UseRealTime the iteration count follows this thread's CPU time, so time spent asleep in
// Finish shows only in the wall-clock column.
BENCHMARK(BM_GlFrame100LayersFinished)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
