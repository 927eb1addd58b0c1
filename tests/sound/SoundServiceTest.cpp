// Volumes, the sound manager, and the sound tags driven through the interpreter on fake players.
#include "GRAPHICS/CTweenRegistry.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTextRecorder.h"
#include "SOUND/CScriptSound.h"
#include "SOUND/CSilentSoundPlayer.h"
#include "SOUND/CSoundLoaders.h"
#include "SOUND/CSoundManager.h"
#include "SoundFixtures.h"
#include "graphics/MemoryFile.h"
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// What a fake player was told; it outlives the player so tests can look after Release.
struct PlayerLog {
    bool opened = false;
    bool isStatic = false;
    bool loop = false;
    bool destroyed = false;
    int plays = 0;
    int stops = 0;
    // The fake never ends a sound by itself. A test writes kStopped here to play the part of a
    // sound that has run out.
    ISoundPlayer::State state = ISoundPlayer::kStopped;
    // A new player is at full volume without an entry in `volumes`, so `volumes.front()` is the
    // first value really set.
    int32_t volume = 1000;
    std::vector<int32_t> volumes;  // every SetVolume, clamped
};

// Plays nothing and writes each call that matters into the shared log. Since GetState and
// GetVolume read the same log back, a test that changes the log changes what the code under test
// sees.
class CFakePlayer final : public ISoundPlayer {
public:
    explicit CFakePlayer(std::shared_ptr<PlayerLog> log) : m_log(std::move(log)) {}
    ~CFakePlayer() override { m_log->destroyed = true; }
    bool Open(std::shared_ptr<ISound> sound, bool isStatic) override
    {
        m_log->opened = sound != nullptr;
        m_log->isStatic = isStatic;
        // True means failure, as in the other calls of this interface: a null sound fails to open,
        // and Play's false below is success.
        return !sound;
    }
    // Leaves `stops` alone, so that count covers explicit Stop calls and not releases.
    void Release() override { m_log->state = kStopped; }
    void Update() override {}
    bool Play(bool loop) override
    {
        m_log->loop = loop;
        ++m_log->plays;
        m_log->state = loop ? kPlayingLooped : kPlayingOnce;
        return false;
    }
    void Stop() override
    {
        ++m_log->stops;
        m_log->state = kStopped;
    }
    State GetState() override { return m_log->state; }
    uint32_t GetPosition() override { return 0; }
    int32_t GetVolume() const override { return m_log->volume; }
    void SetVolume(int32_t volume) override
    {
        // Clamped before it is logged: a request of 1200 is recorded as 1000, one of -3 as 0.
        m_log->volume = std::clamp(volume, 0, 1000);
        m_log->volumes.push_back(m_log->volume);
    }

private:
    std::shared_ptr<PlayerLog> m_log;
};

// Hands out fake players and keeps a second reference to each log. A failing Create adds no log,
// so an index into `logs` counts the players really made.
class CFakeFactory final : public ISoundPlayerFactory {
public:
    std::unique_ptr<ISoundPlayer> Create() override
    {
        if (failing)
            return nullptr;
        logs.push_back(std::make_shared<PlayerLog>());
        return std::make_unique<CFakePlayer>(logs.back());
    }
    std::vector<std::shared_ptr<PlayerLog>> logs;  // in creation order
    bool failing = false;
};

// The scale is 2000 × log10(volume / 1000): 500 gives -602 and 100 gives -2000. Volumes above 1000
// count as 1000, and zero or less gives the floor of -10000, where the formula has no value.
TEST(SoundVolume, PermilleToHundredthsOfADecibel)
{
    struct Case {
        int32_t volume, millibels;
    } cases[] = {{1000, 0}, {1200, 0}, {500, -602}, {100, -2000}, {1, -6000}, {0, -10000}, {-5, -10000}};
    for (const Case& c : cases)
        EXPECT_EQ(VolumeToMillibels(c.volume), c.millibels) << c.volume;
    EXPECT_FLOAT_EQ(MillibelsToGain(0), 1.0f);
    EXPECT_NEAR(MillibelsToGain(-602), 0.5, 0.001);
    EXPECT_EQ(MillibelsToGain(-10000), 0.0f);  // silence, not 10^-5

    // Only volumes are exercised here, so the player gets a null clock.
    CSilentSoundPlayer player(nullptr);
    player.SetVolume(1200);
    EXPECT_EQ(player.GetVolume(), 1000);
    player.SetVolume(-3);
    EXPECT_EQ(player.GetVolume(), 0);
}

