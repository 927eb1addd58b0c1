// Video: decoding, converting and handing over a 1280 x 720 30 fps H.264 clip through the
// engine's movie reader beside `ffmpeg -threads 1 -an -f null` on the same file, timed in the
// same run (target: the engine at 80 % of ffmpeg's rate or better); real-time playback of that
// clip polled at 60 frames a second (target: no picture dropped, at most 3 ms of main-thread
// work per frame); a 720p .mja frame with its mask against plain libjpeg-turbo decoding the
// same two JPEGs (target: at most 1.3 times its time).
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "VIDEO/CMja.h"
#include "VIDEO/IMovieDecoder.h"
#include "graphics/ImageFixtures.h"
#include "graphics/MemoryFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace velmora;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 720, kSeconds = 4, kRate = 30;

// The clip, made once with ffmpeg in the temporary folder: a moving test pattern with noise,
// so it decodes like camera footage rather than flat colour.
const std::string& Clip()
{
    static const std::string path = [] {
        const std::string file = "/tmp/velmora-bench-720p-" + std::to_string(getpid()) + ".mp4";
        const std::string command = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=30:d=" +
                                    std::to_string(kSeconds) + " -vf noise=alls=12:allf=t -c:v libx264 -preset medium " +
                                    "-crf 23 -pix_fmt yuv420p " + file;
        if (std::system(command.c_str()) != 0)
            return std::string();
        std::atexit([] { std::remove(("/tmp/velmora-bench-720p-" + std::to_string(getpid()) + ".mp4").c_str()); });
        return file;
    }();
    return path;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Every picture of the clip decoded, converted to BGRA and copied into a surface.
void BM_MovieEngine(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    CSurface surface;
    surface.create(kWidth, kHeight, ISurface::PIXEL_XRGB32);
    int64_t pictures = 0;
    for (auto _ : state) {
        auto file = std::make_unique<CFile>();
        std::string failure;
        std::unique_ptr<IMovieDecoder> movie = CreateMovieDecoder(failure);
        if (!movie || file->Open(Clip()) || movie->Open(std::move(file), kWidth, kHeight, false)) {
            state.SkipWithError("open");
            return;
        }
        for (uint32_t n = 0;; ++n) {
            // Picture n's time, rounded up to whole milliseconds: each call takes exactly one.
            const uint32_t due = (n * 1000 + kRate - 1) / kRate;
            const auto step = movie->Advance(due, surface.getRow(0), surface.getPitch(), true);
            if (step == IMovieDecoder::Step::kEnded)
                break;
            pictures += step == IMovieDecoder::Step::kNewPicture;
        }
    }
    state.counters["pictures_per_run"] = static_cast<double>(pictures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MovieEngine)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// ffmpeg's own single-threaded decode of the same file, audio off, nothing written.
void BM_MovieFfmpegCommand(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    const std::string command = "ffmpeg -v error -threads 1 -i " + Clip() + " -an -f null -";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
    state.counters["pictures_per_run"] = kSeconds * kRate;
}
BENCHMARK(BM_MovieFfmpegCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The clip played in real time as the engine's frame loop polls it, 60 times a second: the
// pictures shown (of 120), and the main thread's time in each poll.
void BM_MoviePlaybackRealTime(benchmark::State& state)
{
    if (Clip().empty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    CSurface surface;
    surface.create(kWidth, kHeight, ISurface::PIXEL_XRGB32);
    double worst = 0.0, total = 0.0;
    int64_t polls = 0, shown = 0, runs = 0;
    for (auto _ : state) {
        auto file = std::make_unique<CFile>();
        std::string failure;
        std::unique_ptr<IMovieDecoder> movie = CreateMovieDecoder(failure);
        if (!movie || file->Open(Clip()) || movie->Open(std::move(file), kWidth, kHeight, false)) {
            state.SkipWithError("open");
            return;
        }
        const Clock::time_point start = Clock::now();
        for (int frame = 0;; ++frame) {
            const Clock::time_point due = start + std::chrono::microseconds(frame * 1000000LL / 60);
            std::this_thread::sleep_until(due);
            const uint32_t elapsed =
                static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
            const Clock::time_point before = Clock::now();
            const auto step = movie->Advance(elapsed, surface.getRow(0), surface.getPitch(), false);
            const double spent = Seconds(Clock::now() - before);
            if (step == IMovieDecoder::Step::kEnded)
                break;
            worst = std::max(worst, spent);
            total += spent;
            ++polls;
            shown += step == IMovieDecoder::Step::kNewPicture;
        }
        ++runs;
    }
    state.counters["shown_per_run"] = static_cast<double>(shown) / std::max<int64_t>(runs, 1);
    state.counters["of_pictures"] = kSeconds * kRate;
    state.counters["main_ms_mean"] = polls ? total / polls * 1000.0 : 0.0;
    state.counters["main_ms_worst"] = worst * 1000.0;
}
BENCHMARK(BM_MoviePlaybackRealTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// Two 720p frames of camera-like noise, each with a grey mask.
struct MjaPair {
    std::string image[2], mask[2];
    MjaPair()
    {
        for (int i = 0; i < 2; ++i) {
            image[i] = test::NoiseJpeg(kWidth, kHeight);
            test::JpegImage grey;
            grey.width = kWidth;
            grey.height = kHeight;
            grey.components = 1;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    grey.pixels.push_back(static_cast<uint8_t>((x + y * 3 + i * 50) & 0xFF));
            mask[i] = test::WriteJpeg(grey);
        }
    }
};

const MjaPair& Pair()
{
    static const MjaPair pair;
    return pair;
}

std::string Block(const std::string& bytes)
{
    std::string out(4, '\0');
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(n >> (8 * i) & 0xFF);
    return out + bytes;
}

void BM_MjaFrameWithMask(benchmark::State& state)
{
    const MjaPair& pair = Pair();
    auto table = std::make_shared<test::MemoryFiles>();
    table->files["a.mja"] = std::string("MJA\x01\x1e\0\0\0", 8) + Block(pair.image[0]) + Block(pair.mask[0]) +
                            Block(pair.image[1]) + Block(pair.mask[1]);
    auto file = std::make_unique<test::CMemoryFile>(table);
    file->Open("a.mja");
    CMja mja;
    if (mja.Open(std::make_shared<CSurface>(), std::make_shared<CSurface>(), std::move(file), true)) {
        state.SkipWithError("open");
        return;
    }
    int64_t n = 1;
    for (auto _ : state) {
        if (mja.ShowFrame(n) != CMja::Show::kNew) {
            state.SkipWithError("frame");
            return;
        }
        n = 1 - n;  // frame 0 again means going back to the first block: one seek
    }
}
BENCHMARK(BM_MjaFrameWithMask)->Unit(benchmark::kMillisecond);

void BM_MjaPlainLibjpeg(benchmark::State& state)
{
    const MjaPair& pair = Pair();
    int n = 1;
    for (auto _ : state) {
        int width = 0, height = 0, components = 0;
        benchmark::DoNotOptimize(test::DecodeJpegPlain(pair.image[n], width, height, components));
        benchmark::DoNotOptimize(test::DecodeJpegPlain(pair.mask[n], width, height, components));
        n = 1 - n;
    }
}
BENCHMARK(BM_MjaPlainLibjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
