// Sound: Ogg decoding through CVorbis beside a bare vorbisfile loop on the same file, and Ogg Opus
// through COpus and its module beside a bare libopusfile loop (target for both: 95 % of the bare
// rate or better); the delay from an effect's Play to its first audible sample in
// the loopback mix (target: one frame plus one device period at most); the main-thread time
// to start a 5-second voice (target: under one frame, 16 ms).
#include "FILE/CFile.h"
#include "SOUND/CSoundLoaders.h"
#include "SOUND/CSoundManager.h"
#include "SOUND/COpus.h"
#include "SOUND/CVorbis.h"
#include "SOUND/OpenAL/CAlDevice.h"
#include "SOUND/OpenAL/CAlSound.h"
#include "graphics/MemoryFile.h"
#include "sound/SoundFixtures.h"

#include <benchmark/benchmark.h>
#include <opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstring>

using namespace velmora;

namespace {

// Ten seconds of a stereo chord with a little noise: decodes like music.
const std::string& Music()
{
    static const std::string ogg = [] {
        std::string pcm = test::Tone(220, 10.0, 44100, 2, 0.3);
        const std::string fifth = test::Tone(330, 10.0, 44100, 2, 0.2);
        std::vector<int16_t> a = test::Samples(pcm), b = test::Samples(fifth);
        uint32_t seed = 7;
        for (size_t i = 0; i < a.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const int v = a[i] + b[i] + int((seed >> 16) % 600) - 300;
            const int16_t s = static_cast<int16_t>(std::max(-32768, std::min(32767, v)));
            std::memcpy(&pcm[2 * i], &s, 2);
        }
        return test::EncodeVorbis(pcm, 2);
    }();
    return ogg;
}

constexpr uint32_t kChunk = 44100 * 4;  // what a streaming player asks for: one second

void BM_VorbisEngine(benchmark::State& state)
{
    test::CMemoryFileFactory files;
    files.Add("m.ogg", Music());
    std::shared_ptr<CFile> file = files.Create();
    file->Open("m.ogg");
    CVorbis vorbis;
    if (vorbis.Open(file)) {
        state.SkipWithError("open");
        return;
    }
    std::vector<char> buffer(kChunk);
    int64_t bytes = 0;
    for (auto _ : state) {
        vorbis.Rewind();
        for (int32_t got; (got = vorbis.Read(buffer.data(), kChunk)) > 0;) {
            bytes += got;
            if (static_cast<uint32_t>(got) < kChunk)
                break;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_VorbisEngine)->Unit(benchmark::kMillisecond);

void BM_VorbisBare(benchmark::State& state)
{
    const std::string& ogg = Music();
    std::vector<char> buffer(kChunk);
    int64_t bytes = 0;
    for (auto _ : state) {
        OggVorbis_File vf;
        ov_open_callbacks(nullptr, &vf, ogg.data(), static_cast<long>(ogg.size()), OV_CALLBACKS_NOCLOSE);
        int section = 0;
        for (long got; (got = ov_read(&vf, buffer.data(), static_cast<int>(kChunk), 0, 2, 1, &section)) != 0;) {
            if (got > 0)
                bytes += got;
        }
        ov_clear(&vf);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_VorbisBare)->Unit(benchmark::kMillisecond);

// The tests' stereo phrase at 96 kbit/s, as a game's music is encoded.
std::string OpusMusic()
{
    std::string bytes;
    CFile file;
    if (!file.Open(VELMORA_TEST_DATA "/sound/data/music.opus"))
        ReadAll(file, bytes);
    return bytes;
}

constexpr uint32_t kOpusChunk = 48000 * 4;

// A looping player's work: back to the start (a fresh decoder), then the whole track.
void BM_OpusEngine(benchmark::State& state)
{
    test::CMemoryFileFactory files;
    files.Add("m.opus", OpusMusic());
    std::shared_ptr<CFile> file = files.Create();
    file->Open("m.opus");
    COpus opus;
    if (opus.Open(file)) {
        state.SkipWithError("open");
        return;
    }
    std::vector<char> buffer(kOpusChunk);
    int64_t bytes = 0;
    for (auto _ : state) {
        opus.Rewind();
        for (int32_t got; (got = opus.Read(buffer.data(), kOpusChunk)) > 0;) {
            bytes += got;
            if (static_cast<uint32_t>(got) < kOpusChunk)
                break;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OpusEngine)->Unit(benchmark::kMillisecond);

void BM_OpusBare(benchmark::State& state)
{
    const std::string opus = OpusMusic();
    std::vector<opus_int16> buffer(kOpusChunk / 2);
    int64_t bytes = 0;
    for (auto _ : state) {
        int error = 0;
        OggOpusFile* of = op_open_memory(reinterpret_cast<const unsigned char*>(opus.data()), opus.size(), &error);
        if (!of) {
            state.SkipWithError("open");
            return;
        }
        for (int got; (got = op_read_stereo(of, buffer.data(), int(buffer.size()))) > 0;)
            bytes += got * 4;
        op_free(of);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_OpusBare)->Unit(benchmark::kMillisecond);

// The effects of a game on the loopback device: Play, then frames of 735 samples mixed.
struct Loopback {
    test::CMemoryFileFactory files;
    CSoundLoaders loaders{files};
    CAlSoundFactory players;
    std::unique_ptr<CSoundManager> manager;
    bool failed = false;

    Loopback()
    {
        std::string failure;
        failed = CAlDevice::OpenLoopback(failure);
        loaders.Add(std::make_shared<CVorbisLoader>());
        loaders.Add(std::make_shared<CWaveLoader>());
        // An effect that is loud from its first sample; a voice of five seconds.
        files.Add("se.wav", test::Wave(test::Tone(1000, 0.3, 44100, 1, 0.5).replace(0, 2, "\xff\x3f", 2)));
        files.Add("voice.ogg", test::EncodeVorbis(test::Tone(180, 5.0, 44100, 1, 0.4)));
        manager = std::make_unique<CSoundManager>(players, loaders);
    }
    ~Loopback()
    {
        manager.reset();
        CAlDevice::Close();
    }
};

void BM_SePlayToFirstSample(benchmark::State& state)
{
    Loopback loop;
    if (loop.failed) {
        state.SkipWithError("no loopback device");
        return;
    }
    constexpr uint32_t kFrame = 735;
    std::vector<float> mix(kFrame * 2);
    double worst = 0.0, total = 0.0;
    int64_t runs = 0;
    for (auto _ : state) {
        const int32_t handle = loop.manager->Play("se", true, false, 1000);
        uint32_t delay = 0;
        bool heard = false;
        for (int frame = 0; frame < 10 && !heard; ++frame) {
            CAlDevice::Render(mix.data(), kFrame);
            for (uint32_t i = 0; i < kFrame && !heard; ++i) {
                if (mix[2 * i] != 0.0f || mix[2 * i + 1] != 0.0f)
                    heard = true;
                else
                    ++delay;
            }
        }
        loop.manager->Remove(handle);
        for (int frame = 0; frame < 2; ++frame)
            CAlDevice::Render(mix.data(), kFrame);  // the mixer lets the removed source go
        const double ms = delay * 1000.0 / 44100.0;
        worst = std::max(worst, ms);
        total += ms;
        ++runs;
    }
    state.counters["delay_ms_mean"] = runs ? total / runs : 0.0;
    state.counters["delay_ms_worst"] = worst;
}
BENCHMARK(BM_SePlayToFirstSample)->Iterations(200);

void BM_StartFiveSecondVoice(benchmark::State& state)
{
    Loopback loop;
    if (loop.failed) {
        state.SkipWithError("no loopback device");
        return;
    }
    for (auto _ : state) {
        const int32_t handle = loop.manager->Play("voice", true, false, 1000);
        state.PauseTiming();
        loop.manager->Remove(handle);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartFiveSecondVoice)->Unit(benchmark::kMillisecond);

}  // namespace
