// The speech service's thread: connecting, then settings, utterances and cuts in order.
#include "SCRIPT/CSpeechWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmora {

struct CSpeechWorker::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::unique_ptr<ISpeechService> service;  // the thread's alone once it runs
    State state = kConnecting;
    std::string failure;
    bool quit = false;
    bool finished = false;  // the thread has closed the connection and ends
    // The request waiting for the thread.
    bool hasText = false;
    bool cancel = false;
    uint64_t number = 0;
    SpeechSettings settings;
    std::string text;
    // What the thread sent last, and the service's number for it (-1: refused; kSending until
    // the service has answered).
    static constexpr int kSending = -2;
    uint64_t sentNumber = 0;
    int sentUtterance = -1;
    // The highest utterance number the service said ended or was cut off.
    int lastEnded = -1;
    std::thread thread;
};

CSpeechWorker::CSpeechWorker(std::unique_ptr<ISpeechService> service) : m_shared(std::make_shared<Shared>())
{
    m_shared->service = std::move(service);
    m_shared->thread = std::thread(Run, m_shared);
}

CSpeechWorker::~CSpeechWorker()
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->quit = true;
    m_shared->hasText = false;
    m_shared->cancel = true;
    m_shared->changed.notify_all();
    // A service that does not answer must not hold the game open: a thread still waiting on it
    // after a moment is left to end by itself (it holds what it uses).
    const bool finished = m_shared->changed.wait_for(lock, std::chrono::milliseconds(kCloseWaitMs),
                                                     [this] { return m_shared->finished; });
    lock.unlock();
    if (finished)
        m_shared->thread.join();
    else
        m_shared->thread.detach();
}

void CSpeechWorker::Run(std::shared_ptr<Shared> shared)
{
    Shared* state = shared.get();
    std::string failure;
    const bool failed = shared->service->Connect(
        [state](int utterance) {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->lastEnded = std::max(state->lastEnded, utterance);
        },
        failure);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->state = failed ? kFailed : kReady;
        shared->failure = failed ? (failure.empty() ? "no connection" : failure) : "";
    }
    shared->changed.notify_all();
    bool applied = false;
    SpeechSettings current;
    while (!failed) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->changed.wait(lock, [&] { return shared->quit || shared->hasText || shared->cancel; });
        const bool cancel = shared->cancel;
        const bool say = shared->hasText;
        const bool quit = shared->quit;
        const uint64_t number = shared->number;
        const SpeechSettings settings = shared->settings;
        const std::string text = std::move(shared->text);
        shared->cancel = shared->hasText = false;
        if (say) {
            shared->sentNumber = number;
            shared->sentUtterance = Shared::kSending;
        }
        lock.unlock();
        if (say) {
            if (!applied || settings != current)
                shared->service->Apply(settings);
            applied = true;
            current = settings;
            const int utterance = shared->service->Say(text);
            std::lock_guard<std::mutex> sent(shared->mutex);
            shared->sentUtterance = utterance;
        } else if (cancel) {
            shared->service->Cancel();
        }
        if (quit)
            break;
    }
    // The connection closes here, on the thread that used it.
    shared->service.reset();
    std::lock_guard<std::mutex> lock(shared->mutex);
    shared->finished = true;
    shared->changed.notify_all();
}

CSpeechWorker::State CSpeechWorker::GetState() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->state;
}

std::string CSpeechWorker::GetFailure() const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->failure;
}

void CSpeechWorker::WaitForConnection(uint32_t ms) const
{
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    m_shared->changed.wait_for(lock, std::chrono::milliseconds(ms),
                               [this] { return m_shared->state != kConnecting; });
}

void CSpeechWorker::Say(uint64_t number, const SpeechSettings& settings, std::string utf8)
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->hasText = true;
        m_shared->cancel = false;
        m_shared->number = number;
        m_shared->settings = settings;
        m_shared->text = std::move(utf8);
    }
    m_shared->changed.notify_all();
}

void CSpeechWorker::Cancel()
{
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->hasText = false;
        m_shared->cancel = true;
    }
    m_shared->changed.notify_all();
}

bool CSpeechWorker::HasEnded(uint64_t number) const
{
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    if (m_shared->state == kFailed || m_shared->sentNumber > number)
        return true;
    if (m_shared->sentNumber < number)
        return !(m_shared->hasText && m_shared->number == number);  // still waiting to be sent
    if (m_shared->sentUtterance == Shared::kSending)
        return false;
    return m_shared->sentUtterance < 0 || m_shared->lastEnded >= m_shared->sentUtterance;
}

}  // namespace velmora
