// The video tag through the engine executable, headless, on movies made here with ffmpeg.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "SOUND/CWave.h"
#include "support/TestSupport.h"
#include "video/MjaFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

namespace velmora::test {
namespace {

// A 64 x 48 movie, red for 0.5 s then blue, with a 440 Hz tone; true on failure.
bool MakeMovie(const std::string& path, const std::string& codec)
{
    ProcessResult made = RunProcess(
        "/usr/bin/ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=64x48:r=30:d=0.5", "-f", "lavfi", "-i",
                   "color=c=blue:s=64x48:r=30:d=0.5", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                   "-filter_complex", "[0:v][1:v]concat=n=2:v=1:a=0[v]", "-map", "[v]", "-map", "2:a", "-c:v", codec,
                   "-pix_fmt", "yuv420p", path});
    return made.exitCode != 0;
}

// The shot's centre pixel as 0xRRGGBB.
uint32_t CentrePixel(const std::string& path)
{
    CFile file;
    CPng png;
    CSurface surface;
    if (file.Open(path) || png.load(&surface, file))
        return 0xFFFFFFFFu;
    const uint8_t* p = surface.getRow(surface.getHeight() / 2) + surface.getWidth() / 2 * 4;
    return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
}

// Which of red, green, blue, black the pixel is nearest to.
std::string Colour(uint32_t pixel)
{
    const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    if (r > 160 && g < 90 && b < 90)
        return "red";
    if (g > 160 && r < 90 && b < 90)
        return "green";
    if (b > 160 && r < 90 && g < 90)
        return "blue";
    if (r < 40 && g < 40 && b < 40)
        return "black";
    std::ostringstream out;
    out << std::hex << pixel;
    return out.str();
}

// The left channel of a captured mix (16-bit PCM) as floats.
std::vector<float> LeftChannel(const std::string& path)
{
    auto file = std::make_shared<CFile>();
    CWave wave;
    if (file->Open(path) || wave.Open(file) || wave.GetBitsPerSample() != 16)
        return {};
    std::string pcm(wave.GetDataSize(), '\0');
    pcm.resize(static_cast<size_t>(std::max(0, wave.Read(pcm.data(), static_cast<uint32_t>(pcm.size())))));
    std::vector<float> left;
    const size_t step = 2 * wave.GetChannels();
    for (size_t i = 0; i + 1 < pcm.size(); i += step)
        left.push_back(static_cast<int16_t>(uint8_t(pcm[i]) | uint8_t(pcm[i + 1]) << 8) / 32768.0f);
    return left;
}

// Amplitude of `frequency` in a Hann-windowed stretch of 2048 samples (44100 Hz) centred on
// `seconds`; -1 outside the signal.
double Level(const std::vector<float>& signal, double seconds, double frequency)
{
    constexpr size_t kWindow = 2048;
    constexpr double kRate = 44100.0;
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

struct EngineRun {
    ProcessResult process;
    std::map<std::string, std::string> vars;
    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
};

class VideoExecutableTest : public ::testing::Test {
protected:
    EngineRun Play(const std::string& main, const std::string& input, const std::string& shots,
                   const std::vector<std::string>& extra = {})
    {
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=128\nHEIGHT=128\n");
        game.Write("main.iet", main);
        std::vector<std::string> args{game.Path(), "-frames", "400", "-vars", work / "vars.txt", "-log", "2",
                                      "-savedir", work / "save", "-fixedstep", "-headless"};
        // Valueless switches last, so that none takes the next word as its value.
        args.insert(args.end() - 2, extra.begin(), extra.end());
        if (!input.empty()) {
            args.push_back("-input");
            args.push_back(work.Write("input.txt", input));
        }
        if (!shots.empty()) {
            args.push_back("-shots");
            args.push_back(shots);
        }
        EngineRun run;
        run.process = RunProcess(program, args, {"XDG_DATA_HOME=" + work.Path()});
        run.vars = ReadVarsFile(work / "vars.txt");
        return run;
    }

    std::string program = VELMORA_EXECUTABLE;

    TempDir game;
    TempDir work;
};

// Red then blue at the movie's times, the wait ending at its end, for both codec families.
TEST_F(VideoExecutableTest, MoviePlaysLetterBoxedAndTheWaitEndsAtItsEnd)
{
    for (const auto& [name, codec] : std::map<std::string, std::string>{{"tiny.wmv", "wmv2"}, {"tiny.mp4", "libx264"}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(MakeMovie(game / name, codec));
        EngineRun run = Play("[video file=" + name + "][var name=f.done data=1][exit]\n", "",
                             "10:" + work / "a.png" + ",45:" + work / "b.png");
        EXPECT_EQ(run.process.exitCode, 0);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.Var("f.done"), "1");
        EXPECT_EQ(Colour(CentrePixel(work / "a.png")), "red");
        EXPECT_EQ(Colour(CentrePixel(work / "b.png")), "blue");
        // 64 x 48 in a 128 x 128 game: 96 rows of movie between black bands.
        CFile file;
        CPng png;
        CSurface shot;
        ASSERT_FALSE(file.Open(work / "b.png") || png.load(&shot, file));
        EXPECT_EQ(Colour(*reinterpret_cast<const uint32_t*>(shot.getRow(4) + 64 * 4) & 0xFFFFFF), "black");
        EXPECT_EQ(Colour(*reinterpret_cast<const uint32_t*>(shot.getRow(123) + 64 * 4) & 0xFFFFFF), "black");
        EXPECT_EQ(Colour(*reinterpret_cast<const uint32_t*>(shot.getRow(20) + 64 * 4) & 0xFFFFFF), "blue");
    }
}

// An engine outside its build, with no movie module beside it or installed, looks nowhere else:
// the movie ends at once, the log says why once, and the game goes on.
TEST_F(VideoExecutableTest, WithoutTheMovieModuleMoviesEndAndTheGameGoesOn)
{
    ASSERT_FALSE(MakeMovie(game / "tiny.wmv", "wmv2"));
    TempDir elsewhere;
    program = elsewhere.Write("velmora", ReadFileBytes(VELMORA_EXECUTABLE));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    EngineRun run = Play("[video file=tiny.wmv][var name=f.a data=1][video file=tiny.wmv][var name=f.b data=1][exit]\n",
                         "", "");
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    EXPECT_EQ(run.Var("f.a"), "1");
    EXPECT_EQ(run.Var("f.b"), "1");
    size_t lines = 0;
    for (size_t at = run.process.err.find("velmora-ffmpeg.so cannot be loaded"); at != std::string::npos;
         at = run.process.err.find("velmora-ffmpeg.so cannot be loaded", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << run.process.err;
}

// A click skips mode 1; mode 2 ignores it; missing, junk and cut movies end their wait cleanly,
// the first two with a line each (a cut movie plays what it holds).
TEST_F(VideoExecutableTest, SkipModesAndMissingMovies)
{
    ASSERT_FALSE(MakeMovie(game / "tiny.wmv", "wmv2"));
    // A movie cut short after its header, and one that is no movie at all.
    const std::string whole = ReadFileBytes(game / "tiny.wmv");
    game.Write("cut.wmv", whole.substr(0, whole.size() / 3));
    game.Write("junk.wmv", std::string(5000, '\x5A'));
    EngineRun run = Play("[video file=tiny.wmv][var name=f.a data=1][var name=f.t1 data=$s.clickskip]\n"
                         "[video file=tiny.wmv skip=2][var name=f.b data=1]\n"
                         "[video file=missing.wmv][video file=junk.wmv][video file=cut.wmv]"
                         "[var name=f.c data=1]\n"
                         "[video file=tiny.wmv skip=0][var name=f.d data=1][exit]\n",
                         "10 click 64 64\n40 click 64 64\n50 rclick 64 64\n",
                         "8:" + work / "a.png" + ",12:" + work / "b.png" + ",45:" + work / "c.png");
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.process.err, "main.iet(3): [video file=\"missing.wmv\"] 指定されたファイルは見つかりません。\n"
                               "main.iet(3): [video file=\"junk.wmv\"] 指定されたファイルは非対応形式です。\n");
    EXPECT_EQ(run.Var("f.a"), "1");
    EXPECT_EQ(run.Var("f.b"), "1");
    EXPECT_EQ(run.Var("f.c"), "1");
    EXPECT_EQ(run.Var("f.d"), "1");
    EXPECT_EQ(run.Var("s.clickskip"), "1");
    EXPECT_EQ(Colour(CentrePixel(work / "a.png")), "red");
    // Skipped at frame 10: the second movie starts over in red; the click at 40 does not stop it.
    EXPECT_EQ(Colour(CentrePixel(work / "b.png")), "red");
    EXPECT_EQ(Colour(CentrePixel(work / "c.png")), "blue");
}

// Frames first..last as shots named f<frame>.png; their centre colours in order.
std::string ShotList(const TempDir& work, int first, int last)
{
    std::string list;
    for (int frame = first; frame <= last; ++frame)
        list += (list.empty() ? "" : ",") + std::to_string(frame) + ":" + work / ("f" + std::to_string(frame) + ".png");
    return list;
}

// The colours of consecutive shots as runs: "red 6, green 6, ...".
std::vector<std::pair<std::string, int>> ColourRuns(const TempDir& work, int first, int last)
{
    std::vector<std::pair<std::string, int>> runs;
    for (int frame = first; frame <= last; ++frame) {
        const std::string colour = Colour(CentrePixel(work / ("f" + std::to_string(frame) + ".png")));
        if (runs.empty() || runs.back().first != colour)
            runs.emplace_back(colour, 0);
        ++runs.back().second;
    }
    return runs;
}

// The scenario: a click skips the first movie, the second ignores a left click, then a
// .mja found by its name without extension cycles red, green, blue every 0.1 s on a layer.
TEST_F(VideoExecutableTest, SkippedMovieThenMovieThenLayerAnimation)
{
    ASSERT_FALSE(MakeMovie(game / "tiny.wmv", "wmv2"));
    game.Write("rgb.mja", RgbMja(10, false, 128));
    // Both back ends keep a layer's picture until told it changed.
    for (const std::vector<std::string>& renderer :
         {std::vector<std::string>{"-renderer", "opengl"}, std::vector<std::string>{"-fsr"}}) {
        SCOPED_TRACE(renderer.size() == 2 ? "OpenGL" : "software");
        for (int frame = 12; frame <= 130; ++frame)
            std::remove((work / ("f" + std::to_string(frame) + ".png")).c_str());
        // The second movie starts in frame 10, the animation when it ends (about frame 71).
        EngineRun run = Play("[video file=tiny.wmv][var name=f.a data=1]\n"
                             "[video file=tiny.wmv skip=2][var name=f.b data=1]\n"
                             "[video id=m file=rgb][flip][wait time=1000][exit]\n",
                             "10 click 64 64\n40 click 64 64\n", ShotList(work, 12, 130), renderer);
        EXPECT_EQ(run.process.exitCode, 0);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.Var("f.a"), "1");
        EXPECT_EQ(run.Var("f.b"), "1");
        EXPECT_EQ(run.Var("s.clickskip"), "1");
        std::vector<std::pair<std::string, int>> runs = ColourRuns(work, 12, 130);
        ASSERT_GE(runs.size(), 7u);
        // The second movie: half a second of red, then blue until it ends a second after its start.
        EXPECT_EQ(runs[0].first, "red");
        EXPECT_NEAR(runs[0].second, 30, 2);
        EXPECT_EQ(runs[1].first, "blue");
        EXPECT_NEAR(runs[0].second + runs[1].second, 60, 2);
        // The frame in which the movie ends shows the empty scene; the script goes on in the next.
        size_t first = 2;
        if (runs[first].first == "black" && runs[first].second == 1)
            ++first;
        // Then the animation: red, green, blue, red... six frames each (the last run may be cut).
        const char* const cycle[] = {"red", "green", "blue"};
        for (size_t i = first; i < runs.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(runs[i].first, cycle[(i - first) % 3]);
            if (i + 1 < runs.size()) {
                EXPECT_NEAR(runs[i].second, 6, 1);
            }
        }
        EXPECT_GE(runs.size() - first, 9u);
    }
}

// With -audio the movie's tone (440 Hz at 1/8 of full scale, mono) is in the mix while the movie
// plays, and gone once it has ended; the same run twice gives the same mix.
TEST_F(VideoExecutableTest, MovieSoundIsInTheMix)
{
    for (const auto& [name, codec] : std::map<std::string, std::string>{{"tiny.wmv", "wmv2"}, {"tiny.mp4", "libx264"}}) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(MakeMovie(game / name, codec));
        std::string mixes[2];
        for (std::string& mix : mixes) {
            EngineRun run = Play("[video file=" + name + "][var name=f.done data=1][wait time=600][exit]\n", "",
                                 "10:" + work / "a.png", {"-audio", work / "mix.wav"});
            EXPECT_EQ(run.process.exitCode, 0);
            EXPECT_EQ(run.process.err, "");
            EXPECT_EQ(run.Var("f.done"), "1");
            EXPECT_EQ(Colour(CentrePixel(work / "a.png")), "red");
            mix = ReadFileBytes(work / "mix.wav");
        }
        EXPECT_EQ(mixes[0], mixes[1]);
        const std::vector<float> left = LeftChannel(work / "mix.wav");
        ASSERT_GT(left.size(), 44100u * 3 / 2);
        for (double at : {0.2, 0.5, 0.8})
            EXPECT_NEAR(Level(left, at, 440), 0.0745, 0.01) << at << " s";  // mono, centred: -4.5 dB a side
        EXPECT_LT(Level(left, 0.5, 1000), 0.01);
        EXPECT_LT(Level(left, 1.4, 440), 0.005);
        // Closing the window while the movie and its sound play ends the run cleanly.
        EngineRun closed = Play("[video file=" + name + "][var name=f.done data=1][exit]\n", "20 close\n", "",
                                {"-audio", work / "mix.wav"});
        EXPECT_EQ(closed.process.exitCode, 0);
        EXPECT_EQ(closed.process.err, "");
        EXPECT_EQ(closed.Var("f.done"), "<unset>");
    }
}

// The movie's sound is heard at the music volume, s.bgmvol, as the background music is; the
// effects' volume s.sevol does not touch it. A change while the movie plays (here from the
// enter-frame hook, 0.4 s in) is heard from then on.
TEST_F(VideoExecutableTest, MovieSoundFollowsTheMusicVolume)
{
    ASSERT_FALSE(MakeMovie(game / "tiny.wmv", "wmv2"));
    constexpr double kFull = 0.0745;  // the tone at full volume (see MovieSoundIsInTheMix)
    struct Case {
        const char* setup;
        double early, late;  // levels at 0.2 s and at 0.8 s
    } cases[] = {
        {"[var name=s.bgmvol data=250]", kFull * 0.25, kFull * 0.25},
        {"[var name=s.bgmvol data=0]", 0.0, 0.0},
        {"[var name=s.sevol data=0]", kFull, kFull},
        {"[lua]\nfunction later(h)\n  frames = (frames or 0) + 1\n"
         "  if frames == 24 then h:tag{'var', name = 's.bgmvol', data = '1000'} end\nend\n"
         "function hook(h) h:setEventHandler{onEnterFrame = 'later'} end\n[/lua]\n"
         "[var name=s.bgmvol data=250][calllua function=hook]",
         kFull * 0.25, kFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        std::filesystem::remove_all(work / "save");  // the system file keeps the last case's volumes
        EngineRun run = Play(std::string(c.setup) + "[video file=tiny.wmv][var name=f.done data=1][exit]\n", "", "",
                             {"-audio", work / "mix.wav"});
        EXPECT_EQ(run.process.exitCode, 0);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.Var("f.done"), "1");
        const std::vector<float> left = LeftChannel(work / "mix.wav");
        EXPECT_NEAR(Level(left, 0.2, 440), c.early, 0.005);
        EXPECT_NEAR(Level(left, 0.8, 440), c.late, 0.005);
    }
}

// Animation files that are missing or are no animation report it; the script goes on.
TEST_F(VideoExecutableTest, LayerAnimationErrors)
{
    game.Write("junk.mja", std::string("MJA\x01\x00\x00\x00\x00", 8));  // a rate of 0
    EngineRun run = Play("[video id=m file=none][video id=m file=junk.mja][var name=f.c data=1][exit]\n", "", "");
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.c"), "1");
    EXPECT_NE(run.process.err.find("main.iet(1): [video file=\"none\"] 指定されたファイルは見つかりません。"), std::string::npos)
        << run.process.err;
    EXPECT_NE(run.process.err.find("main.iet(1): [video file=\"junk.mja\"] 指定されたファイルは非対応形式です。"), std::string::npos)
        << run.process.err;
}

// Image, animation and movie layers have no children: a path through one places nothing, and
// each tag that tried says which layer is in the way. A missing head is made a container.
TEST_F(VideoExecutableTest, APathThroughALayerThatHoldsAPictureSaysWhichLayerIsInTheWay)
{
    game.Write("pic.jpg", SolidJpeg(16, 16, 0xFF0000u));
    game.Write("rgb.mja", RgbMja(10, false));
    EngineRun run = Play("[lyc id=pic file=pic][anime id=spin mode=init file=pic][video id=film file=rgb.mja]\n"
                         "[lyc id=pic.a file=pic]\n"
                         "[anime id=spin.b mode=init file=pic]\n"
                         "[video id=film.c file=rgb.mja]\n"
                         "[lyc id=pic.d.e file=pic]\n"
                         "[lyc id=box.f file=pic][var name=f.c data=1][exit]\n",
                         "", "");
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.c"), "1");
    const char* kInTheWay = "は画像のレイヤーなので、その下にレイヤーは置けません。\n";
    EXPECT_EQ(run.process.err, std::string("main.iet(2): [lyc id=\"pic.a\"] レイヤー pic ") + kInTheWay +
                                   "main.iet(3): [anime id=\"spin.b\"] レイヤー spin " + kInTheWay +
                                   "main.iet(4): [video id=\"film.c\"] レイヤー film " + kInTheWay +
                                   "main.iet(5): [lyc id=\"pic.d.e\"] レイヤー pic " + kInTheWay);
}

}  // namespace
}  // namespace velmora::test
