// Transitions at 1280 x 720: the rule mask of one wipe frame, and a scene frame with and
// without a running cross-fade over a static back generation, beside one full-screen blend,
// on both back ends.
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTransition.h"
#include "GRAPHICS/OpenGL/CGlRenderer.h"
#include "GRAPHICS/RendererSetup.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace velmora {
namespace {

constexpr int32_t kWidth = 1280, kHeight = 720;

// Each frame moves the threshold, so the table is rebuilt and every mask byte rewritten.
void BM_RuleMask1280x720(benchmark::State& state)
{
    CSurface rule, mask;
    rule.create(kWidth, kHeight, ISurface::PIXEL_GRAY8);
    mask.create(kWidth, kHeight, ISurface::PIXEL_GRAY8);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            rule.getRow(y)[x] = static_cast<uint8_t>((x * 255 / kWidth + y) & 255);
    int32_t pos = -32;
    for (auto _ : state) {
        FillRuleMask(rule, mask, pos, 32);
        benchmark::DoNotOptimize(mask.getRow(0));
        pos = pos >= 287 ? -32 : pos + 1;
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

std::shared_ptr<CSurface> Image(int32_t width, int32_t height, int seed, bool opaque)
{
    auto image = std::make_shared<CSurface>();
    image->create(width, height, ISurface::PIXEL_ARGB32);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = image->getRow(y);
        for (int32_t x = 0; x < width; ++x, p += 4) {
            p[0] = uint8_t(x + seed), p[1] = uint8_t(y * 3 + seed), p[2] = uint8_t(x ^ y);
            p[3] = opaque ? 255 : uint8_t((x + y) * 2);
        }
    }
    return image;
}

enum Mode { kNormal, kCrossFade, kBlendOnly, kCrossFadeFinished };

// The scene: an opaque background and eight sprites; the back generation is the front one
// with the background swapped, and stays still (no capture after the first frame).
void RunScene(benchmark::State& state, bool software, Mode mode)
{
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
    CTweenRegistry tweens;
    CFileFactory files;
    CMainScreen scene(files, tweens, 64u << 20);
    BackendChoice choice;  // by name: the OpenGL run measures OpenGL on whatever driver there is
    choice.openGl = !software;
    choice.forced = true;
    CSceneRenderer renderer(CreateGraphicRenderer(choice), kWidth, kHeight, false);
    if (!window || renderer.Init(window->DescribeForRenderer(), scene)) {
        state.SkipWithError("no renderer");
        return;
    }
    if (!software && renderer.GetRenderer().getSelectedIndex() != 0) {
        state.SkipWithError("OpenGL did not start");
        return;
    }
    auto add = [&scene](const std::string& id, std::shared_ptr<ISurface> image, int32_t left, int32_t top) {
        std::shared_ptr<ILayer> layer = scene.GetLayerFactory().createLayer();
        layer->setSurface(std::move(image));
        layer->setLeft(left);
        layer->setTop(top);
        scene.GetRoot()->set(id, CKelLayer::CreateImage(nullptr, scene.GetTweens(), layer));
    };
    add("bg", Image(kWidth, kHeight, 1, true), 0, 0);
    for (int i = 0; i < 8; ++i)
        add("sprite" + std::to_string(i), Image(256, 256, i * 17, false), 100 + i * 120, 200 + (i % 3) * 90);
    scene.Flip();
    add("bg", Image(kWidth, kHeight, 7, true), 0, 0);
    if (mode == kCrossFade || mode == kCrossFadeFinished) {
        scene.GetTransition().Begin(nullptr, 0);
        scene.GetTransition().alpha = 128;
    }
    // The blend alone: one full-screen layer at half opacity over the back buffer.
    std::shared_ptr<ILayer> overlay = scene.GetLayerFactory().createLayer();
    overlay->setSurface(Image(kWidth, kHeight, 3, true));
    overlay->setAlpha(128);
    renderer.DrawFrame(scene);  // the first frame captures
    for (auto _ : state) {
        if (mode == kBlendOnly) {
            renderer.GetRenderer().RenderStart();
            overlay->draw(scene.GetScreenMatrix(), 255.0f);
            renderer.GetRenderer().RenderEnd();
        } else {
            renderer.DrawFrame(scene);
        }
        // The picture is complete, on the GPU too: read back, or (the engine thread's own cost
        // of a frame) only waited for.
        CSurface pixel;
        if (!software && mode == kCrossFadeFinished)
            std::static_pointer_cast<CGlRenderer>(renderer.GetRenderer().getSelected())->Finish();
        else if (!software)
            renderer.GetRenderer().takeScreenshot(pixel);
        benchmark::DoNotOptimize(pixel.getRow(0));
    }
    state.counters["captures"] = renderer.GetCaptureCount();
}

void BM_SoftwareFrame(benchmark::State& state) { RunScene(state, true, kNormal); }
void BM_SoftwareCrossFadeFrame(benchmark::State& state) { RunScene(state, true, kCrossFade); }
void BM_SoftwareFullScreenBlend(benchmark::State& state) { RunScene(state, true, kBlendOnly); }
void BM_GlFrame(benchmark::State& state) { RunScene(state, false, kNormal); }
void BM_GlCrossFadeFrame(benchmark::State& state) { RunScene(state, false, kCrossFade); }
void BM_GlFullScreenBlend(benchmark::State& state) { RunScene(state, false, kBlendOnly); }
void BM_GlCrossFadeFrameFinished(benchmark::State& state) { RunScene(state, false, kCrossFadeFinished); }

BENCHMARK(BM_RuleMask1280x720)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftwareFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftwareCrossFadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SoftwareFullScreenBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlCrossFadeFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlFullScreenBlend)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlCrossFadeFrameFinished)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
