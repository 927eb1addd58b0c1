// Parsing speed on a generated 20 MB Shift_JIS scenario of the usual shape.
#include "CONFIG/CIni.h"
#include "FILE/CFile.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CScriptCache.h"
#include "SCRIPT/CTagTable.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Shift_JIS words for the text lines.
const char* const kWords[] = {
    "\x82\xa0\x82\xa2\x82\xa4",          // あいう
    "\x8a\xbf\x8e\x9a",                  // 漢字
    "\x83\x5c\x83\x74\x83\x67",          // ソフト (trail bytes '\' and friends)
    "\x95\x5c\x8e\xa6\x82\xb7\x82\xe9",  // 表示する
    "\x81\x41",                          // 、
    "\x81\x42",                          // 。
};

std::string Word(unsigned n) { return kWords[n % (sizeof(kWords) / sizeof(kWords[0]))]; }

// Text lines with ruby and click waits, tags with two to six attributes, labels, comments
// and line tags, repeated with varying numbers up to `size` bytes.
std::string MakeScenario(size_t size)
{
    std::string script;
    script.reserve(size + 1024);
    for (unsigned i = 0; script.size() < size; ++i) {
        std::string n = std::to_string(i);
        script += "*scene" + n + "\n";
        script += "; scene " + n + " of the generated chapter\n";
        script += "bg bg" + std::to_string(i % 40) + ".png," + std::to_string(500 + i % 7 * 100) + "\n";
        script += "[lyc id=ch" + std::to_string(i % 5) + " file=\"chara" + n + ".png\" x=" +
                  std::to_string(i % 800) + " y=120]\n";
        script += "[lytween id=ch" + std::to_string(i % 5) + " from=0 to=255 msec=300 param=alpha ease=1]\n";
        // Dialogue and narration of 20 to 40 characters, a ruby in every other line, a
        // click wait at the end of each and a new page every few lines.
        for (unsigned line = 0; line < 8; ++line) {
            std::string text = line % 3 == 0 ? "\x81\x75" : "";  // 「
            for (unsigned w = 0; w < 8 + (i + line) % 8; ++w) {
                if (w == 3 && line % 2 == 0)
                    text += "[ruby text=\"" + Word(i + w) + "\"]";
                text += Word(i * 3 + line * 5 + w);
            }
            if (line % 3 == 0)
                text += "\x81\x76";  // 」
            script += text + (line % 4 == 3 ? "@[p]\n" : "@[r]\n");
        }
        script += "[splay file=bgm" + std::to_string(i % 12) + ".ogg loop=1]\n";
        script += "/* staging note for scene " + n + " */\n";
        script += "se se" + std::to_string(i % 9) + ".wav\n";
        script += "[trans type=fade time=500 rule=\"rule" + std::to_string(i % 3) + ".png\" vague=64]\n";
        script += "\n";
    }
    return script;
}

const std::string& Scenario()
{
    static const std::string script = MakeScenario(20u << 20);
    return script;
}

std::shared_ptr<const CIni> TagRules()
{
    auto ini = std::make_shared<CIni>();
    ini->Parse("[bg]\n0=file\n1=time\n[se]\n0=file\n");
    return ini;
}

// Rows that require attributes as the engine's do, so every tag parsed is looked up.
const CTagTable& Tags()
{
    static CTagTable tags;
    if (tags.Size() == 0) {
        auto none = [](CMainScript&, const CScriptBlock&, bool) { return false; };
        tags.Register("lyc", none, {"", {{"id", nullptr, kRequired}, {"file", nullptr, kRequired}}, "BENCH"});
        tags.Register("lytween", none, {"", {{"id", nullptr, kRequired}, {"from", nullptr, kRequired},
                                             {"to", nullptr, kRequired}, {"msec", nullptr, kRequired},
                                             {"param", nullptr, kRequired}}, "BENCH"});
        tags.Register("ruby", none, {"", {{"text", nullptr, kRequired}}, "BENCH"});
        tags.Register("splay", none, {"", {{"file", nullptr, kRequired}}, "BENCH"});
        tags.Register("trans", none, {"", {{"type", nullptr, kRequired}}, "BENCH"});
        tags.Register("r", none, {"", {}, "BENCH"});
        tags.Register("p", none, {"", {}, "BENCH"});
    }
    return tags;
}

void BM_ParseShiftJisScenario(benchmark::State& state)
{
    const std::string& script = Scenario();
    auto rules = TagRules();
    const CTagTable& tags = Tags();
    size_t blocks = 0;
    size_t memory = 0;
    for (auto _ : state) {
        CKelParser parser(rules);
        parser.SetTags(&tags);
        parser.Parse(script);
        CScriptFile file = parser.TakeFile();
        blocks = file.size();
        memory = file.MemoryUsed();
        // The blocks outlive parsing in the engine (the script cache keeps them): freeing
        // them is not part of the measure.
        state.PauseTiming();
        file = CScriptFile();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
    state.counters["blocks"] = static_cast<double>(blocks);
    state.counters["held_per_source_byte"] = static_cast<double>(memory) / static_cast<double>(script.size());
}
BENCHMARK(BM_ParseShiftJisScenario)->Unit(benchmark::kMillisecond);

// Heap in use, mapped blocks included.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The whole load of a 20 MB file through the script cache, as the engine does it: reading,
// parsing, the label table. Reports the heap the cache holds afterwards per byte of the file.
void BM_LoadScenarioIntoCache(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("velmora-bench-parser-" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::ofstream(dir / "big.iet", std::ios::binary) << Scenario();
    std::ofstream(dir / "tag.ini", std::ios::binary) << "[bg]\n0=file\n1=time\n[se]\n0=file\n";
    const fs::path previous = fs::current_path();
    fs::current_path(dir);  // loose files are opened from the current folder
    CFileFactory factory;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto cache = std::make_unique<CScriptCache>(factory);
        cache->SetTags(Tags());
        malloc_trim(0);
        const size_t before = HeapInUse();
        state.ResumeTiming();
        std::string name = "big.iet";
        cache->LoadScript(name);
        cache->FindBlocks(name);  // all of it: a large file is otherwise parsed in pieces
        state.PauseTiming();
        held = static_cast<double>(HeapInUse() - before);
        cache.reset();
        state.ResumeTiming();
    }
    fs::current_path(previous);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Scenario().size()));
    state.counters["held_per_source_byte"] = held / static_cast<double>(Scenario().size());
}
BENCHMARK(BM_LoadScenarioIntoCache)->Unit(benchmark::kMillisecond);

// The tokeniser alone, without building blocks.
void BM_TokeniseShiftJisScenario(benchmark::State& state)
{
    const std::string& script = Scenario();
    for (auto _ : state) {
        CScriptParser parser;
        parser.Parse(script);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_TokeniseShiftJisScenario)->Unit(benchmark::kMillisecond);

// One tag of 100,000 attributes in no order: the tag costs a sort, not an insertion each.
void BM_TagWithManyAttributes(benchmark::State& state)
{
    std::string script = "[tag";
    for (int i = 0; i < 100000; ++i)
        script += " a" + std::to_string((i * 7919) % 100000) + "=" + std::to_string(i);
    script += "]";
    size_t attributes = 0;
    for (auto _ : state) {
        CKelParser parser(nullptr);
        parser.Parse(script);
        // Counting them copies the block: not part of the measure.
        state.PauseTiming();
        attributes = parser.GetFile().empty() ? 0 : parser.GetFile().Block(0).attributes.size();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
    state.counters["attributes"] = static_cast<double>(attributes);
}
BENCHMARK(BM_TagWithManyAttributes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
