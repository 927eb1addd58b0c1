// The speech service driven from a thread of its own, so the engine never waits on it.
#pragma once

#include "SCRIPT/ISpeechService.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// Connects on its thread, then sends what the engine asks, in order. Only the latest request
// counts: an utterance not yet sent when a newer one comes is never said (it would be cut off at
// once). Used from the engine's main thread; no call waits on the service, but WaitForConnection
// waits as long as it is told to.
class CSpeechWorker final {
public:
    enum State { kConnecting, kReady, kFailed };
    // How long closing waits for the thread to let the service go.
    static constexpr uint32_t kCloseWaitMs = 500;

    explicit CSpeechWorker(std::unique_ptr<ISpeechService> service);
    // Cuts off what is being said and closes the connection; a thread still waiting on the
    // service after kCloseWaitMs is left to end on its own.
    ~CSpeechWorker();
    CSpeechWorker(const CSpeechWorker&) = delete;
    CSpeechWorker& operator=(const CSpeechWorker&) = delete;

    State GetState() const;
    // Why the connection failed; empty while it has not.
    std::string GetFailure() const;
    // Waits up to `ms` milliseconds for the connection to succeed or fail.
    void WaitForConnection(uint32_t ms) const;
    // Utterance `number` (numbers grow) with `settings` applied first when they changed.
    void Say(uint64_t number, const SpeechSettings& settings, std::string utf8);
    void Cancel();
    // Whether the service said utterance `number` to its end, cut it off, refused it, or never
    // got it (a newer one came first, or the connection failed).
    bool HasEnded(uint64_t number) const;

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> m_shared;
};

}  // namespace velmora
