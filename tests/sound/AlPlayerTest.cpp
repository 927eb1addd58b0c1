// The OpenAL players on the loopback device: streams end after their tail or loop, static
// sounds loop on the source, volumes reach the mix, stopping silences.
#include "SOUND/CSoundLoaders.h"
#include "SOUND/OpenAL/CAlDevice.h"
#include "SOUND/OpenAL/CAlSound.h"
#include "SoundFixtures.h"
#include "graphics/MemoryFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmora {
namespace {

constexpr uint32_t kFrame = 735;  // samples of one frame at 44100 Hz

class AlPlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string failure;
        ASSERT_FALSE(CAlDevice::OpenLoopback(failure)) << failure;
        loaders.Add(std::make_shared<CWaveLoader>());
        files.Add("tone.wav", test::Wave(test::Tone(500, 1.5, 44100, 1, 0.5)));
        files.Add("short.wav", test::Wave(test::Tone(500, 0.3, 44100, 2, 0.5), 2));
    }
    void TearDown() override
    {
        player.reset();
        CAlDevice::Close();
    }

    std::shared_ptr<ISound> Load(const std::string& name)
    {
        std::shared_ptr<ISound> sound;
        EXPECT_FALSE(loaders.LoadFile(sound, name));
        return sound;
    }
    // One frame: the player's update, then the mix. Returns the frame's peak (left channel).
    double Frame()
    {
        player->Update();
        std::vector<float> mix(kFrame * 2);
        CAlDevice::Render(mix.data(), kFrame);
        double peak = 0.0;
        for (uint32_t i = 0; i < kFrame; ++i)
            peak = std::max(peak, double(std::fabs(mix[2 * i])));
        return peak;
    }

    test::CMemoryFileFactory files;
    CSoundLoaders loaders{files};
    std::unique_ptr<CAlSound> player = std::make_unique<CAlSound>();
};

TEST_F(AlPlayer, AStreamThatDoesNotLoopEndsAfterItsTail)
{
    ASSERT_FALSE(player->Open(Load("tone"), false));
    ASSERT_FALSE(player->Play(false));
    int frames = 0;
    while (player->GetState() != ISoundPlayer::kStopped && frames < 300) {
        EXPECT_GT(Frame(), 0.1) << frames;  // no gap where the queue is refilled
        ++frames;
    }
    // 1.5 s is 90 frames; the last one may end part-way.
    EXPECT_GE(frames, 90);
    EXPECT_LE(frames, 92);
    EXPECT_EQ(Frame(), 0.0);
}

// A sound fed while it plays (a movie's): nothing ready yet is asked again in later frames,
// silently and without ending the stream; the position counts only what was heard.
class LateSound final : public ISound {
public:
    int readyFrom = 0;  // the read call from which data is there
    uint32_t left = 44100 * 2 * 3 / 2;  // 1.5 s, mono 16-bit
    int reads = 0;
    bool Open(std::shared_ptr<CFile>) override { return false; }
    int32_t Read(void* buffer, uint32_t bytes) override
    {
        if (reads++ < readyFrom)
            return kNotReady;
        const uint32_t n = std::min(bytes, left);
        auto* samples = static_cast<int16_t*>(buffer);
        for (uint32_t i = 0; i < n / 2; ++i)
            samples[i] = static_cast<int16_t>(i % 100 < 50 ? 12000 : -12000);
        left -= n;
        return static_cast<int32_t>(n);
    }
    void Rewind() override {}
    uint32_t GetSampleRate() const override { return 44100; }
    uint32_t GetBitsPerSample() const override { return 16; }
    uint32_t GetChannels() const override { return 1; }
    uint32_t GetDataSize() const override { return 44100 * 3; }
};

TEST_F(AlPlayer, ASoundNotReadyYetIsAskedAgainNextFrame)
{
    auto sound = std::make_shared<LateSound>();
    sound->readyFrom = 8;  // Play asks for both buffers, then three frames find nothing
    ASSERT_FALSE(player->Open(sound, false));
    ASSERT_FALSE(player->Play(false));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Frame(), 0.0) << frame;
        EXPECT_EQ(player->GetState(), ISoundPlayer::kPlayingOnce);
        EXPECT_EQ(player->GetPosition(), 0u);
    }
    int frames = 0;
    while (player->GetState() != ISoundPlayer::kStopped && frames < 300) {
        EXPECT_GT(Frame(), 0.1) << frames;
        ++frames;
        if (frames == 60) {
            EXPECT_NEAR(player->GetPosition(), 1000, 40);
        }
    }
    EXPECT_NEAR(frames, 91, 3);
}

TEST_F(AlPlayer, LoopsGoOnUntilStopped)
{
    for (bool isStatic : {true, false}) {
        ASSERT_FALSE(player->Open(Load("short"), isStatic));
        ASSERT_FALSE(player->Play(true));
        for (int frame = 0; frame < 120; ++frame)
            EXPECT_GT(Frame(), 0.1) << frame << (isStatic ? " static" : " stream");
        EXPECT_EQ(player->GetState(), ISoundPlayer::kPlayingLooped);
        player->Stop();
        EXPECT_EQ(player->GetState(), ISoundPlayer::kStopped);
        Frame();
        EXPECT_EQ(Frame(), 0.0);
    }
}

TEST_F(AlPlayer, AStaticSoundPlayedOnceEnds)
{
    ASSERT_FALSE(player->Open(Load("short"), true));
    ASSERT_FALSE(player->Play(false));
    int frames = 0;
    while (player->GetState() != ISoundPlayer::kStopped && frames < 100) {
        Frame();
        ++frames;
    }
    EXPECT_GE(frames, 18);  // 0.3 s
    EXPECT_LE(frames, 20);
    // Play starts it again from the beginning.
    ASSERT_FALSE(player->Play(false));
    EXPECT_GT(Frame(), 0.1);
}

TEST_F(AlPlayer, VolumesReachTheMix)
{
    ASSERT_FALSE(player->Open(Load("short"), true));
    ASSERT_FALSE(player->Play(true));
    Frame();
    const double full = Frame();
    player->SetVolume(500);  // -602: half the amplitude
    Frame();
    EXPECT_NEAR(Frame() / full, 0.5, 0.01);
    player->SetVolume(0);  // exactly silent
    Frame();
    EXPECT_EQ(Frame(), 0.0);
    EXPECT_EQ(player->GetState(), ISoundPlayer::kPlayingLooped);
    player->Release();
    EXPECT_EQ(player->GetVolume(), 1000);
    EXPECT_TRUE(player->Play(false));  // nothing to play after Release
}

}  // namespace
}  // namespace velmora
