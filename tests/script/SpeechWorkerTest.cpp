// The speech service's thread: what reaches the service, in what order, when an utterance counts
// as ended, and that a service that never answers holds nothing up.
#include "SCRIPT/CSpeechWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// Records every call; Connect waits until `answer` is released (or forever when never).
struct ServiceLog {
    std::mutex mutex;
    std::condition_variable changed;
    bool answer = true;
    bool fail = false;
    std::vector<std::string> calls;
    ISpeechService::Ended ended;
    int next = 1;

    bool WaitForCalls(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, 2s, [&] { return calls.size() >= count; });
    }
};

class CFakeService final : public ISpeechService {
public:
    // Holds the log, which a thread left waiting may still write to after its test.
    explicit CFakeService(std::shared_ptr<ServiceLog> log) : m_hold(log), m_log(*log) {}
    bool Connect(Ended ended, std::string& failure) override
    {
        std::unique_lock<std::mutex> lock(m_log.mutex);
        m_log.changed.wait(lock, [&] { return m_log.answer; });
        m_log.ended = std::move(ended);
        failure = m_log.fail ? "refused" : "";
        return m_log.fail;
    }
    void Apply(const SpeechSettings& settings) override
    {
        Record("apply " + std::to_string(settings.rate) + " " + std::to_string(settings.volume) + " " + settings.voice);
    }
    int Say(const std::string& utf8) override
    {
        Record("say " + utf8);
        std::lock_guard<std::mutex> lock(m_log.mutex);
        return m_log.next++;
    }
    void Cancel() override { Record("cancel"); }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        m_log.calls.push_back(call);
        m_log.changed.notify_all();
    }
    std::shared_ptr<ServiceLog> m_hold;
    ServiceLog& m_log;
};

// Whether `done` holds within two seconds (the worker's thread answers in its own time).
template <typename Done>
bool Eventually(Done done)
{
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(SpeechWorker, SettingsGoFirstAndOnlyWhenTheyChange)
{
    auto log = std::make_shared<ServiceLog>();
    CSpeechWorker worker(std::make_unique<CFakeService>(log));
    worker.WaitForConnection(2000);
    ASSERT_EQ(worker.GetState(), CSpeechWorker::kReady);
    SpeechSettings settings;
    worker.Say(1, settings, "one");
    ASSERT_TRUE(log->WaitForCalls(2));
    worker.Say(2, settings, "two");
    ASSERT_TRUE(log->WaitForCalls(3));
    settings.rate = 40;
    settings.voice = "female1";
    worker.Say(3, settings, "three");
    ASSERT_TRUE(log->WaitForCalls(5));
    worker.Cancel();
    ASSERT_TRUE(log->WaitForCalls(6));
    const std::vector<std::string> calls{"apply 0 100 ", "say one", "say two", "apply 40 100 female1", "say three",
                                         "cancel"};
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(log->calls, calls);
}

// An utterance lasts until the service says it (or a later one) ended; one never sent because a
// newer came first has ended; a failed connection ends everything.
TEST(SpeechWorker, AnUtteranceEndsWhenTheServiceSaysSo)
{
    auto log = std::make_shared<ServiceLog>();
    {
        CSpeechWorker worker(std::make_unique<CFakeService>(log));
        worker.WaitForConnection(2000);
        worker.Say(7, SpeechSettings(), "seven");
        ASSERT_TRUE(log->WaitForCalls(2));
        EXPECT_FALSE(worker.HasEnded(7));
        EXPECT_TRUE(worker.HasEnded(6));
        log->ended(0);  // an older utterance of the service's
        EXPECT_FALSE(worker.HasEnded(7));
        log->ended(1);  // the service's number for "seven"
        EXPECT_TRUE(Eventually([&] { return worker.HasEnded(7); }));
    }
    auto refusing = std::make_shared<ServiceLog>();
    refusing->fail = true;
    CSpeechWorker worker(std::make_unique<CFakeService>(refusing));
    worker.WaitForConnection(2000);
    EXPECT_EQ(worker.GetState(), CSpeechWorker::kFailed);
    EXPECT_EQ(worker.GetFailure(), "refused");
    worker.Say(1, SpeechSettings(), "lost");
    EXPECT_TRUE(worker.HasEnded(1));
}

// A service that never answers: the wait for it is bounded, nothing is said meanwhile, and the
// worker goes without waiting longer than it promises.
TEST(SpeechWorker, AServiceThatNeverAnswersHoldsNothingUp)
{
    auto log = std::make_shared<ServiceLog>();  // outlives the thread left waiting
    log->answer = false;
    const auto start = std::chrono::steady_clock::now();
    {
        CSpeechWorker worker(std::make_unique<CFakeService>(log));
        worker.WaitForConnection(50);
        EXPECT_EQ(worker.GetState(), CSpeechWorker::kConnecting);
        worker.Say(1, SpeechSettings(), "waiting");
        EXPECT_FALSE(worker.HasEnded(1));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    // The thread left behind ends once the service answers, saying nothing it was given.
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->answer = true;
    }
    log->changed.notify_all();
    ASSERT_TRUE(log->WaitForCalls(1));
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(log->calls, std::vector<std::string>{"cancel"});
}

// A cut while the service has not answered yet drops the utterance waiting for it: once it
// answers, only what came after the cut is said.
TEST(SpeechWorker, ACutBeforeTheServiceAnswersDropsTheWaitingUtterance)
{
    auto log = std::make_shared<ServiceLog>();
    log->answer = false;
    CSpeechWorker worker(std::make_unique<CFakeService>(log));
    worker.Say(1, SpeechSettings(), "cut off");
    worker.Cancel();
    EXPECT_TRUE(worker.HasEnded(1));
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        log->answer = true;
    }
    log->changed.notify_all();
    ASSERT_TRUE(log->WaitForCalls(1));
    worker.Say(2, SpeechSettings(), "after");
    ASSERT_TRUE(log->WaitForCalls(3));
    std::lock_guard<std::mutex> lock(log->mutex);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"cancel", "apply 0 100 ", "say after"}));
}

}  // namespace
}  // namespace velmora
