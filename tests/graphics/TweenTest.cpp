// Integer tweens, tween queues and the tween registry: timing, legs, stopping and finishing.
#include "GRAPHICS/CTweenQueue.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/ITween.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {
namespace {

using Tween = TTween<int32_t>;

// Every value a setter received, and how often the completion ran.
struct Probe {
    // One entry per setter call in call order, so the size also tells how many advances applied a
    // value.
    std::vector<int32_t> values;
    int completions = 0;

    // Both closures keep the probe's address: a Probe must stay where it is and outlive every call
    // into its tween.
    Tween::Setter Setter() { return [this](int32_t v) { values.push_back(v); }; }
    Tween::Callback Completion() { return [this] { ++completions; }; }
    // INT32_MIN stands for "nothing applied yet"; no test here expects it as a tween value, so a
    // missing call cannot pass for a real one.
    int32_t Last() const { return values.empty() ? INT32_MIN : values.back(); }
};

// The tween reports to the probe on both channels, values and completions, so the probe must be
// declared before whatever advances the tween.
std::unique_ptr<Tween> MakeTween(Probe& probe, double from, double to, int32_t msec, int32_t delay = 0)
{
    auto tween = std::make_unique<Tween>(probe.Setter(), from, to, msec, delay);
    tween->setCompletion(probe.Completion());
    return tween;
}

struct Step {
    uint32_t now;
    int32_t value;  // applied by this advance
    bool finished;
};

// Feeds the steps to one tween in order; its state carries over, so the times must ascend. Each
// step must apply exactly one value, which is why an advance after the finish cannot be a step: it
// applies none. A failed ASSERT leaves only this helper, and the calling test goes on.
void RunSteps(Tween& tween, Probe& probe, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        const size_t before = probe.values.size();
        EXPECT_EQ(tween.advance(step.now), step.finished) << "at " << step.now;
        ASSERT_EQ(probe.values.size(), before + 1) << "one value per advance, at " << step.now;
        EXPECT_EQ(probe.Last(), step.value) << "at " << step.now;
    }
}

TEST(Tween, TheFirstAdvanceFixesTheRunAfterTheDelay)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, 100, 1000, 200);
    // The first advance at 1000 plus the delay of 200 puts the run at 1200..2200. During the delay
    // the start value is still applied. At 1700 half the run is over, giving 50; at 2199 the value
    // 99.9 is cut to 99, and 100 arrives only with the end time.
    RunSteps(*tween, probe,
             {{1000, 0, false}, {1200, 0, false}, {1700, 50, false}, {2199, 99, false}, {2200, 100, true}});
    EXPECT_EQ(tween->getStartTime(), 1200u);
    EXPECT_EQ(tween->getEndTime(), 2200u);
    EXPECT_EQ(probe.completions, 1);
    EXPECT_TRUE(tween->advance(2300));
    EXPECT_EQ(probe.values.size(), 5u) << "a finished tween applies nothing more";
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, ZeroDurationAppliesFromThenToInTheNextFrame)
{
    Probe probe;
    auto tween = MakeTween(probe, 30, 70, 0);
    // The first advance only fixes the start and shows 30, even with no duration; the end value
    // and the completion need a second one.
    RunSteps(*tween, probe, {{1000, 30, false}, {1016, 70, true}});
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, EqualEndsFinishAtTheFirstAdvance)
{
    Probe probe;
    auto tween = MakeTween(probe, 42, 42, 500, 100);
    // With nothing to move, neither the delay of 100 nor the duration of 500 is waited for.
    RunSteps(*tween, probe, {{1000, 42, true}});
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, ValuesAreTruncatedTowardZero)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, -100, 1000);
    // At 1495 the exact value is -49.5 and at 1999 it is -99.9. Rounding down would give -50 and
    // -100, so these steps tell truncation from floor.
    RunSteps(*tween, probe, {{1000, 0, false}, {1495, -49, false}, {1999, -99, false}, {2000, -100, true}});
}

TEST(Tween, EasingShapesTheRun)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, 100, 1000);
    tween->setEase(EASE_IN_QUAD);
    // The quadratic ease squares the elapsed share: 0.5 gives 0.25 and so 25, 0.9 gives 0.81 and
    // so 81.
    RunSteps(*tween, probe, {{1000, 0, false}, {1500, 25, false}, {1900, 81, false}, {2000, 100, true}});
}

