// Saves across an edit of a 20 MB scenario: finding a saved position again (target 10 ms), the
// anchors' share of a save (target 5 %), carrying the read marks of the changed file over (target
// 100 ms, hashing the new file included).
#include "SCRIPT/CScriptFile.h"
#include "SCRIPT/ScriptAnchor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace velmora {
namespace {

// About 20 MB of text: lines of a sentence and a click wait, a label every 200 lines, and
// `inserted` new lines after the middle one.
struct Scenario {
    CScriptFile blocks;
    CScriptCache::Labels labels;
    uint32_t middle = 0;  // the index of the middle line's text

    explicit Scenario(int inserted = 0)
    {
        const int lines = 330000;
        int32_t line = 1;
        for (int i = 0; i < lines; ++i) {
            if (i % 200 == 0) {
                const std::string label = "section" + std::to_string(i / 200);
                labels.emplace(label, static_cast<int32_t>(blocks.size()));
                blocks.Add(CScriptBlock::kLabel, line++, label);
            }
            if (i == lines / 2) {
                for (int k = 0; k < inserted; ++k) {
                    blocks.Add(CScriptBlock::kText, line, "A line written for the update, number " + std::to_string(k));
                    blocks.Add(CScriptBlock::kTag, line++, "@");
                }
                middle = static_cast<uint32_t>(blocks.size());
            }
            blocks.Add(CScriptBlock::kText, line,
                       "This is line " + std::to_string(i) + " of the long scenario, in plain words.");
            blocks.Add(CScriptBlock::kTag, line++, "@");
        }
    }
};

// The slowest way of finding a position: its block moved to another section, so the whole file is
// read. (Its own section is searched first, then every block of the file.)
void BM_RefindMovedPositionIn20MBScenario(benchmark::State& state)
{
    const Scenario saved;
    const CAnchor anchor = MakeAnchor(saved.blocks, saved.middle, &saved.labels);
    // The same file with the saved line taken out of its section and put at the end.
    Scenario edited;
    edited.blocks = CScriptFile();
    for (size_t i = 0; i < saved.blocks.size(); ++i) {
        if (i != saved.middle)
            edited.blocks.Add(saved.blocks.Block(i));
    }
    edited.blocks.Add(saved.blocks.Block(saved.middle));
    edited.labels.clear();
    for (size_t i = 0; i < edited.blocks.size(); ++i) {
        if (edited.blocks.Type(i) == CScriptBlock::kLabel)
            edited.labels.emplace(std::string(edited.blocks.Text(i)), static_cast<int32_t>(i));
    }
    for (auto _ : state) {
        Refound found = Refind(edited.blocks, edited.labels, anchor, saved.middle);
        if (found.match != AnchorMatch::kInFile)
            state.SkipWithError("the position was not found in the file");
        benchmark::DoNotOptimize(found);
    }
    state.counters["MB"] = static_cast<double>(edited.blocks.MemoryUsed()) / (1 << 20);
}
BENCHMARK(BM_RefindMovedPositionIn20MBScenario)->Unit(benchmark::kMillisecond);

// What a save adds for its anchors: the caret and a call stack of ten, in the 20 MB file. Set
// beside BM_SaveLargeGameWithFsync.
void BM_AnchorsOfASaveIn20MBScenario(benchmark::State& state)
{
    const Scenario scenario;
    for (auto _ : state) {
        for (uint32_t i = 0; i < 11; ++i)
            benchmark::DoNotOptimize(MakeAnchor(scenario.blocks, scenario.middle + i * 997, &scenario.labels));
    }
}
BENCHMARK(BM_AnchorsOfASaveIn20MBScenario)->Unit(benchmark::kMicrosecond);

// Every block read, five lines inserted in the middle: the new file's hashes and the carried
// marks, as a load does when it first enters the file.
void BM_CarryReadMarksOfChanged20MBScenario(benchmark::State& state)
{
    const Scenario before;
    std::set<uint32_t> marks;
    for (uint32_t i = 0; i < before.blocks.size(); ++i)
        marks.insert(marks.end(), i);
    const CReadStamp stamp = StampMarks(marks, BlockHashes(before.blocks), true);
    const Scenario after(5);
    for (auto _ : state) {
        const std::vector<uint32_t> hashes = BlockHashes(after.blocks);
        if (FileHash(hashes) == stamp.fileHash)
            state.SkipWithError("the file did not change");
        std::set<uint32_t> carried = CarryMarks(marks, stamp, hashes);
        if (carried.size() + 2 < marks.size())
            state.SkipWithError("marks were lost");
        benchmark::DoNotOptimize(carried);
    }
    state.counters["blocks"] = static_cast<double>(after.blocks.size());
}
BENCHMARK(BM_CarryReadMarksOfChanged20MBScenario)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
