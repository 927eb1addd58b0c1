// The engine's mix, captured through the loopback device with -audio, measured in frequency
// and level: intro and loop of the music, a one-shot and a fading looped effect, a cross-fade,
// silence after sstop, and what get_sound_info reported; an Opus track against its reference.
#include "SOUND/CWave.h"
#include "SoundFixtures.h"
#include "graphics/MemoryFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace velmora {
namespace {

constexpr double kRate = 44100.0;

// The samples of a WAVE file, interleaved, as floats.
std::vector<float> AllChannels(const std::string& wavBytes, uint32_t& channels, uint32_t& rate)
{
    test::CMemoryFileFactory files;
    files.Add("x.wav", wavBytes);
    std::shared_ptr<CFile> file = files.Create();
    CWave wave;
    if (file->Open("x.wav") || wave.Open(file))
        return {};
    channels = wave.GetChannels();
    rate = wave.GetSampleRate();
    std::string pcm(wave.GetDataSize(), '\0');
    pcm.resize(static_cast<size_t>(std::max(0, wave.Read(pcm.data(), static_cast<uint32_t>(pcm.size())))));
    std::vector<float> out;
    for (int16_t sample : test::Samples(pcm))
        out.push_back(sample / 32768.0f);
    return out;
}

// The captured file's left channel as floats.
std::vector<float> LeftChannel(const std::string& wavBytes, uint32_t& channels)
{
    uint32_t rate = 0;
    const std::vector<float> all = AllChannels(wavBytes, channels, rate);
    std::vector<float> left;
    for (size_t i = 0; i < all.size(); i += channels)
        left.push_back(all[i]);
    return left;
}

// Amplitude of `frequency` in a Hann-windowed stretch of 2048 samples centred on `seconds`.
double Level(const std::vector<float>& signal, double seconds, double frequency)
{
    constexpr size_t kWindow = 2048;
    const size_t centre = static_cast<size_t>(seconds * kRate);
    if (centre < kWindow / 2 || centre + kWindow / 2 > signal.size())
        return -1.0;
    double re = 0.0, im = 0.0, weights = 0.0;
    for (size_t i = 0; i < kWindow; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kWindow - 1));
        const double x = signal[centre - kWindow / 2 + i] * w;
        const double phase = 2.0 * M_PI * frequency * double(i) / kRate;
        re += x * std::cos(phase);
        im -= x * std::sin(phase);
        weights += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / weights;
}

double Peak(const std::vector<float>& signal, double from, double to)
{
    double peak = 0.0;
    for (size_t i = static_cast<size_t>(from * kRate); i < static_cast<size_t>(to * kRate) && i < signal.size(); ++i)
        peak = std::max(peak, double(std::fabs(signal[i])));
    return peak;
}

struct Capture {
    test::TempDir work;
    test::ProcessResult process;
    std::string wav;
    std::map<std::string, std::string> vars;
};

// Timeline of the script, in seconds of the mix (frame n is mixed from n × 17066/1024 ms):
//   0.0 music: op_a (440 Hz, 0.5 s) then op_b (880 Hz, 0.5 s) looping
//   1.5 one-shot effect, 2000 Hz, 0.2 s, at full volume
//   2.0 looping effect, 1300 Hz; 2.5 faded out over 0.5 s
//   3.2 cross-fade over 0.5 s to the third track, 660 Hz
//   4.2 sstop
const char* const kScript =
    "[&linetag allow=0]\n"
    "[splay file=bgm/op_a]\n[wait time=1500]\n"
    "[seplay id=hit file=se/hit]\n[wait time=500]\n"
    "[seplay id=lp file=se/loop loop=1]\n[wait time=500]\n"
    "[sefadeout id=lp time=500]\n[wait time=700]\n"
    "[sxfade file=bgm/third time=500]\n[wait time=1000]\n"
    "[var name=t.x system=get_sound_info name=f.info]\n"
    "[sstop]\n[wait time=100]\n"
    "[var name=t.x system=get_sound_info name=f.after]\n[stop]\n";

// Plays WORK/game headless for FRAMES frames, its mix in WORK/mix.wav (-audio) and its variables
// at the end in WORK/vars.txt.
test::ProcessResult PlayMixed(const test::TempDir& work, int frames)
{
    return test::RunProcess(VELMORA_EXECUTABLE,
                            {work / "game", "-frames", std::to_string(frames), "-vars", work / "vars.txt", "-log", "2",
                             "-savedir", work / "save", "-audio", work / "mix.wav", "-fixedstep", "-headless"},
                            {"XDG_DATA_HOME=" + work.Path()});
}

