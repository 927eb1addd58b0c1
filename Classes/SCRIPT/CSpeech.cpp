// Self-voicing: the player's switch and settings, the speech service or the transcript, how
// long an utterance lasts, and how a page's blocks read aloud.
#include "SCRIPT/CSpeech.h"

#include "SCRIPT/CSpeechWorker.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// How long the first utterance waits for the connection before the engine goes on without it
// (it is still said once connected): long enough for a running service to answer, short
// enough that a frame or two is all the player could notice.
constexpr uint32_t kConnectWaitMs = 100;

constexpr const char* kNoServiceNotice = "speech: no speech service is available; self-voicing speaks nothing";

// Runs of white space as one space, none at either end.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (char c : text) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (space) {
            if (!line.empty() && line.back() != ' ')
                line += ' ';
        } else {
            line += c;
        }
    }
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

int32_t Clamped(const CVariables& variables, const char* name, int32_t low, int32_t high, int32_t absent)
{
    const CVariant* value = variables.Find(name);
    return std::clamp(value ? value->ToInt() : absent, low, high);
}

}  // namespace

CSpeech::CSpeech(CVariables& variables) : m_variables(variables)
{
    // A game's own screens bind sliders to these, so each starts with its value.
    const std::pair<const char*, int32_t> defaults[] = {
        {kSpeechRateVariable, 0}, {kSpeechVolumeVariable, 100}, {kSpeechDuckVariable, 50}};
    for (const auto& [name, value] : defaults) {
        if (!m_variables.Find(name))
            m_variables.SetInt(name, value);
    }
    if (!m_variables.Find(kSpeechVoiceVariable))
        m_variables.SetString(kSpeechVoiceVariable, "");
}

CSpeech::~CSpeech() = default;

bool CSpeech::SetTranscript(const std::string& path)
{
    m_transcript.open(path, std::ios::binary | std::ios::trunc);
    m_toTranscript = m_transcript.is_open();
    return !m_toTranscript;
}

bool CSpeech::IsOn() const { return m_variables.GetInt(kSelfVoicingVariable) != 0; }

void CSpeech::Toggle()
{
    const bool on = !IsOn();
    m_variables.SetInt(kSelfVoicingVariable, on ? 1 : 0);
    if (on)
        NoService();
    else
        Cut();
}

bool CSpeech::NoService()
{
    if (m_toTranscript)
        return false;
    if (!m_serviceTried) {
        m_serviceTried = true;
        std::string failure;
        std::unique_ptr<ISpeechService> service = CreateSpeechService(failure);
        if (!service) {
            GiveNotice(failure);
            return true;
        }
        m_worker = std::make_unique<CSpeechWorker>(std::move(service));
        m_worker->WaitForConnection(kConnectWaitMs);
        Update();
    }
    return !m_worker || m_worker->GetState() == CSpeechWorker::kFailed;
}

void CSpeech::GiveNotice(const std::string& reason)
{
    if (m_noticeGiven || !m_notice)
        return;
    m_noticeGiven = true;
    m_notice(std::string(kNoServiceNotice) + (reason.empty() ? "" : " (" + OneLine(reason) + ")"));
}

void CSpeech::Update()
{
    if (m_worker && !m_noticeGiven && m_worker->GetState() == CSpeechWorker::kFailed)
        GiveNotice(m_worker->GetFailure());
    if (!IsOn())
        Cut();
    else
        Advance(Now());
}

SpeechSettings CSpeech::ReadSettings() const
{
    SpeechSettings settings;
    settings.rate = Clamped(m_variables, kSpeechRateVariable, -100, 100, 0);
    settings.volume = Clamped(m_variables, kSpeechVolumeVariable, 0, 100, 100);
    settings.voice = OneLine(m_variables.GetString(kSpeechVoiceVariable));
    return settings;
}

int32_t CSpeech::DuckLevel() const { return Clamped(m_variables, kSpeechDuckVariable, 0, 100, 50) * 10; }

void CSpeech::WriteLine(const std::string& line)
{
    // Flushed, so that a reader sees each line while the engine runs.
    m_transcript << line << '\n';
    m_transcript.flush();
}

