// Self-voicing: what the engine says for the player (pages, links, the focused item), spoken
// while the player has it on, or written one utterance a line to a transcript.
#pragma once

#include "SCRIPT/CScriptBlock.h"
#include "VARIABLES/CVariables.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

// The player's switch: s.pref.selfvoicing, 0 or absent is off.
constexpr const char* kSelfVoicingVariable = "s.pref.selfvoicing";

class CSpeech final {
public:
    using Notice = std::function<void(const std::string& text)>;

    // `variables` hold the player's switch; they must outlive this object.
    explicit CSpeech(CVariables& variables) : m_variables(variables) {}
    CSpeech(const CSpeech&) = delete;
    CSpeech& operator=(const CSpeech&) = delete;

    // Every utterance goes to `path`, one a line, instead of to a speech service. Returns true
    // when the file cannot be written.
    bool SetTranscript(const std::string& path);
    // Told once why nothing can be spoken, the first time the player turns self-voicing on.
    void SetNotice(Notice notice) { m_notice = std::move(notice); }

    bool IsOn() const;
    // The V key: flips the player's switch.
    void Toggle();
    // Says `text` while self-voicing is on; a new utterance cuts the one still being spoken.
    // Runs of white space become one space; an empty text says nothing.
    void Say(const std::string& text);
    // Where a copied page goes: the desktop clipboard, in UTF-8.
    void SetClipboard(Notice clipboard) { m_clipboard = std::move(clipboard); }
    // Copies `text` (white space as in Say) to the clipboard, whether self-voicing is on or
    // not; the transcript records it as a line "[clipboard] TEXT". An empty text copies nothing.
    void Copy(const std::string& text);

    // What a page's blocks read as, in order: its text, a ruby group's reading in place of the
    // text it stands over, a new line and a link's end as a pause (a space).
    static std::string ReadBlocks(const std::vector<CScriptBlock>& blocks, size_t from = 0);

private:
    CVariables& m_variables;
    std::ofstream m_transcript;
    bool m_toTranscript = false;
    bool m_noticeGiven = false;
    Notice m_notice;
    Notice m_clipboard;
};

}  // namespace velmora