void RunCapture(int frames, Capture& capture)
{
    test::TempDir& game = capture.work;
    game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("game/main.iet", kScript);
    game.Write("game/bgm/op_a.ogg", test::EncodeVorbis(test::Tone(440, 0.5, 44100, 1, 0.25)));
    game.Write("game/bgm/op_b.ogg", test::EncodeVorbis(test::Tone(880, 0.5, 44100, 1, 0.25)));
    game.Write("game/bgm/third.ogg", test::EncodeVorbis(test::Tone(660, 1.0, 44100, 2, 0.25), 2));
    game.Write("game/se/hit.wav", test::Wave(test::Tone(2000, 0.2, 44100, 1, 0.25)));
    game.Write("game/se/loop.wav", test::Wave(test::Tone(1300, 0.3, 44100, 1, 0.25)));
    capture.process = PlayMixed(game, frames);
    capture.wav = test::ReadFileBytes(game / "mix.wav");
    std::istringstream lines(test::ReadFileBytes(game / "vars.txt"));
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            capture.vars[line.substr(0, eq)] = line.substr(eq + 1);
    }
}

TEST(SoundCapture, TheMixFollowsTheScript)
{
    Capture run;
    RunCapture(290, run);
    ASSERT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.process.err, "");  // nothing at level 1 or 2
    uint32_t channels = 0;
    const std::vector<float> mix = LeftChannel(run.wav, channels);
    EXPECT_EQ(channels, 2u);
    // 290 frames of 44100 × 17066 / 1024000 samples, the fraction carried.
    EXPECT_EQ(mix.size(), size_t(290ull * 44100 * 17066 / 1024000));

    // Every tone is mixed at the same amplitude, so one reference level serves them all.
    const double full = Level(mix, 0.25, 440);
    ASSERT_GT(full, 0.1);
    auto near = [&](double level) { return level > full * 0.8 && level < full * 1.25; };
    auto absent = [&](double level) { return level < full * 0.02; };

    // The intro once, then the loop part over and over.
    EXPECT_TRUE(absent(Level(mix, 0.25, 880)));
    for (double t : {0.75, 1.25, 1.75, 2.75, 3.1}) {
        EXPECT_TRUE(near(Level(mix, t, 880))) << t;
        EXPECT_TRUE(absent(Level(mix, t, 440))) << t;
    }
    // The one-shot effect starts within a frame and plays 0.2 s at the same level.
    EXPECT_TRUE(absent(Level(mix, 1.45, 2000)));
    EXPECT_TRUE(near(Level(mix, 1.6, 2000)));
    EXPECT_TRUE(absent(Level(mix, 1.8, 2000)));
    // The looping effect, then its fade-out: lower half-way, gone at the end.
    EXPECT_TRUE(near(Level(mix, 2.25, 1300)));
    EXPECT_TRUE(near(Level(mix, 2.45, 1300)));
    const double midFade = Level(mix, 2.9, 1300);
    EXPECT_LT(midFade, full * 0.6);
    EXPECT_GT(midFade, full * 0.02);
    EXPECT_TRUE(absent(Level(mix, 3.1, 1300)));
    // The cross-fade: both tracks half-way, the new one alone after it (a stereo track, which
    // reaches the left channel without the centre panning of the mono ones).
    EXPECT_TRUE(absent(Level(mix, 3.1, 660)));
    EXPECT_GT(Level(mix, 3.45, 660), full * 0.05);
    EXPECT_GT(Level(mix, 3.45, 880), full * 0.05);
    for (double t : {3.8, 4.1}) {
        EXPECT_GT(Level(mix, t, 660), full * 0.8) << t;
        EXPECT_TRUE(absent(Level(mix, t, 880))) << t;
    }
    // sstop (each wait ends on a frame, so the script runs a few frames behind the plan): silence.
    EXPECT_GT(Peak(mix, 4.1, 4.2), 0.1);
    EXPECT_EQ(Peak(mix, 4.35, 4.8), 0.0);

    EXPECT_EQ(run.vars["f.info.playing"], "2");
    EXPECT_EQ(run.vars["f.info.size"], "0");  // both effects are gone by then
    EXPECT_EQ(run.vars["f.after.playing"], "0");
}

TEST(SoundCapture, AFixedStepRunWritesTheSameMixEveryTime)
{
    Capture first, second;
    RunCapture(120, first);
    RunCapture(120, second);
    ASSERT_FALSE(first.wav.empty());
    EXPECT_TRUE(first.wav == second.wav);
}

