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
    EXPECT_EQ(history.GetSize(), 4u) << "the current wait and three steps back";
    EXPECT_EQ(BackTo(history), 9u);
    EXPECT_EQ(BackTo(history), 8u);
    EXPECT_EQ(BackTo(history), 7u);
    EXPECT_EQ(history.Back(), nullptr);
    EXPECT_EQ(history.GetCursor(), 0u) << "a refused step moves nothing";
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
    Walk(history, 4, 4);
    EXPECT_EQ(history.GetSize(), 5u);
    ASSERT_NE(history.Forward(), nullptr);
    EXPECT_EQ(history.GetCursor(), 4u);
    EXPECT_EQ(history.Forward(), nullptr) << "nothing past the newest";

    BackTo(history);
    BackTo(history);  // at 3 again; the other branch goes on at 40
    history.Record("branch", "main.iet", 40);
    EXPECT_EQ(history.GetSize(), 4u);
    EXPECT_EQ(history.Forward(), nullptr);
    EXPECT_EQ(BackTo(history), 3u);
}

TEST(RollbackHistory, AnUnchangedWaitSharesItsDocumentAndOffForgetsEverything)
{
    CRollbackHistory history;
    history.SetOn(true);
    const std::string big(10000, 'x');
    for (uint32_t i = 0; i < 10; ++i)
        history.Record(big, "main.iet", 7);  // a stop reached again and again
    EXPECT_EQ(history.GetSize(), 10u);
    EXPECT_LT(history.GetBytes(), 2 * big.size());
    history.SetOn(false);
    EXPECT_EQ(history.GetSize(), 0u);
    EXPECT_EQ(history.Back(), nullptr);
}

}  // namespace
}  // namespace velmora
