// Glyph rendering: 2,000 distinct kanji of the installed Japanese font at 24 pixels drawn cold
// (rasterised and painted into fresh atlases), plain and with shadow and outline, and the same
// 2,000 glyphs requested again from the glyph cache; and a window resize on the hardware back end,
// which draws a full page of glyphs again at the new scale (target 20 ms).
#include "BASE/Encoding.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/GlyphCodes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace velmora;

namespace {

constexpr size_t kGlyphs = 2000;
const char kGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";  // ＭＳ ゴシック, Shift_JIS

// The first 2,000 kanji of Shift_JIS (from 0x889F), all in the JIS level-1 set.
const std::vector<uint16_t>& Kanji()
{
    static const std::vector<uint16_t> codes = [] {
        std::vector<uint16_t> out;
        for (uint32_t code = 0x889F; code <= 0x9FFC && out.size() < kGlyphs; ++code) {
            if (GlyphCodeToUnicode(static_cast<uint16_t>(code), kEncodingShiftJis) != 0)
                out.push_back(static_cast<uint16_t>(code));
        }
        return out;
    }();
    return codes;
}

struct Setup {
    CFileFactory files;
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
    CFontRenderer renderer{std::make_shared<CSurfaceFactory>(), loaders, files};

    explicit Setup(bool effects)
    {
        renderer.setEncoding(kEncodingShiftJis);
        renderer.setFont(false, kGothic, 24, false, false, false, false);
        renderer.setShadow(effects);
        renderer.setOutline(effects);
    }
};

void Cold(benchmark::State& state)
{
    Setup setup(state.range(0) != 0);
    const auto& codes = Kanji();
    for (auto _ : state) {
        state.PauseTiming();
        CFontRenderer::releaseSharedTables();
        state.ResumeTiming();
        for (uint16_t code : codes)
            benchmark::DoNotOptimize(setup.renderer.getGlyph(code, 0xFFFFFF, 0x000000, 0x404040));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
    state.counters["glyphs"] = double(codes.size());
    CFontRenderer::releaseSharedTables();
}
BENCHMARK(Cold)->ArgName("effects")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void Warm(benchmark::State& state)
{
    Setup setup(false);
    const auto& codes = Kanji();
    CFontRenderer::releaseSharedTables();
    for (uint16_t code : codes)
        setup.renderer.getGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
    for (auto _ : state) {
        for (uint16_t code : codes)
            benchmark::DoNotOptimize(setup.renderer.getGlyph(code, 0xFFFFFF, 0x000000, 0x404040));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(codes.size()));
    CFontRenderer::releaseSharedTables();
}
BENCHMARK(Warm)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A 1280 x 720 page of 24-pixel text holds about 1,000 characters; here none repeats, so each is
// rasterised again, as after a resize between 2560 x 1440 and 3840 x 2160 (scales 2 and 3).
void ResizedPage(benchmark::State& state)
{
    Setup setup(false);
    const auto& all = Kanji();
    const std::vector<uint16_t> codes(all.begin(), all.begin() + std::min<size_t>(1000, all.size()));
    CFontRenderer::releaseSharedTables();
    std::vector<CFontRenderer::GlyphSource> page;
    for (uint16_t code : codes) {
        setup.renderer.getGlyph(code, 0xFFFFFF, 0x000000, 0x404040);
        page.push_back(setup.renderer.getGlyphSource(code, 0xFFFFFF, 0x000000, 0x404040));
    }
    bool larger = false;
    for (auto _ : state) {
        larger = !larger;
        for (const auto& source : page)
            benchmark::DoNotOptimize(setup.renderer.getScaledGlyph(source, larger ? 3.0f : 2.0f));
    }
    state.counters["glyphs"] = double(page.size());
    CFontRenderer::releaseSharedTables();
}
BENCHMARK(ResizedPage)->Unit(benchmark::kMillisecond);

}  // namespace
