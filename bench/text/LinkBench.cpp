// Links: a page of 400 linked characters (10 lines of 40, one link a line) laid out through the
// installed Japanese font with warm glyphs, and the update pass of that page each frame with
// the pointer over one link.
#include "FILE/CFile.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/LayerPointer.h"
#include "TEXT/CLinkableTextRenderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace velmora;

namespace {

// 40 kana (Shift_JIS) a line.
std::string Line()
{
    static const char* const kKana[] = {"\x82\xA0", "\x82\xA2", "\x82\xA4", "\x82\xA6", "\x82\xA8"};
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += kKana[i % 5];
    return text;
}

std::unique_ptr<CLinkableTextRenderer> MakeRenderer(CTweenRegistry& tweens,
                                                    const std::shared_ptr<CFontRenderer>& glyphs,
                                                    const SpriteFactory& sprites)
{
    auto renderer = std::make_unique<CLinkableTextRenderer>(tweens, glyphs, sprites);
    renderer->setEncoding(kEncodingShiftJis);
    renderer->getProperty().width = 40 * 24 + 24;
    return renderer;
}

void LayOut(CLinkableTextRenderer& renderer, const std::string& line)
{
    for (int i = 0; i < 10; ++i) {
        renderer.beginLink([] {});
        renderer.addText(line.c_str());
        renderer.endLink();
        renderer.newLine();
    }
    renderer.refreshLayout();
}

struct Fixture {
    CTweenRegistry tweens;
    CFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
    std::shared_ptr<CFontRenderer> glyphs =
        std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files);
    SpriteFactory sprites = MakeLayerSpriteFactory(std::make_shared<CLayerFactory>());
    std::string line = Line();
};

void LayOutLinkedPage(benchmark::State& state)
{
    Fixture f;
    auto warm = MakeRenderer(f.tweens, f.glyphs, f.sprites);
    LayOut(*warm, f.line);
    if (warm->getCharCount() != 400 || warm->getLinks().size() != 10) {
        state.SkipWithError("the page did not lay out as 10 links of 40 characters");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto renderer = MakeRenderer(f.tweens, f.glyphs, f.sprites);
        state.ResumeTiming();
        LayOut(*renderer, f.line);
        state.PauseTiming();
        renderer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 400);
}
BENCHMARK(LayOutLinkedPage)->Unit(benchmark::kMicrosecond);

// The pointer moves along the fourth line, so that link stays lit and its pulse runs.
void UpdateLinkedPage(benchmark::State& state)
{
    Fixture f;
    auto renderer = MakeRenderer(f.tweens, f.glyphs, f.sprites);
    LayOut(*renderer, f.line);
    renderer->update(CMatrix2D(), 255.0f);
    const float lineHeight = static_cast<float>(renderer->getProperty().lineHeight());
    uint32_t now = 0;
    int frame = 0;
    for (auto _ : state) {
        LayerPointer pointer;
        pointer.x = static_cast<float>(frame % 900) + 5.5f;
        pointer.y = 3.5f * lineHeight;
        f.tweens.Advance(now += 16);
        {
            CLayerPointerScope scope(pointer);
            renderer->update(CMatrix2D(), 255.0f);
        }
        ++frame;
    }
    state.counters["tweens"] = static_cast<double>(f.tweens.Size());
    renderer.reset();
}
BENCHMARK(UpdateLinkedPage)->Unit(benchmark::kMicrosecond);

}  // namespace