// The silent player has no device to tell it when a sound is over, so its state comes from the
// clock it was given and the length of the sound.
TEST(SilentPlayer, APlayedOnceSoundEndsAfterItsLength)
{
    // A start other than zero shows that elapsed time counts and not the clock's value: at 5499
    // the 500 ms sound still plays, at 5500 it has stopped.
    uint32_t now = 5000;
    test::CMemoryFileFactory files;
    files.Add("a.wav", test::Wave(test::Tone(440, 0.5)));  // 500 ms
    CSoundLoaders loaders(files);
    loaders.Add(std::make_shared<CWaveLoader>());
    std::shared_ptr<ISound> sound;
    // The name has no extension; the lookup still has to arrive at a.wav. False is success.
    ASSERT_FALSE(loaders.LoadFile(sound, "a"));
    CSilentSoundPlayer player([&now] { return now; });
    ASSERT_FALSE(player.Open(sound, true));
    EXPECT_FALSE(player.Play(false));
    now += 499;
    EXPECT_EQ(player.GetState(), ISoundPlayer::kPlayingOnce);
    now += 1;
    EXPECT_EQ(player.GetState(), ISoundPlayer::kStopped);
    // The same opened player is started again after its natural end. Looped, it outlasts any
    // multiple of its length and needs Stop.
    player.Play(true);
    now += 100000;
    EXPECT_EQ(player.GetState(), ISoundPlayer::kPlayingLooped);
    player.Stop();
    EXPECT_EQ(player.GetState(), ISoundPlayer::kStopped);
}

// Each test gets a fresh manager over fake players and in-memory files. The members are
// initialised in the order written, so what the manager is built from must stay declared above it.
class Manager : public ::testing::Test {
protected:
    Manager()
    {
        files.Add("se.wav", test::Wave(test::Ramp(100)));
        loaders.Add(std::make_shared<CWaveLoader>());
    }
    test::CMemoryFileFactory files;
    CSoundLoaders loaders{files};
    CFakeFactory players;
    CSoundManager manager{players, loaders};
};

// A finished entry keeps its place until the next Play, which clears it out: the size is 2 before
// and after the third Play, as handle 1 goes and handle 3 comes. Handles are not reused, and an
// unknown one reads as state 0 and volume -1.
TEST_F(Manager, HandlesStartAtOneAndFinishedEntriesGoAtTheNextPlay)
{
    EXPECT_EQ(manager.Play("se", true, false, 1000), 1);
    EXPECT_EQ(manager.Play("se", true, true, 1000), 2);
    EXPECT_TRUE(players.logs[0]->isStatic);
    EXPECT_TRUE(players.logs[1]->loop);
    EXPECT_EQ(manager.IsPlaying(1), ISoundPlayer::kPlayingOnce);
    players.logs[0]->state = ISoundPlayer::kStopped;  // the sound ended
    EXPECT_EQ(manager.Size(), 2u);
    EXPECT_EQ(manager.Play("se", true, false, 1000), 3);
    EXPECT_EQ(manager.Size(), 2u);
    EXPECT_TRUE(players.logs[0]->destroyed);
    EXPECT_EQ(manager.IsPlaying(1), 0);
    EXPECT_EQ(manager.GetVolume(1), -1);
    // Handle 2 is still looping, and removing it destroys its player. The unknown handle 42 must
    // do nothing.
    manager.Remove(2);
    manager.Remove(42);
    EXPECT_TRUE(players.logs[1]->destroyed);
    EXPECT_EQ(manager.IsPlaying(0), 0);
}

// The player receives volume × master / 1000 (800 × 500 / 1000 = 400), while GetVolume reports the
// entry's own 800. Because the unscaled value is kept, raising the master to 1000 brings the entry
// to its full 600.
TEST_F(Manager, TheMasterVolumeScalesEveryEntry)
{
    manager.SetMasterVolume(500);
    const int32_t a = manager.Play("se", true, false, 800);
    EXPECT_EQ(players.logs[0]->volume, 400);
    EXPECT_EQ(manager.GetVolume(a), 800);
    manager.SetVolume(a, 600);
    EXPECT_EQ(players.logs[0]->volume, 300);
    manager.SetMasterVolume(1000);
    EXPECT_EQ(players.logs[0]->volume, 600);
    manager.SetVolume(99, 10);  // ignored
}