TEST(Tween, RepeatRunsAgainRightAfterEachRunWithoutTheDelay)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, 100, 100, 50);
    // The count is of extra runs: 2 means three runs in all, with a single completion after the
    // last. An advance exactly on a boundary, such as 1150, still shows the end value of the run
    // that closes there, not the start of the next.
    tween->setRepeat(2);
    RunSteps(*tween, probe,
             {{1000, 0, false}, {1100, 50, false}, {1150, 100, false},  // first run: 1050..1150
              {1200, 50, false}, {1250, 100, false},                    // second: 1150..1250
              {1300, 50, false}, {1350, 100, true}});                   // third: 1250..1350
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, YoyoRunsBackTheOtherWay)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, 100, 100);
    // One yoyo adds one return leg: 1125 is a quarter of the way back, giving 75, and the tween
    // ends at its start value 0.
    tween->setYoyo(1);
    RunSteps(*tween, probe,
             {{1000, 0, false}, {1050, 50, false}, {1100, 100, false}, {1125, 75, false}, {1200, 0, true}});
    EXPECT_TRUE(tween->isReversed());
    EXPECT_EQ(probe.completions, 1);
}

TEST(Tween, FinishingAYoyoInItsReturnLegAppliesTheGivenEnd)
{
    Probe probe;
    auto tween = MakeTween(probe, 0, 100, 100);
    tween->setYoyo(1);
    RunSteps(*tween, probe, {{1000, 0, false}, {1100, 100, false}, {1150, 50, false}});
    // The return leg was at 50 and heading for 0, yet finish applies the "to" value of 100.
    tween->finish();
    EXPECT_EQ(probe.Last(), 100);
    EXPECT_EQ(probe.completions, 1);
    tween->finish();
    EXPECT_EQ(probe.completions, 1) << "finishing twice completes once";
    EXPECT_TRUE(tween->advance(1300));
}

TEST(Tween, EndlessLegsNeverFinishUntilStopped)
{
    for (bool yoyo : {false, true}) {
        Probe probe;
        auto tween = MakeTween(probe, 0, 10, 100);
        if (yoyo)
            tween->setYoyo(-1);
        else
            tween->setRepeat(-1);
        // Steps of 17 do not divide the leg of 100, so most leg ends fall between two advances;
        // the loop covers about a hundred legs.
        for (uint32_t now = 1000; now < 11000; now += 17)
            ASSERT_FALSE(tween->advance(now)) << now;
        tween->stop();
        const size_t applied = probe.values.size();
        EXPECT_TRUE(tween->advance(11017));
        EXPECT_EQ(probe.values.size(), applied) << "stop applies nothing";
        EXPECT_EQ(probe.completions, 0) << "stop calls nothing";
    }
}

TEST(Tween, FinishBeforeTheFirstAdvanceAppliesTheEnd)
{
    Probe probe;
    auto tween = MakeTween(probe, 5, 9, 1000, 1000);
    // Finishing skips the delay and the start value: the 5 is never applied, only the 9.
    tween->finish();
    EXPECT_EQ(probe.values, std::vector<int32_t>{9});
    EXPECT_EQ(probe.completions, 1);
}

TEST(TweenQueue, TweensRunOneAfterAnotherEachStartingInTheFrameTheLastEnded)
{
    Probe a, b;
    CTweenQueue queue;
    queue.push(MakeTween(a, 0, 100, 100));
    queue.push(MakeTween(b, 500, 510, 100));
    EXPECT_FALSE(queue.advance(1000));
    EXPECT_FALSE(queue.advance(1050));
    EXPECT_TRUE(b.values.empty()) << "a queued tween does not jump to its start early";
    // The first tween ends at 1100 and the second gets its first advance within the same call. Its
    // run is therefore 1100..1200, which makes 1150 the halfway point with 505.
    EXPECT_FALSE(queue.advance(1100));
    EXPECT_EQ(a.Last(), 100);
    EXPECT_EQ(a.completions, 1);
    EXPECT_EQ(b.values, std::vector<int32_t>{500}) << "the next one starts in the same frame";
    EXPECT_FALSE(queue.advance(1150));
    EXPECT_EQ(b.Last(), 505);
    EXPECT_TRUE(queue.advance(1200));
    EXPECT_EQ(b.Last(), 510);
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.advance(1300)) << "an empty queue is finished";
}

