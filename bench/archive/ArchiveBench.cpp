// Archive entries against loose files: opening many small ones, reading one large one.
// Goals: an entry opens within 2x the time of a loose file; a large entry reads at 95 % or more
// of the plain file's throughput. Fixtures are made once per run under /tmp.
#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CKelPackFile.h"
#include "FILE/CPackWriter.h"
#include "FILE/Folders.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

constexpr int kSmallCount = 10000;
constexpr size_t kSmallSize = 2000;
// 200 shifted left by 20 gives 209,715,200 bytes, so ReadLarge needs at least 200 reads of
// kReadChunk to get through it.
constexpr size_t kLargeSize = size_t(200) << 20;
constexpr size_t kReadChunk = size_t(1) << 20;

// /tmp/velmora-bench-archive-<pid>/{loose/data/NNNNN.bin, packed/root.pfs, large.bin, large.pfs}
struct Fixture {
    std::string root;
    // Names keep the backslash form given to the archive; the loose and packed runs both open from
    // this list, so they ask for the same files in the same order.
    std::vector<std::string> names;

    Fixture()
    {
        // The process id in the path keeps two runs at the same time from writing into, or
        // removing, each other's folder.
        root = Format("/tmp/velmora-bench-archive-%d", static_cast<int>(::getpid()));
        fs::create_directories(root + "/loose/data");
        fs::create_directories(root + "/packed");
        CPackWriter small(PackFormat::kPf2);
        std::string bytes(kSmallSize, 'x');
        for (int i = 0; i < kSmallCount; ++i) {
            std::string name = Format("data\\%05d.bin", i);
            // Changes the first byte from file to file; it repeats after 256 files, so files 0 and
            // 256 have equal contents.
            bytes[0] = static_cast<char>(i);
            CreateFileForWriting(root + "/loose/" + name);
            FileHandle out(std::fopen((root + "/loose/" + ToNativePath(name)).c_str(), "wb"));
            std::fwrite(bytes.data(), 1, bytes.size(), out.get());
            small.AddBytes(name, bytes);
            names.push_back(name);
        }
        small.Write(root + "/packed/root.pfs");

        std::string large(kLargeSize, '\0');
        // The multiplication comes before the shift: i = 100 gives 13100 >> 7 = 102. The bytes
        // therefore vary along the file instead of being one long run.
        for (size_t i = 0; i < large.size(); ++i)
            large[i] = static_cast<char>(i * 131 >> 7);
        FileHandle out(std::fopen((root + "/large.bin").c_str(), "wb"));
        std::fwrite(large.data(), 1, large.size(), out.get());
        // Closes the stream so that its buffered tail is on disk before AddFile is given the same
        // path.
        out.reset();
        CPackWriter big(PackFormat::kPf2);
        // A 4096-byte entry is added first, so the large one is not the first entry of the
        // archive.
        big.AddBytes("before.bin", std::string(4096, 'b'));
        big.AddFile("movie\\large.bin", root + "/large.bin", kLargeSize);
        big.Write(root + "/large.pfs");
    }
    ~Fixture()
    {
        std::error_code error;
        // The error_code overload reports failure without throwing, which matters inside a
        // destructor.
        fs::remove_all(root, error);
    }
};

Fixture& GetFixture()
{
    // Built on the first call and shared by the four benchmarks. They call this before their timed
    // loops, so making the files is not measured.
    static Fixture fixture;
    return fixture;
}

void OpenAndReadSmall(benchmark::State& state, const std::string& folder)
{
    Fixture& fixture = GetFixture();
    // Only the current folder differs between the two runs: /loose holds the data files
    // themselves, while /packed holds nothing but the archive, so there the names must come from
    // it.
    SetCurrentFolder(fixture.root + folder);
    SetPackArchivePath(fixture.root + "/packed/root.pfs");
    // 16 bytes more than a file holds, so one Read call can ask for the whole file.
    char buffer[kSmallSize + 16];
    size_t i = 0;
    for (auto _ : state) {
        CKelPackFile file;
        if (file.Open(fixture.names[i])) {
            state.SkipWithError("open failed");
            break;
        }
        benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
        // Wraps to the first name after 10,000 opens, so longer runs open the same files again.
        i = (i + 1) % fixture.names.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenSmallLoose(benchmark::State& state) { OpenAndReadSmall(state, "/loose"); }
void BM_OpenSmallEntry(benchmark::State& state) { OpenAndReadSmall(state, "/packed"); }

void ReadLarge(benchmark::State& state, CFile& file, const std::string& name)
{
    std::vector<char> buffer(kReadChunk);
    for (auto _ : state) {
        if (file.Open(name)) {
            state.SkipWithError("open failed");
            break;
        }
        size_t total = 0;
        // A return of 0 ends the loop; shorter reads before that are simply added up, and the sum
        // is checked against kLargeSize.
        while (uint32_t got = file.Read(buffer.data(), static_cast<uint32_t>(buffer.size())))
            total += got;
        if (total != kLargeSize)
            state.SkipWithError("short read");
        file.Close();
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kLargeSize));
}

void BM_ReadLargePlainFile(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    SetCurrentFolder(fixture.root);
    CFile file;
    ReadLarge(state, file, "large.bin");
}

void BM_ReadLargeEntry(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    SetCurrentFolder(fixture.root + "/packed");
    SetPackArchivePath(fixture.root + "/large.pfs");
    CKelPackFile file;
    // The entry was added as movie\large.bin but is opened with a forward slash, so this run also
    // depends on the two separators matching.
    ReadLarge(state, file, "movie/large.bin");
}

}  // namespace

BENCHMARK(BM_OpenSmallLoose);
BENCHMARK(BM_OpenSmallEntry);
BENCHMARK(BM_ReadLargePlainFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLargeEntry)->Unit(benchmark::kMillisecond);