TEST_F(Manager, AMissingFileIsToldApartFromAMissingPlayer)
{
    // Starts as kNone, so the first check proves that Play wrote the reason.
    CSoundManager::PlayFailure failure = CSoundManager::kNone;
    EXPECT_EQ(manager.Play("nothing", true, false, 1000, &failure), 0);
    EXPECT_EQ(failure, CSoundManager::kNotLoaded);
    // "se" does load, which leaves the factory as the only cause of the second failure.
    players.failing = true;
    EXPECT_EQ(manager.Play("se", true, false, 1000, &failure), 0);
    EXPECT_EQ(failure, CSoundManager::kNoPlayer);
}

// The tags through the interpreter: a game folder with sounds, fake players behind the service.
struct SoundGame {
    test::TempDir folder;
    // Owned by `sound` through the moved factory. Null until the setup callback in Run has been
    // called, and valid only as long as `sound` lives.
    CFakeFactory* players = nullptr;
    CTweenRegistry tweens;  // the fades' clock, swept before each step as in the engine
    std::unique_ptr<CScriptSound> sound;
    CFileFactory files;
    CTextRecorder recorder;

    explicit SoundGame(const std::string& script)
    {
        folder.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        folder.Write("main.iet", "[&linetag allow=0]\n" + script);
        const std::string wav = test::Wave(test::Tone(440, 0.2));
        for (const char* name : {"bgm1.wav", "bgm2.wav", "bgm3.wav", "se.wav", "loop.wav"})
            folder.Write(name, wav);
    }

    // Runs the script for at most `frames` frames. The sound service is built in the setup
    // callback because it needs the interpreter, which exists only inside RunScenario, and its
    // tags must be registered before Init.
    test::ScenarioResult Run(int frames, std::function<void(CMainScript&, int)> afterFrame = nullptr,
                             const std::string& input = "")
    {
        test::ScenarioRun run;
        run.folder = folder.Path();
        run.frames = frames;
        run.input = input;
        run.textOutput = &recorder;
        run.tweens = &tweens;
        run.setup = [this](CMainScript& script) {
            auto factory = std::make_unique<CFakeFactory>();
            // Taken before the move below, which leaves `factory` empty.
            players = factory.get();
            sound = std::make_unique<CScriptSound>(script, files, tweens, std::move(factory));
            sound->Register();
        };
        run.afterFrame = std::move(afterFrame);
        return test::RunScenario(run);
    }

    PlayerLog& Bgm(int index) { return *players->logs[index]; }  // A and B come first
    // Counts effect and voice players in the order they were made, not channels: an id played
    // twice has two logs, the older one marked destroyed.
    PlayerLog& Se(size_t nth) { return *players->logs[2 + nth]; }
};

// Without a loop attribute splay loops and seplay does not. The sound info is read before the
// second splay, so it reports the music as looping (2) although the log, read after the run, shows
// the later loop=0.
TEST(SoundTags, MusicLoopsUnlessToldAndEffectsOnlyWhenTold)
{
    SoundGame game(
        "[splay file=bgm1]\n[seplay id=a file=se]\n[seplay id=b file=se loop=1]\n"
        "[var name=t.x system=get_sound_info name=f.info]\n[splay file=bgm2 loop=0]\n[stop]\n");
    test::ScenarioResult result = game.Run(3);
    EXPECT_EQ(result.LogText(), "");
    EXPECT_FALSE(game.Bgm(0).isStatic);
    EXPECT_FALSE(game.Bgm(0).loop);  // the second splay
    // Both plain splays land on the first music player; only a cross-fade changes over to the
    // other.
    EXPECT_EQ(game.Bgm(0).plays, 2);
    EXPECT_FALSE(game.Se(0).loop);
    EXPECT_TRUE(game.Se(0).isStatic);
    EXPECT_TRUE(game.Se(1).loop);
    EXPECT_EQ(result.Var("f.info.playing"), "2");
    EXPECT_EQ(result.Var("f.info.size"), "2");
    EXPECT_EQ(result.Var("f.info.0.id"), "a");
    EXPECT_EQ(result.Var("f.info.0.playing"), "1");
    EXPECT_EQ(result.Var("f.info.1.id"), "b");
    EXPECT_EQ(result.Var("f.info.1.playing"), "2");
    EXPECT_EQ(result.Var("f.info.1.gain"), "1000");
    EXPECT_EQ(result.Var("s.bgmvol"), "1000");
    EXPECT_EQ(result.Var("s.voicevol"), "1000");
    EXPECT_TRUE(game.sound->IsBgmPlaying());
    EXPECT_EQ(game.sound->GetBgmTag().GetAttribute("file"), "bgm2");
    ASSERT_EQ(game.sound->GetLoopTags().count("b"), 1u);
}