TEST(TweenQueue, FinishCompletesEveryTweenInOrderAndStopNone)
{
    std::vector<int> order;
    Probe a, b;
    CTweenQueue finished;
    auto first = MakeTween(a, 0, 100, 100);
    first->setCompletion([&] { order.push_back(1); });
    auto second = MakeTween(b, 0, 7, 100);
    second->setCompletion([&] { order.push_back(2); });
    finished.push(std::move(first));
    finished.push(std::move(second));
    finished.advance(1000);
    // The second tween has not been advanced yet, but it still gets its end value and its
    // callback, after those of the first.
    finished.finish();
    EXPECT_EQ(a.Last(), 100);
    EXPECT_EQ(b.Last(), 7);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(finished.empty());

    Probe c;
    CTweenQueue stopped;
    stopped.push(MakeTween(c, 0, 100, 100));
    stopped.stop();
    EXPECT_TRUE(stopped.empty());
    EXPECT_TRUE(c.values.empty());
    EXPECT_EQ(c.completions, 0);
}

// A completion callback that stops or finishes the queue running it (it deletes the layer the
// queue is attached to, say) must not pull the running tween from under its own feet.
TEST(TweenQueue, ACallbackMayEndTheQueueThatRunsIt)
{
    for (bool finish : {false, true}) {
        Probe a, b;
        auto queue = std::make_unique<CTweenQueue>();
        CTweenQueue* raw = queue.get();
        auto first = MakeTween(a, 0, 1, 0);
        // The callback runs inside the queue's own advance, so it needs the plain pointer; the
        // unique_ptr stays with the test.
        first->setCompletion([raw, finish] { finish ? raw->finish() : raw->stop(); });
        queue->push(std::move(first));
        queue->push(MakeTween(b, 10, 20, 100));
        // A zero duration takes two advances, so the callback fires in the one at 1016.
        EXPECT_FALSE(queue->advance(1000));
        EXPECT_TRUE(queue->advance(1016));
        // finish gives the waiting tween its end value 20 without ever showing 10; stop drops it
        // untouched.
        EXPECT_EQ(b.values, finish ? std::vector<int32_t>{20} : std::vector<int32_t>{});
        EXPECT_TRUE(queue->empty());
    }
}

class TweenRegistry : public testing::Test {
protected:
    // A new registry for each test, so ids start at 0 in each. It outlives the locals of the test
    // body: tweens left over at the end then point to probes that are gone, which works because
    // the registry destroys them without calling them.
    CTweenRegistry r;
};

TEST_F(TweenRegistry, IdsCountUpAndFinishedTweensGoAfterTheSweep)
{
    Probe a, b;
    CTweenRegistry& fresh = r;
    EXPECT_EQ(fresh.Register(MakeTween(a, 0, 10, 0)), 0);
    EXPECT_EQ(fresh.Register(MakeTween(b, 0, 10, 1000)), 1);
    fresh.Advance(1000);
    // Tween 0 has no duration, but the first sweep only applied its start.
    EXPECT_TRUE(fresh.IsRunning(0));
    fresh.Advance(1016);
    EXPECT_FALSE(fresh.IsRunning(0)) << "finished and destroyed";
    EXPECT_TRUE(fresh.IsRunning(1));
    fresh.Stop(1);
    EXPECT_TRUE(fresh.IsRunning(1)) << "stopping only marks it";
    fresh.Advance(1033);
    EXPECT_FALSE(fresh.IsRunning(1));
    EXPECT_EQ(fresh.Size(), 0u);
    EXPECT_EQ(fresh.Register(MakeTween(a, 0, 10, 0)), 2) << "ids are never reused";
    fresh.Stop(77);
    fresh.Finish(77);  // unknown ids do nothing
}

TEST_F(TweenRegistry, FinishByIdAppliesTheEndAndCallsBackOnce)
{
    Probe probe;
    const int32_t id = r.Register(MakeTween(probe, 0, 64, 1000));
    r.Advance(1000);
    r.Finish(id);
    // No sweep runs between the two calls, so the second one meets a tween that is already
    // finished and must not complete it again.
    r.Finish(id);
    EXPECT_EQ(probe.Last(), 64);
    EXPECT_EQ(probe.completions, 1);
    r.Advance(1016);
    EXPECT_FALSE(r.IsRunning(id));
}