std::string CSpeech::Utterance(const std::string& text)
{
    if (!IsOn())
        return {};
    std::string line = OneLine(text);
    if (line.empty() || NoService())
        return {};
    return line;
}

void CSpeech::Say(const std::string& text)
{
    const std::string line = Utterance(text);
    if (!line.empty())
        Start(line);
}

void CSpeech::SayAfter(const std::string& text)
{
    std::string line = Utterance(text);
    if (line.empty())
        return;
    if (m_waiting.empty() && !Lasts(Now()))
        Start(line);
    else
        m_waiting.push_back(std::move(line));
}

void CSpeech::Start(const std::string& line)
{
    const SpeechSettings settings = ReadSettings();
    const std::string utf8 = m_toUtf8 ? m_toUtf8(line) : line;
    uint32_t length = EstimateMs(utf8, settings.rate);
    ++m_number;
    if (m_toTranscript) {
        if (settings != m_written) {
            WriteLine("[settings] rate=" + std::to_string(settings.rate) + " volume=" +
                      std::to_string(settings.volume) + " voice=" + settings.voice);
            m_written = settings;
        }
        // A line written while the one before lasts stands for cutting it off.
        WriteLine(line);
    } else {
        m_worker->Say(m_number, settings, utf8);
        length *= 2;
    }
    m_speaking = true;
    m_speakingUntil = Now() + length;
}

void CSpeech::Cut()
{
    m_waiting.clear();
    if (!m_speaking)
        return;
    const bool lasting = Lasts(Now());
    m_speaking = false;
    // The service is told even while it connects: an utterance it has not yet been sent must
    // not be said once it answers.
    if (m_worker)
        m_worker->Cancel();
    else if (lasting && m_toTranscript)
        WriteLine("[cancel]");
}

bool CSpeech::Lasts(uint32_t now)
{
    if (!m_speaking)
        return false;
    // The worker holds one request: the next must wait until the service has taken this one.
    if (m_worker && m_worker->GetState() == CSpeechWorker::kConnecting)
        return true;
    // Compared as a signed distance, so that the millisecond clock may wrap.
    if (static_cast<int32_t>(now - m_speakingUntil) >= 0 || (m_worker && m_worker->HasEnded(m_number)))
        m_speaking = false;
    return m_speaking;
}

void CSpeech::Advance(uint32_t now)
{
    if (m_waiting.empty() || Lasts(now))
        return;
    const std::string line = std::move(m_waiting.front());
    m_waiting.pop_front();
    Start(line);
}

bool CSpeech::IsSpeaking(uint32_t now)
{
    // Nothing is heard before the service has answered, nor when it never does.
    if (m_worker && m_worker->GetState() == CSpeechWorker::kConnecting)
        return false;
    Advance(now);
    return Lasts(now);
}

uint32_t CSpeech::EstimateMs(const std::string& utf8, int rate)
{
    uint32_t units = 0;
    for (unsigned char c : utf8) {
        if (c < 0x80)
            units += 1;
        else if (c >= 0xC0)
            units += 2;  // the first byte of a character outside ASCII
    }
    const double speed = std::pow(3.0, std::clamp(rate, -100, 100) / 100.0);
    return kLeadMs + static_cast<uint32_t>(units * 1000.0 / kUnitsPerSecond / speed);
}

void CSpeech::Copy(const std::string& text)
{
    const std::string line = OneLine(text);
    if (line.empty())
        return;
    if (m_clipboard)
        m_clipboard(line);
    if (m_toTranscript)
        WriteLine("[clipboard] " + line);
}

std::string CSpeech::ReadBlocks(const std::vector<CScriptBlock>& blocks, size_t from)
{
    std::string text;
    bool inRuby = false;
    for (size_t i = from; i < blocks.size(); ++i) {
        const CScriptBlock& block = blocks[i];
        if (block.type == CScriptBlock::kText) {
            if (!inRuby)
                text += block.text;
        } else if (block.type == CScriptBlock::kTag) {
            if (block.text == "ruby") {
                inRuby = true;
                text += block.GetAttribute("text");
            } else if (block.text == "/ruby") {
                inRuby = false;
            } else if (block.text == "rt" || block.text == "/link") {
                text += ' ';
            }
        }
    }
    return text;
}

}  // namespace velmora