// The whole log text is compared, so a second report in a later frame would fail the test, and so
// would any message for stopping an id that never played.
TEST(SoundTags, AMissingFileIsReportedOnceWithTheTagName)
{
    SoundGame game("[splay file=nothing]\n[sxfade file=none time=10]\n[seplay id=x file=gone]\n"
                   "[voice id=v file=mute]\n[sestop id=never]\n[stop]\n");
    test::ScenarioResult result = game.Run(2);
    EXPECT_EQ(result.LogText(),
              "main.iet(2): [splay file=\"nothing\"] 指定されたファイルは見つからないか、非対応形式です。\n"
              "main.iet(3): [sxfade file=\"none\"] 指定されたファイルは見つからないか、非対応形式です。\n"
              "main.iet(4): [seplay file=\"gone\"] 指定されたファイルは見つからないか、非対応形式です。\n"
              "main.iet(5): [voice file=\"mute\"] 指定されたファイルは見つからないか、非対応形式です。\n");
    EXPECT_FALSE(game.sound->IsBgmPlaying());
}

// s.sevol becomes the manager's master volume and s.segain.<id> the volume of that id's entry. The
// id w has no gain of its own and counts as 1000, which leaves 500.
TEST(SoundTags, EffectVolumesFollowSevolAndTheirGain)
{
    SoundGame game("[var name=s.sevol data=500]\n[var name=s.segain.v data=800]\n[seplay id=v file=se loop=1]\n"
                   "[seplay id=w file=se loop=1]\n[stop]\n");
    game.Run(2);
    EXPECT_EQ(game.sound->GetManager().GetMasterVolume(), 500);
    EXPECT_EQ(game.Se(0).volume, 400);  // 500 × 800 / 1000
    EXPECT_EQ(game.Se(1).volume, 500);
}

// All the tags run in frame 0, so its callback can already mark the third effect as ended, and the
// second frame then drops the channel. The one-shot on id a also has to clear the loop record that
// the first seplay left.
TEST(SoundTags, FinishedEffectsLeaveTheTableAndAOneShotReplacesALoopTag)
{
    SoundGame game("[seplay id=a file=loop loop=1]\n[seplay id=b file=se]\n[seplay id=a file=se]\n"
                   "[sestop id=c]\n[stop]\n");
    game.Run(2, [&game](CMainScript&, int frame) {
        if (frame == 0)
            game.Se(2).state = ISoundPlayer::kStopped;  // b's replacement of a ended
    });
    EXPECT_EQ(game.sound->GetChannels().count("a"), 0u);
    EXPECT_EQ(game.sound->GetChannels().count("b"), 1u);
    EXPECT_TRUE(game.Se(0).destroyed);  // replaced at once
    EXPECT_TRUE(game.sound->GetLoopTags().empty());
}

TEST(SoundTags, FadesRunOnTheFrameClockAndEndWhereTheySay)
{
    // Fade in over 500 ms, then a cross-fade to bgm2 that the frames finish, then a fade-out.
    SoundGame game("[var name=s.bgmvol data=800]\n[sfadein file=bgm1 time=500]\n[wait time=600]\n"
                   "[sxfade file=bgm2 time=300]\n[wait time=400]\n[sfadeout time=200]\n[wait time=300]\n"
                   "[var name=f.done data=1]\n[stop]\n");
    std::vector<int32_t> aDuringFadeIn;
    // The waits add up to 1300 ms and frame 119 lies 1983 ms after frame 0, which leaves room to
    // reach f.done.
    test::ScenarioResult result = game.Run(120, [&](CMainScript&, int frame) {
        if (frame < 32)
            aDuringFadeIn.push_back(game.Bgm(0).volume);
    });
    EXPECT_EQ(result.Var("f.done"), "1");
    ASSERT_GE(aDuringFadeIn.size(), 32u);
    EXPECT_EQ(aDuringFadeIn[0], 1);
    for (size_t i = 1; i < aDuringFadeIn.size(); ++i)
        EXPECT_GE(aDuringFadeIn[i], aDuringFadeIn[i - 1]) << i;
    // Frame 30 is 499 ms after frame 0 and frame 31 is 516 ms after it, so the last of the 32
    // samples is the first one past the 500 ms fade.
    EXPECT_EQ(aDuringFadeIn.back(), 800);
    // A faded out and stopped by the cross-fade; B faded in to s.bgmvol, then out and stopped.
    EXPECT_EQ(game.Bgm(0).state, ISoundPlayer::kStopped);
    EXPECT_EQ(game.Bgm(1).state, ISoundPlayer::kStopped);
    const std::vector<int32_t>& b = game.Bgm(1).volumes;
    auto start = std::find(b.begin(), b.end(), 1);  // the cross-fade begins silent
    ASSERT_NE(start, b.end());
    // Searched from the silent start onward, so that an 800 set on B before the cross-fade does
    // not count.
    EXPECT_NE(std::find(start, b.end(), 800), b.end());
    EXPECT_FALSE(game.sound->IsBgmPlaying());
    EXPECT_EQ(game.sound->GetActiveBgm(), 1);
}

