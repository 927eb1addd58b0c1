// Self-voicing: what the engine says for the player (pages, links, the focused item), spoken
// through the desktop's speech service while the player has it on, or written one utterance a
// line to a transcript.
#pragma once

#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/ISpeechService.h"
#include "VARIABLES/CVariables.h"

#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CSpeechWorker;

// The player's settings (see README's "Player settings").
constexpr const char* kSelfVoicingVariable = "s.pref.selfvoicing";  // 0 or absent is off
constexpr const char* kSpeechRateVariable = "s.pref.speech.rate";      // -100 … 100, 0
constexpr const char* kSpeechVolumeVariable = "s.pref.speech.volume";  // 0 … 100, 100
constexpr const char* kSpeechVoiceVariable = "s.pref.speech.voice";    // empty: the service's
constexpr const char* kSpeechDuckVariable = "s.pref.speech.duck";      // 0 … 100 % kept, 50

class CSpeech final {
public:
    using Notice = std::function<void(const std::string& text)>;
    using Clock = std::function<uint32_t()>;
    using Convert = std::function<std::string(const std::string& text)>;

    // How long an utterance is taken to last, when nothing better is known: kLeadMs, then
    // kUnitsPerSecond units at rate 0, where a character outside ASCII (a kana, a kanji) is
    // two units and any other character one; the rate scales it by 3^(rate/100), from a third
    // as fast at -100 to three times as fast at 100.
    static constexpr uint32_t kLeadMs = 300;
    static constexpr uint32_t kUnitsPerSecond = 14;

    // Sets the settings the player has not set yet to their defaults. `variables` must outlive
    // this object.
    explicit CSpeech(CVariables& variables);
    ~CSpeech();
    CSpeech(const CSpeech&) = delete;
    CSpeech& operator=(const CSpeech&) = delete;

    // Every utterance goes to `path`, one a line, instead of to a speech service. Returns true
    // when the file cannot be written. The transcript also records, each as a line of its own:
    // the settings before an utterance when they differ from the last ones written ("[settings]
    // rate=R volume=V voice=NAME", the defaults counting as written), an utterance cut off by a
    // click or a new page while it lasted ("[cancel]"), and each copy ("[clipboard] TEXT"). An
    // utterance's line is written when it starts to be said, so one that waited (SayAfter)
    // comes after the end of the one it waited for.
    bool SetTranscript(const std::string& path);
    // Told once why nothing can be spoken, when the speech service turns out to be missing.
    void SetNotice(Notice notice) { m_notice = std::move(notice); }
    // The frame's time in milliseconds, which utterances are timed by.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // The game's text as UTF-8, which the speech service takes; unchanged without it.
    void SetToUtf8(Convert toUtf8) { m_toUtf8 = std::move(toUtf8); }

    bool IsOn() const;
    // The V key: flips the player's switch; turning it on starts the speech service.
    void Toggle();
    // Says `text` while self-voicing is on, cutting the utterance still being spoken (a page, a
    // link, the focused item). Runs of white space become one space; an empty text says nothing.
    void Say(const std::string& text);
    // Says `text` (as Say) once the utterance being spoken has ended, after any others waiting
    // before it: a caption never cuts the page being read. One utterance is said at a time.
    void SayAfter(const std::string& text);
    // A click, a new page, a chosen link or self-voicing turned off: the utterance still being
    // spoken is cut off and those waiting are dropped.
    void Cut();
    // Whether an utterance is being spoken at `now`: until the speech service says it ended,
    // bounded by its estimated length (doubled when speaking for real, since a voice may be
    // slower than the estimate); with a transcript, for its estimated length. One waiting starts
    // as the one before it ends, so the gap between them counts as speaking.
    bool IsSpeaking(uint32_t now);
    // Once a frame: gives the notice when the service has turned out to be missing, starts the
    // utterance waiting next, and cuts off what is said once self-voicing was turned off by
    // its setting (the accessibility menu, a game's own screen).
    void Update();
    // The share of the music and effects kept while an utterance lasts, 0 … 1000.
    int32_t DuckLevel() const;
    // Where a copied page goes: the desktop clipboard, in UTF-8.
    void SetClipboard(Notice clipboard) { m_clipboard = std::move(clipboard); }
    // Copies `text` (white space as in Say) to the clipboard, whether self-voicing is on or
    // not; the transcript records it. An empty text copies nothing.
    void Copy(const std::string& text);

    // What a page's blocks read as, in order: its text, a ruby group's reading in place of the
    // text it stands over, a new line and a link's end as a pause (a space).
    static std::string ReadBlocks(const std::vector<CScriptBlock>& blocks, size_t from = 0);
    // The estimated length of saying `utf8` at `rate`, in milliseconds.
    static uint32_t EstimateMs(const std::string& utf8, int rate);

private:
    SpeechSettings ReadSettings() const;
    // Loads and connects the speech service the first time; true when there is none.
    bool NoService();
    void GiveNotice(const std::string& reason);
    void WriteLine(const std::string& line);
    // The checks Say and SayAfter share: the line to say, empty when nothing is to be said.
    std::string Utterance(const std::string& text);
    void Start(const std::string& line);
    // Whether the latest utterance may still be heard at `now` (or waits to be sent).
    bool Lasts(uint32_t now);
    // Starts the utterance waiting next once the one before it has ended.
    void Advance(uint32_t now);
    uint32_t Now() const { return m_clock ? m_clock() : 0; }

    CVariables& m_variables;
    std::ofstream m_transcript;
    bool m_toTranscript = false;
    bool m_noticeGiven = false;
    Notice m_notice;
    Notice m_clipboard;
    Clock m_clock;
    Convert m_toUtf8;
    // The speech service, once self-voicing first needed it.
    bool m_serviceTried = false;
    std::unique_ptr<CSpeechWorker> m_worker;
    // The latest utterance: its number, whether it may still be heard, and its time bound.
    uint64_t m_number = 0;
    bool m_speaking = false;
    uint32_t m_speakingUntil = 0;
    SpeechSettings m_written;  // the settings the transcript last recorded
    std::deque<std::string> m_waiting;  // SayAfter's lines, in order
};

}  // namespace velmora
