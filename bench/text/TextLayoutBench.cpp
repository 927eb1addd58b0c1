// Text layout: a full page of Japanese text (10 lines of 40 characters, 5 of them ruby groups)
// laid out from an empty page with every glyph already in the cache, through the installed
// Japanese font.
#include "BASE/Encoding.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "TEXT/CTextRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// One line's pieces: plain text, or a ruby group.
struct Piece {
    std::string base;
    std::string ruby;
};

// 40 characters a line, Shift_JIS: kana and kanji in a 33-character cycle, a full stop at the
// end, and a two-kanji group with a four-kana reading on every other line.
std::vector<std::vector<Piece>> Page(bool withRuby)
{
    static const char* const kCycle[] = {"\x82\xA0", "\x82\xA2", "\x82\xA4", "\x8E\x84", "\x95\xB6", "\x8E\x9A",
                                         "\x82\xF0", "\x8F\x91", "\x82\xAD", "\x93\xFA", "\x96\x7B", "\x8C\xEA",
                                         "\x82\xC5", "\x82\xB7", "\x81\x41", "\x8D\x73", "\x82\xCC", "\x92\xB7",
                                         "\x82\xB3", "\x82\xCD", "\x8E\x6C", "\x8F\x5C", "\x95\xB6", "\x8E\x9A",
                                         "\x82\xC6", "\x82\xA2", "\x82\xA4", "\x8E\x96", "\x82\xC9", "\x82\xC8",
                                         "\x82\xE9", "\x82\xE6", "\x82\xA4"};
    std::vector<std::vector<Piece>> page;
    size_t next = 0;
    for (int line = 0; line < 10; ++line) {
        std::vector<Piece> pieces;
        const bool ruby = withRuby && line % 2 == 0;
        int32_t count = ruby ? 2 : 0;
        std::string text;
        while (count < 39) {
            text += kCycle[next++ % (sizeof(kCycle) / sizeof(kCycle[0]))];
            ++count;
            if (ruby && count == 19) {
                pieces.push_back({text, ""});
                pieces.push_back({"\x8A\xBF\x8E\x9A", "\x82\xA9\x82\xF1\x82\xB6"});  // 漢字 / かんじ
                text.clear();
            }
        }
        text += "\x81\x42";  // 。
        pieces.push_back({text, ""});
        page.push_back(std::move(pieces));
    }
    return page;
}

std::unique_ptr<CTextRenderer> MakeRenderer(CTweenRegistry& tweens, const std::shared_ptr<CFontRenderer>& glyphs,
                                            const SpriteFactory& sprites)
{
    auto renderer = std::make_unique<CTextRenderer>(tweens, glyphs, sprites);
    renderer->setEncoding(kEncodingShiftJis);
    CTextRenderer::CProperty& p = renderer->getProperty();
    p.width = 40 * 24 + 24;  // room for a hung full stop
    p.rubysize = 12;
    return renderer;
}

void LayOut(CTextRenderer& renderer, const std::vector<std::vector<Piece>>& page)
{
    for (const auto& line : page) {
        for (const Piece& piece : line) {
            if (piece.ruby.empty())
                renderer.addText(piece.base.c_str());
            else
                renderer.addGroup(piece.base.c_str(), piece.ruby.c_str());
        }
        renderer.newLine();
    }
    renderer.refreshLayout();
}

// A fresh renderer each time; making it and destroying the page are not timed. Argument 0
// lays out the same page without its ruby, which spares the font switches ruby brings.
void LayOutPage(benchmark::State& state)
{
    CTweenRegistry tweens;
    CFileFactory files;
    auto loaders = std::make_shared<CGraphicLoaders>(files);
    auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files);
    const SpriteFactory sprites = MakeLayerSpriteFactory(std::make_shared<CLayerFactory>());
    const bool withRuby = state.range(0) != 0;
    const auto page = Page(withRuby);

    std::unique_ptr<CTextRenderer> warm = MakeRenderer(tweens, glyphs, sprites);
    LayOut(*warm, page);  // fills the glyph cache
    if (warm->getCharCount() != 10 * 40 + (withRuby ? 5 * 3 : 0) || warm->currentLineIndex() != 10) {
        state.SkipWithError("the page did not lay out as 10 lines of 40 characters");
        return;
    }
    // The machine is shared: besides the mean, the median page, which the odd page that waited
    // for another process leaves alone.
    std::vector<double> pages;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<CTextRenderer> renderer = MakeRenderer(tweens, glyphs, sprites);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        LayOut(*renderer, page);
        pages.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        renderer.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * warm->getCharCount());
    std::nth_element(pages.begin(), pages.begin() + pages.size() / 2, pages.end());
    state.counters["median_us"] = pages.empty() ? 0.0 : pages[pages.size() / 2];
}
BENCHMARK(LayOutPage)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

