// The desktop's speech service as self-voicing drives it. The client lives in a module loaded
// the first time self-voicing speaks without a transcript.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// How the player wants to be read to (the s.pref.speech. settings).
struct SpeechSettings {
    int rate = 0;       // -100 (slowest) … 100 (fastest); 0 is the service's normal speed
    int volume = 100;   // 0 (silent) … 100 (the service's loudest)
    std::string voice;  // empty: the service's default; a voice type (male1 … child_female) or a voice's name

    bool operator==(const SpeechSettings& other) const
    {
        return rate == other.rate && volume == other.volume && voice == other.voice;
    }
    bool operator!=(const SpeechSettings& other) const { return !(*this == other); }
};

// Every call but the constructor may wait on the service, so none is made on the engine's main
// thread: one thread of the engine's own makes them all, in order.
class ISpeechService {
public:
    // An utterance Say returned ended, or was cut off; called on a thread of the client's.
    using Ended = std::function<void(int utterance)>;

    virtual ~ISpeechService() = default;
    // Connects (starting the service when the desktop does that on demand). Returns true on
    // failure, with why in `failure`. `ended` must stay callable until the service is destroyed.
    virtual bool Connect(Ended ended, std::string& failure) = 0;
    virtual void Apply(const SpeechSettings& settings) = 0;
    // Cuts off whatever is being said, then says `utf8`. Returns the utterance's number (they
    // grow), or -1 when the service refused it.
    virtual int Say(const std::string& utf8) = 0;
    // Cuts off whatever is being said.
    virtual void Cancel() = 0;
};

// The module's entry: a new, unconnected client into `out`.
using SpeechServiceFactory = void(std::unique_ptr<ISpeechService>* out);
constexpr const char* kSpeechServiceFactory = "VelmoraCreateSpeechService";

// A new client, loading the module the first time. Null when the module cannot be loaded;
// `failure` then says why, the first time only (see CModule::TakeFailure).
std::unique_ptr<ISpeechService> CreateSpeechService(std::string& failure);

}  // namespace velmora
