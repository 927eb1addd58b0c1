// The frame pacer against a fake clock: pacing, late frames, pauses, Ctrl, clock wrap.
#include "APPLICATION/CFps.h"
#include "application/FakePlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Runs `work.size()` frames: each ticks, then spends work[i] milliseconds. Returns the late flags.
std::vector<bool> RunFrames(CFps& fps, test::FakeClock& clock, const std::vector<uint32_t>& work)
{
    std::vector<bool> late;
    for (uint32_t ms : work) {
        fps.Tick();
        late.push_back(fps.IsLate());
        clock.Advance(ms);
    }
    return late;
}

TEST(Fps, SixtyIdleFramesTakeOneSecondWithoutLateFrames)
{
    test::FakeClock clock(5000);
    CFps fps(clock);
    EXPECT_EQ(fps.GetPeriod(), 17066);
    auto late = RunFrames(fps, clock, std::vector<uint32_t>(61, 0));
    for (bool l : late)
        EXPECT_FALSE(l);
    // Sixty periods are 999.96 ms: the sub-millisecond remainders carry over.
    EXPECT_GE(clock.now() - 5000, 999u);
    EXPECT_LE(clock.now() - 5000, 1000u);
    for (uint32_t ms : clock.Slept())
        EXPECT_TRUE(ms == 16 || ms == 17) << ms;
    EXPECT_EQ(fps.Now(), clock.now());
}

TEST(Fps, WorkShortensTheWait)
{
    test::FakeClock clock;
    CFps fps(clock);
    RunFrames(fps, clock, {10, 10, 10});
    ASSERT_EQ(clock.Slept().size(), 2u);
    EXPECT_EQ(clock.Slept()[0], 6u);  // 16.67 ms - 10 ms, the rest carried
}

TEST(Fps, ALongFrameIsFollowedByLateFramesUntilTheDebtIsPaid)
{
    struct Case {
        uint32_t work;               // every other frame's work, ms
        std::vector<bool> expected;  // late flags of the frames after the 30 ms frame
    } cases[] = {
        // 30 ms is 13.3 ms overdue; idle frames pay it back at once.
        {0, {true, false, false, false}},
        // With 12 ms of work a frame pays back only 4.67 ms: two more late frames.
        {12, {true, true, true, false, false}},
    };
    for (const Case& c : cases) {
        test::FakeClock clock(5000);
        CFps fps(clock);
        RunFrames(fps, clock, std::vector<uint32_t>(5, c.work));
        fps.Tick();
        clock.Advance(30);
        std::vector<bool> late = RunFrames(fps, clock, std::vector<uint32_t>(c.expected.size(), c.work));
        EXPECT_EQ(late, c.expected) << "work " << c.work;
        // Game time keeps up with wall time: the frames since the start took their periods.
        fps.Tick();
        size_t frames = 5 + 1 + c.expected.size();
        double expectedMs = frames * 17066.0 / 1024.0;
        EXPECT_NEAR(static_cast<double>(clock.now() - 5000), expectedMs, 1.0) << "work " << c.work;
    }
}

TEST(Fps, APauseOfASecondOrMoreRestartsThePacer)
{
    struct Case {
        uint32_t pause;
        bool catchUp;  // the next frames run late to catch up
    } cases[] = {{999, true}, {1000, false}, {2000, false}};
    for (const Case& c : cases) {
        test::FakeClock clock;
        CFps fps(clock);
        RunFrames(fps, clock, {0, 0, 0});
        clock.Advance(c.pause);
        size_t sleepsBefore = clock.Slept().size();
        auto late = RunFrames(fps, clock, {0, 0, 0});
        EXPECT_EQ(late[0], c.catchUp) << c.pause;
        if (!c.catchUp) {
            EXPECT_FALSE(late[1]) << c.pause;
            EXPECT_GE(fps.GetCarry(), 0);
            // After the restart the loop waits a full period again: no burst of frames.
            ASSERT_GT(clock.Slept().size(), sleepsBefore);
            EXPECT_GE(clock.Slept()[sleepsBefore], 16u);
        }
    }
}

TEST(Fps, UnpacedFramesNeverWaitAndPacingResumesFresh)
{
    test::FakeClock clock;
    CFps fps(clock);
    RunFrames(fps, clock, {0, 0});
    fps.SetUnpaced(true);
    size_t sleeps = clock.Slept().size();
    auto late = RunFrames(fps, clock, {40, 40, 0, 0});
    EXPECT_EQ(late, (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(clock.Slept().size(), sleeps);
    fps.SetUnpaced(false);
    late = RunFrames(fps, clock, {0, 0, 0});
    // The first paced tick only restarts; nothing is overdue from the unpaced run.
    EXPECT_EQ(late, (std::vector<bool>{false, false, false}));
    EXPECT_EQ(clock.Slept().size(), sleeps + 2);
}

TEST(Fps, OversleepingIsPaidBackByTheNextFrame)
{
    test::FakeClock clock(5000);
    clock.SetOversleep(1);
    CFps fps(clock);
    RunFrames(fps, clock, std::vector<uint32_t>(61, 0));
    EXPECT_NEAR(static_cast<double>(clock.now() - 5000), 1000.0, 2.0);
}

TEST(Fps, PacesAcrossTheWrapOfTheFixedPointClock)
{
    // Milliseconds times 1024 wrap every 2^22 ms (about 70 minutes).
    test::FakeClock clock(4194304u - 50u);
    CFps fps(clock);
    auto late = RunFrames(fps, clock, std::vector<uint32_t>(10, 0));
    for (bool l : late)
        EXPECT_FALSE(l);
    for (uint32_t ms : clock.Slept())
        EXPECT_TRUE(ms == 16 || ms == 17) << ms;
}

TEST(Fps, ZeroFramesPerSecondMeansSixty)
{
    test::FakeClock clock;
    EXPECT_EQ(CFps(clock, 0).GetPeriod(), 17066);
    EXPECT_EQ(CFps(clock, 30).GetPeriod(), 34133);
}

}  // namespace
}  // namespace velmora
