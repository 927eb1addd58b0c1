// Self-voicing: the player's switch, the transcript, and how a page's blocks read aloud.
#include "SCRIPT/CSpeech.h"

namespace velmora {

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
    // Without a transcript there is no speech service yet: the player hears why, once.
    if (on && !m_toTranscript && !m_noticeGiven && m_notice) {
        m_noticeGiven = true;
        m_notice("speech: no speech service is available; self-voicing speaks nothing");
    }
}

namespace {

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

}  // namespace

void CSpeech::Say(const std::string& text)
{
    if (!IsOn() || !m_toTranscript)
        return;
    const std::string line = OneLine(text);
    if (line.empty())
        return;
    // One line an utterance, flushed so that a reader sees it while the engine runs; a new
    // line stands for cutting the one before off.
    m_transcript << line << '\n';
    m_transcript.flush();
}

void CSpeech::Copy(const std::string& text)
{
    const std::string line = OneLine(text);
    if (line.empty())
        return;
    if (m_clipboard)
        m_clipboard(line);
    if (m_toTranscript) {
        m_transcript << "[clipboard] " << line << '\n';
        m_transcript.flush();
    }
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
