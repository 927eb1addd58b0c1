// The scene's update pass over 1,000 image layers that all have handlers: hit tests with the
// pointer moving over them, handlers firing as it enters and leaves.
#include "FILE/CFile.h"
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/CSurface.h"
#include "SCRIPT/ScriptServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

using namespace velmora;

namespace {

class MovingPointer final : public IInput {
public:
    bool isDownEdge(int key) override { return key == vk::kLButton && pressed; }
    bool isDown(int key) override { return key == vk::kLButton && pressed; }
    bool isPush(int key) override { return isDownEdge(key); }
    bool isUpEdge(int) override { return false; }
    void GetGameMouseXY(int32_t& px, int32_t& py) override
    {
        px = x;
        py = y;
    }
    int32_t x = 0, y = 0;
    bool pressed = false;
};

// 1,000 layers of 32 x 32 in a 40 x 25 grid over a 1280 x 800 picture, each with click,
// rollover and rollout handlers; the pointer walks across the grid, one pixel a frame.
void UpdatePassWithHandlers(benchmark::State& state)
{
    CTweenRegistry tweens;
    CFileFactory files;
    CMainScreen scene(files, tweens, 64u << 20);
    MovingPointer input;
    scene.SetInput(&input);
    auto image = std::make_shared<CSurface>();
    image->create(32, 32, ISurface::PIXEL_ARGB32);
    image->fill(0xFF808080u);
    int64_t fired = 0;
    for (int i = 0; i < 1000; ++i) {
        auto layer = std::make_shared<CLayer>();
        layer->setSurface(image);
        layer->setLeft((i % 40) * 32);
        layer->setTop((i / 40) * 32);
        layer->setOnClick([&fired] { ++fired; });
        layer->setOnRollover([&fired] { ++fired; });
        layer->setOnRollout([&fired] { ++fired; });
        char name[16];
        std::snprintf(name, sizeof name, "l%04d", i);
        scene.GetRoot()->set(name, CKelLayer::CreateImage(scene.GetSurfaceManager(), tweens, layer));
    }
    scene.Flip();
    scene.Update();
    int frame = 0;
    for (auto _ : state) {
        input.x = frame % 1280;
        input.y = (frame / 7) % 800;
        input.pressed = frame % 30 == 0;
        scene.Update();
        ++frame;
    }
    state.counters["handlers_fired"] = static_cast<double>(fired);
}
BENCHMARK(UpdatePassWithHandlers)->Unit(benchmark::kMicrosecond);

}  // namespace
