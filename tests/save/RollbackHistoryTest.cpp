// The rollback history: the step limit, the way taken again, a new branch, shared documents.
#include "SAVE/Rollback.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

// Waits at indices 1 … n of main.iet, each with a document naming its index.
void Walk(CRollbackHistory& history, uint32_t from, uint32_t to)
{
    for (uint32_t index = from; index <= to; ++index)
        history.Record("state " + std::to_string(index), "main.iet", index);
}

// Gives 0 when there is no step back, which can't be mistaken for a wait because Walk is only
// called with indices from 1 up.
uint32_t BackTo(CRollbackHistory& history)
{
    const CRollbackHistory::Snapshot* snapshot = history.Back();
    return snapshot ? snapshot->index : 0;
}

TEST(RollbackHistory, KeepsTheLimitOfStepsAndStopsAtTheOldest)
{
    CRollbackHistory history;
    history.SetOn(true);
    history.SetLimit(3);
    Walk(history, 1, 10);
    // Of the waits 1 to 10, only 7, 8, 9 and 10 remain.
    EXPECT_EQ(history.GetSize(), 4u) << "the current wait and three steps back";
    EXPECT_EQ(BackTo(history), 9u);
    EXPECT_EQ(BackTo(history), 8u);
    EXPECT_EQ(BackTo(history), 7u);
    EXPECT_EQ(history.Back(), nullptr);
    EXPECT_EQ(history.GetCursor(), 0u) << "a refused step moves nothing";
    // The limit counts steps back from the cursor. With the cursor on wait 7, the waits 8, 9 and
    // 10 lie ahead, so the lower limit drops none of them.
    history.SetLimit(1);
    EXPECT_EQ(history.GetSize(), 4u) << "the snapshots ahead of the player stay";
}

TEST(RollbackHistory, TheSameWayKeepsWhatIsAheadAndAnotherDropsIt)
{
    CRollbackHistory history;
    history.SetOn(true);
    Walk(history, 1, 5);
    BackTo(history);
    BackTo(history);  // at 3
    // Wait 4 is already the next snapshot, so recording it moves the cursor onto it and keeps 5.
    Walk(history, 4, 4);
    EXPECT_EQ(history.GetSize(), 5u);
    ASSERT_NE(history.Forward(), nullptr);
    EXPECT_EQ(history.GetCursor(), 4u);
    EXPECT_EQ(history.Forward(), nullptr) << "nothing past the newest";

    BackTo(history);
    BackTo(history);  // at 3 again; the other branch goes on at 40
    // Wait 40 differs from the 4 that lies ahead, so 4 and 5 are dropped, leaving 1, 2, 3 and 40.
    history.Record("branch", "main.iet", 40);
    EXPECT_EQ(history.GetSize(), 4u);
    EXPECT_EQ(history.Forward(), nullptr);
    EXPECT_EQ(BackTo(history), 3u);
}

TEST(RollbackHistory, SnapshotsShareTheirUnchangedPiecesAndComeBackWhole)
{
    CRollbackHistory history;
    history.SetOn(true);
    std::string big;
    for (int i = 0; big.size() < 100000; ++i)
        big += "variable " + std::to_string(i) + " = value " + std::to_string(i * 7) + ";";
    auto state = [&big](uint32_t i) {
        std::string changed = big;
        // Four digits replace four characters (i = 99 gives 1099), so the length and the offsets
        // of all later text stay the same.
        changed.replace(50000, 4, std::to_string(1000 + i));  // one value changed in the middle
        return changed;
    };
    for (uint32_t i = 0; i < 10; ++i)
        history.Record(state(i), "main.iet", i);
    EXPECT_EQ(history.GetSize(), 10u);
    // Ten full copies would take ten times the size of big.
    EXPECT_LT(history.GetBytes(), 2 * big.size()) << "the pieces before and after the change are shared";
    history.Record(state(99), "main.iet", 9);
    EXPECT_EQ(history.GetSize(), 10u) << "the same wait again is still one step";
    // The body sees i from 8 down to 0, as the first step back leaves wait 9; the test inside the
    // condition keeps the unsigned counter from wrapping early.
    for (uint32_t i = 9; i-- > 0;) {
        const CRollbackHistory::Snapshot* snapshot = history.Back();
        ASSERT_NE(snapshot, nullptr);
        EXPECT_TRUE(snapshot->Document() == state(i)) << i;
    }
    // The loop ended on wait 0, so one step forward is wait 1.
    EXPECT_TRUE(history.Forward()->Document() == state(1));
    history.SetOn(false);
    EXPECT_EQ(history.GetSize(), 0u);
    EXPECT_EQ(history.Back(), nullptr);
}

}  // namespace
}  // namespace velmora