// 16-bit PCM as 8-bit unsigned samples.
std::string ToEightBits(const std::string& pcm)
{
    std::string out;
    for (int16_t sample : test::Samples(pcm))
        out.push_back(static_cast<char>((sample >> 8) + 128));
    return out;
}

// An intro (440 Hz, 0.3 s) whose loop part (880 Hz) differs in rate, channels or bit depth:
// the loop part is refused with one line, and the intro loops on its own at its own pitch.
TEST(SoundCapture, ALoopPartOfAnotherLayoutLeavesTheIntroLoopingAlone)
{
    const std::string intro = test::Wave(test::Tone(440, 0.3, 44100, 1, 0.25));
    const struct {
        const char* what;
        const char* extension;
        std::string introFile, loopFile;
        const char* loopLayout;
    } cases[] = {
        {"rate", "wav", intro, test::Wave(test::Tone(880, 0.3, 22050, 1, 0.25), 1, 22050),
         "22050 Hz, 1 channel, 16 bits"},
        {"channels", "wav", intro, test::Wave(test::Tone(880, 0.3, 44100, 2, 0.25), 2),
         "44100 Hz, 2 channels, 16 bits"},
        {"bits", "wav", intro, test::Wave(ToEightBits(test::Tone(880, 0.3, 44100, 1, 0.25)), 1, 44100, 8),
         "44100 Hz, 1 channel, 8 bits"},
        {"ogg channels", "ogg", test::EncodeVorbis(test::Tone(440, 0.3, 44100, 1, 0.25)),
         test::EncodeVorbis(test::Tone(880, 0.3, 44100, 2, 0.25), 2), "44100 Hz, 2 channels, 16 bits"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir game;
        game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("game/main.iet", "[&linetag allow=0]\n[splay file=bgm/op_a]\n[wait time=2000]\n[stop]\n");
        game.Write(std::string("game/bgm/op_a.") + c.extension, c.introFile);
        game.Write(std::string("game/bgm/op_b.") + c.extension, c.loopFile);
        test::ProcessResult process = test::RunProcess(
            VELMORA_EXECUTABLE,
            {game / "game", "-frames", "60", "-log", "2", "-savedir", game / "save", "-audio", game / "mix.wav",
             "-fixedstep", "-headless"},
            {"XDG_DATA_HOME=" + game.Path()});
        ASSERT_EQ(process.exitCode, 0) << process.err;
        EXPECT_EQ(process.err, std::string("sound: the loop part bgm\\op_b.") + c.extension + " (" + c.loopLayout +
                                   ") differs from its intro bgm\\op_a." + c.extension +
                                   " (44100 Hz, 1 channel, 16 bits); the intro loops on its own\n");
        uint32_t channels = 0;
        const std::vector<float> mix = LeftChannel(test::ReadFileBytes(game / "mix.wav"), channels);
        const double full = Level(mix, 0.15, 440);
        ASSERT_GT(full, 0.1);
        for (double t : {0.45, 0.75}) {
            EXPECT_GT(Level(mix, t, 440), full * 0.8) << t;  // the intro again, whole
            EXPECT_LT(Level(mix, t, 880), full * 0.02) << t;
        }
    }
}

// An Opus track as a game ships it plays without conversion: the engine's 44.1 kHz mix of the
// 48 kHz stream matches what opusdec decodes from the same file at 44.1 kHz (the reference beside
// the fixture), apart from the two resamplers' small differences.
TEST(SoundCapture, AnOpusTrackMixesLikeItsOpusdecReference)
{
    test::TempDir game;
    game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("game/main.iet", "[&linetag allow=0]\n[splay file=bgm/music]\n[wait time=2000]\n[stop]\n");
    game.Write("game/bgm/music.opus", test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/sound/data/music.opus"));
    const test::ProcessResult run = test::RunProcess(
        VELMORA_EXECUTABLE,
        {game / "game", "-frames", "45", "-log", "2", "-savedir", game / "save", "-audio", game / "mix.wav",
         "-fixedstep", "-headless"},
        {"XDG_DATA_HOME=" + game.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    uint32_t channels = 0, rate = 0, referenceChannels = 0, referenceRate = 0;
    const std::vector<float> mix = AllChannels(test::ReadFileBytes(game / "mix.wav"), channels, rate);
    const std::vector<float> reference = AllChannels(
        test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/sound/data/music-44100.wav"), referenceChannels,
        referenceRate);
    ASSERT_EQ(channels, 2u);
    ASSERT_EQ(referenceChannels, 2u);
    ASSERT_EQ(referenceRate, rate);
    ASSERT_GT(mix.size(), reference.size() + 2 * 4410);

    // The music starts within the first frame; find its offset, then compare the whole track.
    double best = -1.0;
    size_t lag = 0;
    for (size_t shift = 0; shift < 2 * 1024; shift += 2) {
        double sum = 0.0;
        for (size_t i = 0; i < reference.size(); ++i)
            sum += double(mix[shift + i]) * reference[i];
        if (sum > best) {
            best = sum;
            lag = shift;
        }
    }
    double error = 0.0, energy = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double d = double(mix[lag + i]) - reference[i];
        error += d * d;
        energy += double(reference[i]) * reference[i];
    }
    ASSERT_GT(energy, 0.0);
    const double relative = std::sqrt(error / energy);
    // About 0.04 here (-28 dB), all of it the resamplers; a swapped channel or a wrong rate is near 1.
    EXPECT_LT(relative, 0.06) << "lag " << lag / 2 << " samples";
}

// Music loops unless loop="0". An intro NAME_a runs on into NAME_b, which loops; with loop="0"
// the pair plays through once: still playing in the loop part, stopped after it.
TEST(SoundCapture, AnIntroRunsIntoItsLoopPartWhichLoopsUnlessLoopIsZero)
{
    struct Case {
        const char* loop;
        const char* inLoopPart;  // get_sound_info's playing at 0.75 s (1 once, 2 looping)
        const char* after;       // at 1.25 s, past the loop part's end
    } cases[] = {{"", "2", "2"}, {" loop=0", "1", "0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        test::TempDir game;
        game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("game/main.iet", std::string("[&linetag allow=0]\n[splay file=bgm/m_a") + c.loop +
                                        "]\n[wait time=750]\n[var name=t.x system=get_sound_info name=f.a]\n"
                                        "[wait time=500]\n[var name=t.x system=get_sound_info name=f.b]\n[exit]\n");
        game.Write("game/bgm/m_a.wav", test::Wave(test::Tone(440, 0.5, 44100, 1, 0.25)));
        game.Write("game/bgm/m_b.wav", test::Wave(test::Tone(880, 0.5, 44100, 1, 0.25)));
        const test::ProcessResult process = PlayMixed(game, 120);
        EXPECT_EQ(process.err, "");
        std::map<std::string, std::string> vars = test::ReadVarsFile(game / "vars.txt");
        EXPECT_EQ(vars["f.a.playing"], c.inLoopPart);
        EXPECT_EQ(vars["f.b.playing"], c.after);
    }
}

// The player's mute and master volume scale the music and the effects on top of the game's
// own volumes (s.bgmvol and the share sgain gives the music); a mute given in the middle
// silences what already plays.
TEST(SoundCapture, ThePlayersMuteAndMasterVolumeScaleTheMix)
{
    struct Case {
        const char* settings;  // before the music starts
        double music;          // its level against full, at 0.25 s
        double effect;         // the effect's, at 0.6 s
    };
    const Case cases[] = {
        {"", 1.0, 1.0},
        {"[var name=s.pref.mastervol data=500]", 0.5, 0.5},
        {"[var name=s.pref.mute data=1]", 0.0, 0.0},
        {"[var name=s.pref.mastervol data=500][var name=s.bgmvol data=500]", 0.25, 0.5},
        // The game's own share of the music leaves the effects alone, and stacks with the master.
        {"[sgain vol=250]", 0.25, 1.0},
        {"[var name=s.pref.mastervol data=500][sgain vol=500]", 0.25, 0.5},
    };
    double full = 0.0;
    for (const Case& c : cases) {
        test::TempDir game;
        game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("game/main.iet", std::string("[&linetag allow=0]\n") + c.settings +
                                        "[splay file=bgm/tone]\n[wait time=500]\n[seplay id=hit file=se/hit]\n"
                                        "[wait time=400]\n[var name=s.pref.mute data=1]\n[stop]\n");
        game.Write("game/bgm/tone.ogg", test::EncodeVorbis(test::Tone(440, 2.0, 44100, 1, 0.25)));
        game.Write("game/se/hit.wav", test::Wave(test::Tone(2000, 0.5, 44100, 1, 0.25)));
        const test::ProcessResult process = PlayMixed(game, 75);
        ASSERT_EQ(process.exitCode, 0) << process.err;
        uint32_t channels = 0;
        const std::vector<float> mix = LeftChannel(test::ReadFileBytes(game / "mix.wav"), channels);
        if (full == 0.0)
            full = Level(mix, 0.25, 440);
        ASSERT_GT(full, 0.1);
        auto about = [&](double level, double expected) { return std::fabs(level - full * expected) < full * 0.1; };
        EXPECT_TRUE(about(Level(mix, 0.25, 440), c.music)) << c.settings << ": " << Level(mix, 0.25, 440) / full;
        EXPECT_TRUE(about(Level(mix, 0.7, 2000), c.effect)) << c.settings << ": " << Level(mix, 0.7, 2000) / full;
        EXPECT_EQ(Peak(mix, 1.05, 1.2), 0.0) << c.settings << ": the mute at 0.9 s silences everything";
    }
}

// While self-voicing speaks a page (with -tts, for the length estimated from its text and rate),
// the music and the effects keep s.pref.speech.duck percent of their level and the voice all of
// it; afterwards every level is back exactly. The transcript shows the settings applied.
TEST(SoundCapture, SelfVoicingLowersTheMusicAndEffectsWhileItSpeaks)
{
    struct Case {
        const char* name;
        const char* settings;
        // Music and effect levels (of the full level) at 0.5, 1.9, 2.8 and 4.6 s; the voice stays.
        std::vector<double> levels;
        const char* transcriptStart;
    } cases[] = {
        // 28 characters: 0.3 + 28 / 14 s after the text at 1.0 s, then 0.3 s back up.
        {"the default keeps half", "", {1.0, 0.5, 0.5, 1.0}, "Twenty-eight letters of text"},
        {"100 leaves the mix alone", "[var name=s.pref.speech.duck data=100]", {1.0, 1.0, 1.0, 1.0},
         "Twenty-eight letters of text"},
        {"0 silences the music while it speaks", "[var name=s.pref.speech.duck data=0]", {1.0, 0.0, 0.0, 1.0},
         "Twenty-eight letters of text"},
        // Three times as fast: the utterance is over before 2.8 s.
        {"a faster rate ends it sooner", "[var name=s.pref.speech.rate data=100]", {1.0, 0.5, 1.0, 1.0},
         "[settings] rate=100 volume=100 voice=\nTwenty-eight letters of text"},
    };
    const double times[] = {0.5, 1.9, 2.8, 4.6};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        game.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("game/main.iet", std::string("[&linetag allow=0]\n") + c.settings +
                                        "[var name=s.pref.selfvoicing data=1]\n[splay file=bgm/tone]\n"
                                        "[seplay id=hum file=se/hum loop=1]\n[voice id=v file=vo/line loop=1]\n"
                                        "[wait time=1000]\nTwenty-eight letters of text@\n[stop]\n");
        game.Write("game/bgm/tone.ogg", test::EncodeVorbis(test::Tone(440, 2.0, 44100, 1, 0.2)));
        game.Write("game/se/hum.wav", test::Wave(test::Tone(2000, 0.5, 44100, 1, 0.2)));
        game.Write("game/vo/line.wav", test::Wave(test::Tone(1300, 0.5, 44100, 1, 0.2)));
        const test::ProcessResult process = test::RunProcess(
            VELMORA_EXECUTABLE, {game / "game", "-frames", "300", "-log", "2", "-savedir", game / "save", "-audio",
                                 game / "mix.wav", "-tts", game / "tts.txt", "-vars", game / "vars.txt", "-fixedstep",
                                 "-headless"},
            {"XDG_DATA_HOME=" + game.Path()});
        ASSERT_EQ(process.exitCode, 0) << process.err;
        EXPECT_EQ(test::ReadFileBytes(game / "tts.txt"), std::string(c.transcriptStart) + "\n");
        uint32_t channels = 0;
        const std::vector<float> mix = LeftChannel(test::ReadFileBytes(game / "mix.wav"), channels);
        const double full = Level(mix, 0.5, 440);
        ASSERT_GT(full, 0.05);
        for (size_t i = 0; i < std::size(times); ++i) {
            const double t = times[i];
            EXPECT_NEAR(Level(mix, t, 440) / full, c.levels[i], 0.08) << "music at " << t;
            EXPECT_NEAR(Level(mix, t, 2000) / full, c.levels[i], 0.08) << "effect at " << t;
            EXPECT_NEAR(Level(mix, t, 1300) / full, 1.0, 0.08) << "voice at " << t;
        }
        // Nothing of the lowering is kept as a setting.
        const std::string vars = test::ReadFileBytes(game / "vars.txt");
        EXPECT_NE(vars.find("s.pref.mastervol=1000\n"), std::string::npos) << vars;
        EXPECT_NE(vars.find("s.bgmvol=1000\n"), std::string::npos) << vars;
    }
}

}  // namespace
}  // namespace velmora
