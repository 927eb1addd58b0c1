// Speed of the var tag's string functions on 1 KB strings and of encoding conversion on 1 MB.
#include "BASE/StringUtil.h"
#include "VARIABLES/SystemFunctions.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace velmora;

// 1 KB of comma-separated words, the needle near the end.
std::string Kilobyte()
{
    // Each word carries the length so far modulo 97, so the text begins word0,word6,word12, and
    // nothing in it matches the needle early.
    std::string text;
    while (text.size() < 1000)
        text += "word" + std::to_string(text.size() % 97) + ",";
    // The loop can overshoot; the cut puts the needle at offset 1000 and makes the result 1011
    // bytes long.
    text.resize(1000);
    return text + "needle,tail";
}

void Find(benchmark::State& state)
{
    const std::string text = Kilobyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::Find(text, "needle"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Find);

void Substr(benchmark::State& state)
{
    const std::string text = Kilobyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::Substr(text, 100, 800));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Substr);

void Explode(benchmark::State& state)
{
    const std::string text = Kilobyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::Explode(text, ",", "\\", kEncodingUtf8));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Explode);

// The call inside spells out velmora:: because this benchmark has the same name and would hide the
// library function from an unqualified call.
void UrlEncode(benchmark::State& state)
{
    const std::string text = Kilobyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(velmora::UrlEncode(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UrlEncode);

void UrlDecode(benchmark::State& state)
{
    // Encoding can lengthen the text, so the input is capped at 1024 bytes. The cut counts bytes
    // and takes no notice of escapes.
    const std::string text = velmora::UrlEncode(Kilobyte()).substr(0, 1024);
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::UrlDecode(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(UrlDecode);

void Base64(benchmark::State& state)
{
    const std::string text = Kilobyte();
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::Base64Encode(text));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Base64);

// 1 MB of Japanese text with ASCII between, as a scenario holds it.
void ConvertEncoding(benchmark::State& state)
{
    std::string sjis;
    // The pattern is 15 bytes, five two-byte characters and five ASCII ones, so 1048576 bytes hold
    // 69905 copies and one byte more, the first half of a character.
    while (sjis.size() < 1048576)
        sjis += "\x82\xA0\x82\xA2\x82\xA4\x8A\xBF\x8E\x9A abc,";  // あいう漢字 abc,
    sjis.resize(1048576);
    for (auto _ : state)
        benchmark::DoNotOptimize(varfn::Convert(sjis, varfn::TextCode::kSjis, varfn::TextCode::kUtf8));
    // The rate counts Shift_JIS input bytes; the UTF-8 output is longer, since each kana grows
    // from two bytes to three.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(sjis.size()));
}
BENCHMARK(ConvertEncoding);

}  // namespace