TEST(SoundTags, ChangingBgmvolDuringAFadeWaitsForItsEnd)
{
    // The fade-in runs toward the s.bgmvol of its start (1000); the new 300 applies afterwards.
    SoundGame game("[sfadein file=bgm1 time=500]\n[wait time=100]\n[var name=s.bgmvol data=300]\n[stop]\n");
    std::vector<int32_t> volumes;
    game.Run(50, [&](CMainScript&, int) { volumes.push_back(game.Bgm(0).volume); });
    // The fade ends and the volume step of the same frame applies 300.
    auto after = std::find(volumes.begin(), volumes.end(), 300);
    ASSERT_NE(after, volumes.end());
    // An in-sine from 0 to 1000 passes 300 near its middle, about frame 15. The position check
    // makes sure that the 300 found is the later jump and not a point on the curve.
    ASSERT_GT(after - volumes.begin(), 25);  // 500 ms is 30 frames
    EXPECT_TRUE(std::is_sorted(volumes.begin(), after));
    EXPECT_GT(*(after - 1), 900);  // the last frame before the end of an in-sine
    EXPECT_EQ(volumes.back(), 300);
}

// The fade-out belongs to the incoming bgm2. bgm1 must go on along its own cross-fade curve until
// it stops.
TEST(SoundTags, AFadeOutDuringACrossFadeLeavesTheOutgoingTrackFading)
{
    SoundGame game("[splay file=bgm1]\n[wait time=100]\n[sxfade file=bgm2 time=1000]\n[wait time=200]\n"
                   "[sfadeout time=1000]\n[stop]\n");
    std::vector<int32_t> outgoing;
    game.Run(120, [&](CMainScript&, int frame) {
        // The two waits take 300 ms and frame 20 is at 333 ms, so by then both fades are under
        // way. Frames after the stop are left out.
        if (frame > 20 && game.Bgm(0).state != ISoundPlayer::kStopped)
            outgoing.push_back(game.Bgm(0).volume);
    });
    ASSERT_FALSE(outgoing.empty());
    for (size_t i = 1; i < outgoing.size(); ++i)
        EXPECT_LE(outgoing[i], outgoing[i - 1]) << "frame " << i;  // never back to full volume
    EXPECT_EQ(game.Bgm(0).state, ISoundPlayer::kStopped);
}

// The run ends at 483 ms, while the 1000 ms fade-out would still be going. Had the second splay
// left it alive, the volume would be below 700 here.
TEST(SoundTags, ASecondSplayFinishesTheFadeOutFirst)
{
    SoundGame game("[var name=s.bgmvol data=700]\n[splay file=bgm1]\n[wait time=100]\n[sfadeout time=1000]\n"
                   "[wait time=100]\n[splay file=bgm2]\n[stop]\n");
    game.Run(30);
    EXPECT_EQ(game.Bgm(0).state, ISoundPlayer::kPlayingLooped);
    EXPECT_EQ(game.Bgm(0).volume, 700);  // not touched by the old fade any more
    EXPECT_TRUE(game.sound->IsBgmPlaying());
}