// Callbacks run inside the sweep: they may register new tweens (a resumed script starts one)
// and stop others (a deleted layer stops its tweens). New tweens start with the next sweep.
TEST_F(TweenRegistry, CallbacksMayRegisterAndStopTweensDuringTheSweep)
{
    // Sized once up front: the setters hold the addresses of the elements, and growing the vector
    // would move them.
    std::vector<Probe> probes(40);
    Probe late;
    int32_t lateId = -1;
    std::vector<int32_t> ids;
    for (size_t i = 0; i < probes.size(); ++i) {
        // Even tweens have no duration and end in the second sweep; odd ones would run until 2000
        // if nobody stopped them.
        auto tween = MakeTween(probes[i], 0, 100, i % 2 == 0 ? 0 : 1000);
        if (i == 10) {
            tween->setCompletion([&] {
                // ids is captured by reference and is complete by the time this runs, since the
                // callback waits for the second sweep.
                for (size_t j = 1; j < probes.size(); j += 2)
                    r.Stop(ids[j]);
                lateId = r.Register(MakeTween(late, 3, 4, 100));
            });
        }
        ids.push_back(r.Register(std::move(tween)));
    }
    r.Advance(1000);
    r.Advance(1016);  // the even tweens end; tween 10 stops the odd ones
    ASSERT_GE(lateId, 0);
    EXPECT_TRUE(late.values.empty()) << "registered during the sweep: not advanced in it";
    r.Advance(1033);
    EXPECT_EQ(late.values, std::vector<int32_t>{3});
    for (size_t j = 1; j < probes.size(); j += 2) {
        EXPECT_FALSE(r.IsRunning(ids[j]));
        // Odd tweens before tween 10 were advanced at 1000 and at 1016, before the stop came.
        // Those behind it may have only one value, hence a bound and not an exact count.
        EXPECT_LE(probes[j].values.size(), 2u);
        EXPECT_EQ(probes[j].completions, 0);
    }
    EXPECT_EQ(r.Size(), 1u);
}

// Two tweens on one property: whatever was started later writes last in every sweep, also
// after tweens before it have ended and others were started behind it.
TEST_F(TweenRegistry, TheLaterTweenOnAPropertyWinsEveryFrame)
{
    int32_t property = 0;
    std::vector<int32_t> written;  // which tween wrote, in sweep order
    auto writer = [&](int32_t tag, double from, double to, int32_t msec) {
        // The tag is copied because it is a parameter of writer and gone before the first advance;
        // property and written live in the test and are shared by all tweens.
        return std::make_unique<Tween>(
            [&, tag](int32_t v) {
                property = v;
                written.push_back(tag);
            },
            from, to, msec, 0);
    };
    std::vector<int32_t> ids;
    for (int32_t tag = 0; tag < 12; ++tag) {
        // The values stay at or below 1150 (tag 11 runs 1100..1150), so a property of 5000 or more
        // can only come from tween 99. The differing durations make the legs turn at different
        // times.
        auto tween = writer(tag, 100 * tag, 100 * tag + 50, 100 + 37 * tag);
        tween->setYoyo(-1);  // endless, so each keeps writing
        ids.push_back(r.Register(std::move(tween)));
    }
    for (int32_t i = 0; i < 12; i += 3)
        r.Stop(ids[i]);  // gaps in the table
    // Registered after the stops: it must still sweep last and not slip into the place of a
    // stopped tween.
    r.Register(writer(99, 5000, 5000 + 900, 900));
    // Tween 99 runs from 1000 to 1900; ending the loop before 1800 keeps it writing in every
    // sweep.
    for (uint32_t now = 1000; now < 1800; now += 16) {
        written.clear();
        r.Advance(now);
        ASSERT_FALSE(written.empty());
        EXPECT_TRUE(std::is_sorted(written.begin(), written.end())) << now;
        EXPECT_EQ(written.back(), 99) << now;
        EXPECT_GE(property, 5000) << now;
    }
}

TEST(TweenRegistryLifetime, LeftoverTweensGoWithTheRegistryWithoutBeingCalled)
{
    Probe probe;
    {
        // The inner scope destroys the registry while the probe still lives, so a late call would
        // be recorded.
        CTweenRegistry registry;
        registry.Register(MakeTween(probe, 0, 1, 1000));
        EXPECT_EQ(registry.Size(), 1u);
    }
    EXPECT_TRUE(probe.values.empty());
    EXPECT_EQ(probe.completions, 0);
}

}  // namespace
}  // namespace velmora
