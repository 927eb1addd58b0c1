// The speech module: self-voicing through speech-dispatcher's client library, libspeechd.
#include "SCRIPT/ISpeechService.h"

#include <libspeechd.h>

#include <atomic>
#include <cstdlib>
#include <type_traits>

namespace velmora {

namespace {

// libspeechd's callbacks carry no pointer of the caller's, so the one connection the engine
// opens is found through this.
std::atomic<const ISpeechService::Ended*> g_ended{nullptr};

void Notified(size_t message, size_t, SPDNotificationType)
{
    if (const ISpeechService::Ended* ended = g_ended.load())
        (*ended)(static_cast<int>(message));
}

// speech-dispatcher's voice types, by the names its own configuration uses.
SPDVoiceType VoiceType(const std::string& name)
{
    static const struct {
        const char* name;
        SPDVoiceType type;
    } kTypes[] = {{"male1", SPD_MALE1},       {"male2", SPD_MALE2},         {"male3", SPD_MALE3},
                  {"female1", SPD_FEMALE1},   {"female2", SPD_FEMALE2},     {"female3", SPD_FEMALE3},
                  {"child_male", SPD_CHILD_MALE}, {"child_female", SPD_CHILD_FEMALE}};
    for (const auto& type : kTypes) {
        if (name == type.name)
            return type.type;
    }
    return SPD_UNSPECIFIED;
}

class CSpeechdService final : public ISpeechService {
public:
    ~CSpeechdService() override
    {
        if (m_connection) {
            spd_cancel(m_connection);
            spd_close(m_connection);
        }
        g_ended.store(nullptr);
    }

    bool Connect(Ended ended, std::string& failure) override
    {
        m_ended = std::move(ended);
        m_connection = Open(failure);
        if (!m_connection)
            return true;
        g_ended.store(&m_ended);
        return false;
    }

    void Apply(const SpeechSettings& settings) override
    {
        spd_set_voice_rate(m_connection, settings.rate);
        // The engine's 0 … 100 spread over the service's -100 … 100.
        spd_set_volume(m_connection, settings.volume * 2 - 100);
        if (settings.voice.empty()) {
            if (m_voiceSet)
                Reconnect(settings);
            return;
        }
        m_voiceSet = true;
        const SPDVoiceType type = VoiceType(settings.voice);
        if (type != SPD_UNSPECIFIED)
            spd_set_voice_type(m_connection, type);
        else
            spd_set_synthesis_voice(m_connection, settings.voice.c_str());
    }

    int Say(const std::string& utf8) override
    {
        spd_cancel(m_connection);
        return spd_say(m_connection, SPD_TEXT, utf8.c_str());
    }

    void Cancel() override { spd_cancel(m_connection); }

private:
    // A new connection, told to report each utterance's end and cut; null on failure.
    static SPDConnection* Open(std::string& failure)
    {
        char* error = nullptr;
        // The address comes from SPEECHD_ADDRESS or the user's runtime folder. Only the user's
        // own service is started on demand (as the desktop configures it): one named by
        // SPEECHD_ADDRESS is someone else's to start.
        const char* address = std::getenv("SPEECHD_ADDRESS");
        const int autospawn = address && *address ? 0 : 1;
        SPDConnection* connection =
            spd_open2("velmora", "self-voicing", nullptr, SPD_MODE_THREADED, nullptr, autospawn, &error);
        if (!connection)
            failure = error ? error : "no connection";
        std::free(error);
        if (!connection)
            return nullptr;
        connection->callback_end = Notified;
        connection->callback_cancel = Notified;
        spd_set_notification_on(connection, SPD_END);
        spd_set_notification_on(connection, SPD_CANCEL);
        return connection;
    }

    // The player's voice cleared: the service has no way to ask for its default voice back (nor
    // to tell which that was), but a new connection starts with it. The old one stays when no
    // new one can be had.
    void Reconnect(const SpeechSettings& settings)
    {
        std::string failure;
        SPDConnection* fresh = Open(failure);
        if (!fresh)
            return;
        spd_cancel(m_connection);
        spd_close(m_connection);
        m_connection = fresh;
        m_voiceSet = false;
        Apply(settings);
    }

    SPDConnection* m_connection = nullptr;
    Ended m_ended;
    bool m_voiceSet = false;  // a voice of the player's was applied to this connection
};

}  // namespace

}  // namespace velmora

extern "C" __attribute__((visibility("default"))) void VelmoraCreateSpeechService(std::unique_ptr<velmora::ISpeechService>* out)
{
    *out = std::make_unique<velmora::CSpeechdService>();
}
static_assert(std::is_same_v<decltype(VelmoraCreateSpeechService), velmora::SpeechServiceFactory>);
