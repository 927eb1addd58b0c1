// Loading a translation of 100,000 entries, and finding the translation of a printed line.
#include "SCRIPT/CScriptFile.h"
#include "SCRIPT/CTranslation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

constexpr int kEntries = 100000;

// A line of the usual shape: text with two ruby readings, as velmora-translate writes it.
std::string Source(int i)
{
    return "「[ruby text=きょう]今日[/ruby]は" + std::to_string(i) + "[ruby text=ばん]番[/ruby]目の行です。」";
}

// Integer division groups the entries: 1000 to a scene and 50 to a label, with the remainder as
// the line within the label. Entry 4321 becomes "scene4.iet:label86:21", and no two entries share
// an id.
std::string Id(int i) { return "scene" + std::to_string(i / 1000) + ".iet:label" + std::to_string(i / 50) + ":" + std::to_string(i % 50); }

// Each entry is keyed by Id(i) as its context and Source(i) as its msgid, the same pair the lookup
// benchmarks pass to Find, so a change to either function reaches both sides.
std::string MakePo()
{
    // The entry with the empty msgid is the PO header; it declares the charset of the text that
    // follows.
    std::string po = "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n";
    for (int i = 0; i < kEntries; ++i) {
        po += "\n#: scene" + std::to_string(i / 1000) + ".iet:" + std::to_string(i) + "\n";
        po += "msgctxt " + PoQuote(Id(i)) + "\n";
        po += "msgid " + PoQuote(Source(i)) + "\n";
        // The translated text has double quotes of its own, which must be escaped inside a PO
        // string.
        po += "msgstr " + PoQuote("\"Today is line [ruby text=number]" + std::to_string(i) + "[/ruby].\"") + "\n";
    }
    return po;
}

void BM_LoadPo(benchmark::State& state)
{
    const std::string po = MakePo();
    // The Arg values registered below arrive here, so the same UTF-8 text is loaded once per
    // target encoding.
    const EncodingKind encoding = static_cast<EncodingKind>(state.range(0));
    for (auto _ : state) {
        CTranslation translation;
        translation.Load(po, encoding);
        benchmark::DoNotOptimize(translation.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(po.size()));
}
BENCHMARK(BM_LoadPo)->Arg(kEncodingUtf8)->Arg(kEncodingShiftJis)->Unit(benchmark::kMillisecond);

// What the interpreter does for each line it prints: the line's source from its blocks, its id,
// and the lookup.
void BM_TranslateLine(benchmark::State& state)
{
    CTranslation translation;
    translation.Load(MakePo(), kEncodingUtf8);
    CScriptFile blocks;
    // The blocks below must spell out Source(4321) piece by piece, and the number must stay under
    // kEntries, or the lookup has no entry to match.
    const int line = 4321;
    blocks.Add(CScriptBlock(CScriptBlock::kText, 1, "「"));
    CScriptBlock ruby(CScriptBlock::kTag, 1, "ruby");
    ruby.attributes["text"] = "きょう";
    blocks.Add(ruby);
    blocks.Add(CScriptBlock(CScriptBlock::kText, 1, "今日"));
    blocks.Add(CScriptBlock(CScriptBlock::kTag, 1, "/ruby"));
    blocks.Add(CScriptBlock(CScriptBlock::kText, 1, "は" + std::to_string(line)));
    ruby.attributes["text"] = "ばん";
    blocks.Add(ruby);
    blocks.Add(CScriptBlock(CScriptBlock::kText, 1, "番"));
    blocks.Add(CScriptBlock(CScriptBlock::kTag, 1, "/ruby"));
    blocks.Add(CScriptBlock(CScriptBlock::kText, 1, "目の行です。」"));
    // This tag has no counterpart in Source(line).
    blocks.Add(CScriptBlock(CScriptBlock::kTag, 1, "@"));
    for (auto _ : state) {
        const size_t end = TextLineEnd(blocks, 0);
        // Id and source are rebuilt in every iteration, so their string building is part of the
        // measured time.
        const std::string_view* shown = translation.Find(Id(line), ScriptSource(blocks, 0, end, kEncodingUtf8));
        if (!shown)
            state.SkipWithError("the line has no translation");
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_TranslateLine);

// The lookup alone, over every entry in turn.
void BM_Find(benchmark::State& state)
{
    CTranslation translation;
    translation.Load(MakePo(), kEncodingUtf8);
    std::vector<std::pair<std::string, std::string>> keys;
    // Every seventh entry gives 14,286 keys, built before the loop so that only Find and picking
    // the key are timed.
    for (int i = 0; i < kEntries; i += 7)
        keys.emplace_back(Id(i), Source(i));
    size_t n = 0;
    for (auto _ : state) {
        // The modulo wraps round to the first key, so any iteration count works.
        const auto& [id, source] = keys[n++ % keys.size()];
        benchmark::DoNotOptimize(translation.Find(id, source));
    }
}
BENCHMARK(BM_Find);

}  // namespace
}  // namespace velmora