TEST(SoundTags, EffectFadesAndSkippablePlays)
{
    SoundGame game("[seplay id=a file=loop loop=1 time=200]\n[sefadein id=z file=se time=0]\n[wait time=300]\n"
                   "[sefadeout id=a time=200]\n[var name=t.x system=get_sound_info name=f.mid]\n[wait time=300]\n"
                   "[var name=t.x system=get_sound_info name=f.end]\n[stop]\n");
    std::vector<int32_t> a;
    // The log outlives its player, so this may still be read in the frames after the fade-out has
    // destroyed it.
    game.Run(60, [&](CMainScript&, int) { a.push_back(game.Se(0).volume); });
    EXPECT_EQ(a.front(), 1);
    EXPECT_EQ(*std::max_element(a.begin(), a.end()), 1000);
    EXPECT_EQ(game.Se(1).volumes.front(), 1000);  // time=0: no fade
    EXPECT_TRUE(game.Se(0).destroyed);             // stopped by its fade's end
    EXPECT_EQ(game.sound->GetChannels().count("a"), 0u);
    // The stop at the end of a fade-out drops the loop record as well, as a one-shot on the same
    // id does.
    EXPECT_TRUE(game.sound->GetLoopTags().empty());
}

TEST(SoundTags, VoicesGoIntoThePageHistory)
{
    SoundGame game("[voice id=v file=se]\n[/voice]\n[stop]\n");
    game.Run(2);
    ASSERT_EQ(game.recorder.Page().size(), 2u);
    EXPECT_EQ(game.recorder.Page()[0].text, "voice");
    EXPECT_EQ(game.recorder.Page()[1].text, "/voice");
    EXPECT_TRUE(game.Se(0).isStatic);
}

// Executes a voice block outside the script, with true as the second argument: the sound plays
// again on a new player, but the page history keeps its single entry.
TEST(SoundTags, AReplayedVoicePlaysAgainWithoutASecondRecord)
{
    SoundGame game("[voice id=v file=se]\n[stop]\n");
    game.Run(3, [&](CMainScript& script, int frame) {
        // Frame 0 has run the scripted voice; the replay must happen once and not in every later
        // frame.
        if (frame != 1)
            return;
        CScriptBlock voice(CScriptBlock::kTag, 1, "voice");
        voice.attributes["id"] = "v";
        voice.attributes["file"] = "se";
        script.Execute(voice, true);
    });
    EXPECT_EQ(game.recorder.Page().size(), 1u);
    ASSERT_EQ(game.players->logs.size(), 4u);  // two music players, the voice twice
    EXPECT_TRUE(game.Se(0).destroyed);
    EXPECT_EQ(game.Se(1).plays, 1);
}

TEST(SoundTags, ASkippableEffectIsDroppedWhileSkipping)
{
    SoundGame game("[seplay id=a file=loop loop=1]\n[wait time=50]\n[seplay id=a file=se skippable=1]\n"
                   "[seplay id=b file=se skippable=0]\n[stop]\n");
    game.Run(10, nullptr, "0 down ctrl\n");  // Ctrl held: control skip
    EXPECT_TRUE(game.Se(0).destroyed);  // the old sound of id a stops even so
    EXPECT_EQ(game.sound->GetChannels().count("a"), 0u);
    EXPECT_EQ(game.sound->GetChannels().count("b"), 1u);
    // Two music players, the loop and b: the dropped effect never gets a player.
    EXPECT_EQ(game.players->logs.size(), 4u);
}

// The 5000 ms fades are still running when Reset comes in frame 2. The fourth frame steps the
// interpreter once more, so anything that survived the reset would have a chance to act.
TEST(SoundTags, ResetStopsEverythingAndForgetsTheRecords)
{
    SoundGame game("[splay file=bgm1]\n[sxfade file=bgm2 time=5000]\n[seplay id=a file=loop loop=1 time=5000]\n"
                   "[stop]\n");
    game.Run(4, [&](CMainScript&, int frame) {
        if (frame == 2)
            game.sound->Reset();  // what the interpreter's initialisation does
    });
    EXPECT_EQ(game.Bgm(0).state, ISoundPlayer::kStopped);
    EXPECT_EQ(game.Bgm(1).state, ISoundPlayer::kStopped);
    EXPECT_EQ(game.tweens.Size(), 0u);  // no fade drives a player after the reset
    EXPECT_TRUE(game.Se(0).destroyed);
    EXPECT_TRUE(game.sound->GetChannels().empty());
    EXPECT_TRUE(game.sound->GetLoopTags().empty());
    EXPECT_FALSE(game.sound->IsBgmPlaying());
    EXPECT_EQ(game.sound->GetActiveBgm(), 0);
}

}  // namespace
}  // namespace velmora
