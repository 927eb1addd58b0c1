// Benchmark: writing and reading an archive-sized index, 100,000 names → nested entry records.
#include "FILE/CSerializer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>

namespace velmora {
namespace {

// Shaped like an archive index entry: volume file, offset and size.
struct Entry final : ISerializable {
    std::string volume;
    uint32_t offset = 0;
    uint32_t size = 0;
    void Save(CSerializer& s) const override
    {
        // The numbers tie a stored value to its member: Load asks for volume, offset and size
        // under the same 1, 2 and 3, so a number changed here must change there too.
        s.Write(volume, 1);
        s.Write(offset, 2);
        s.Write(size, 3);
    }
    void Load(CSerializer& s) override
    {
        s.TryRead(volume, 1);
        s.TryRead(offset, 2);
        s.TryRead(size, 3);
    }
};

constexpr int kEntries = 100000;

template <typename Index>
Index MakeIndex()
{
    Index index;
    char name[64];
    for (int i = 0; i < kEntries; ++i) {
        std::snprintf(name, sizeof name, "bgm\\track%05d.ogg", i);
        // The digits are zero-padded and i stops at 99999, so the names are distinct and the index
        // ends with exactly kEntries entries, the count BM_ReadIndex checks. Padding also makes
        // them arrive in the sorted order of a std::map.
        Entry& entry = index[name];
        // Entries rotate through three volume names: i = 3 gives root.pfs, 4 gives root.pfs.001
        // and 5 gives root.pfs.002.
        entry.volume = i % 3 == 0 ? "root.pfs" : "root.pfs.00" + std::to_string(i % 3);
        // The largest offset is 99999 * 4096 = 409,595,904, which fits in 32 bits.
        entry.offset = static_cast<uint32_t>(i) * 4096u;
        entry.size = 1000u + static_cast<uint32_t>(i);
    }
    return index;
}

template <typename Index>
std::string WriteIndex(const Index& index)
{
    CSerializer s;
    s.Write(index, 1);
    return s.FinishToString();
}

template <typename Index>
void BM_WriteIndex(benchmark::State& state)
{
    Index index = MakeIndex<Index>();
    size_t bytes = 0;
    for (auto _ : state) {
        CSerializer s;
        s.Write(index, 1);
        bytes = s.Finish().GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

template <typename Index>
void BM_ReadIndex(benchmark::State& state)
{
    // Built once before the loop, so neither making nor writing the index counts as reading time.
    std::string document = WriteIndex(MakeIndex<Index>());
    for (auto _ : state) {
        Index index;
        CSerializer s;
        s.Attach(document);
        if (!s.TryRead(index, 1) || index.size() != kEntries)
            state.SkipWithError("index did not read back");
        state.PauseTiming();  // freeing the index is not part of reading it
        // The destructor at the end of the iteration, which runs with the clock on, then finds no
        // entries left to free.
        index = Index();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * document.size()));
}

using OrderedIndex = std::map<std::string, Entry>;
using HashedIndex = std::unordered_map<std::string, Entry>;

BENCHMARK_TEMPLATE(BM_WriteIndex, OrderedIndex)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadIndex, OrderedIndex)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_WriteIndex, HashedIndex)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ReadIndex, HashedIndex)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
