// The interpreter's services: input, text output, log window, saves, sound, play effects, backlog, HTTP, debug, video, Lua hooks.
// Each has a do-nothing form, held by the interpreter (or its play modes) until a subsystem plugs in its own.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/VirtualKeys.h"

#include <cstdint>
#include <set>
#include <string>

namespace velmora {

class CScriptBlock;

// This frame's state of the player's keys and buttons. Key codes are the engine's virtual-key
// numbers (VirtualKeys.h); the wheel steps up and down (vk::kWheelUp, vk::kWheelDown) are
// consumed by the first press test that sees them.
class IInput {
public:
    virtual ~IInput() = default;
    // Pressed in this frame.
    virtual bool isDownEdge(int key) = 0;
    // Pressed in this frame, without using up a wheel step: for looking at every bound key
    // before deciding which one acts.
    virtual bool peekDownEdge(int key) { return isDownEdge(key); }
    // Held (pressed in this frame or earlier).
    virtual bool isDown(int key) = 0;
    // The first frame of a press, then every frame once the key repeats.
    virtual bool isPush(int key) = 0;
    // Released in this frame.
    virtual bool isUpEdge(int key) = 0;
    // The pointer in game pixels (origin at the game picture's top left).
    virtual void GetGameMouseXY(int32_t& x, int32_t& y) { x = y = 0; }
    // A press of this frame is used up: the key counts as held from before.
    virtual void ConsumePress(int key) {}
};

// No keys and no pointer: nothing is ever pressed.
class CNoInput final : public IInput {
public:
    bool isDownEdge(int key) override { return false; }
    bool isDown(int key) override { return false; }
    bool isPush(int key) override { return false; }
    bool isUpEdge(int key) override { return false; }
};

// What printing a text did: how much of it was laid out and, when not all, why the rest found
// no room.
struct PrintResult {
    enum Stop {
        kAllPlaced,
        kPageFull,      // the page has no room left: the rest goes on a new page
        kWiderThanLine, // a character wider than a whole line: no page holds it
        kLayerTooLow,   // the layer is lower than one line of the font: no page holds it
    };
    size_t placed = 0;  // bytes of the text laid out
    Stop stop = kAllPlaced;
    int32_t layerHeight = 0;  // kLayerTooLow: the layer's room for lines, in pixels
    int32_t lineHeight = 0;   // kLayerTooLow: the height one line of the font needs
};

// The current message layer's text renderer, as the interpreter drives it: text goes in,
// click waits start and finish the characters' appearance, the click-wait indicator follows.
class ITextOutput {
public:
    virtual ~ITextOutput() = default;
    // The interpreter's (re)initialisation, once the game's encoding is known: every layer
    // and page starts afresh.
    virtual void Reset() {}
    // Lays out as much of `text` as fits on the page: the bytes placed (the text's size when
    // everything fitted) and, when not all, why the rest did not fit.
    virtual PrintResult Print(const std::string& text) = 0;
    // Appends a printed block to the page history (what a save restores).
    virtual void RecordPage(const CScriptBlock& block) = 0;
    // A line of text is about to run: what it records is held back until ReleaseRecords, which
    // puts `line` (the line as one block, see IsKeptLine) in its place, or, when null (the line
    // was cut by a wait or a new page), the held blocks as they ran. A new page releases them.
    virtual void HoldRecords() {}
    virtual void ReleaseRecords(const CScriptBlock* line) {}
    // Starts the appearance of the characters printed since the last start; `skipping`
    // selects the rules that show them at once.
    virtual void StartTextAnimation(bool skipping) = 0;
    virtual bool IsAppearFinished() = 0;
    virtual bool IsDisappearFinished() = 0;
    // Completes the appearing characters at once.
    virtual void FinishAppearTweens() = 0;
    // The click-wait indicator.
    virtual void ShowGlyph() = 0;
    virtual void HideGlyph() = 0;
    // Self-voicing says what the current page added since it last spoke (a wait whose text has
    // appeared asks); nothing while the player has it off.
    virtual void SayPage() {}
    // The current page's whole text as self-voicing reads it (game encoding); empty without one.
    virtual std::string PageText() { return std::string(); }
};

// Where log lines go in debug mode 1.
class ILogWindow {
public:
    virtual ~ILogWindow() = default;
    // One line in the game's text encoding, without its line feed.
    virtual void AppendLine(const std::string& line) = 0;
    // The encoding of the lines that follow (kEncoding...); told when the window is attached
    // and whenever the game's encoding changes.
    virtual void SetEncodingKind(EncodingKind kind) {}
};

// No log window: the lines of mode 1 go nowhere.
class CNoLogWindow final : public ILogWindow {
public:
    void AppendLine(const std::string& line) override {}
};

// The save data as the interpreter reaches it: the persistent files written when a click wait
// begins, the rollback snapshots taken then, and the player's quick slot.
class IScriptSaveData {
public:
    virtual ~IScriptSaveData() = default;
    // Reads "saveg.dat" and "system.dat" back into the interpreter and the store.
    virtual void LoadPersistent() = 0;
    virtual void WriteGlobal() = 0;    // "saveg.dat"
    virtual void WriteSystem() = 0;    // "system.dat"
    virtual void WriteAutosave() = 0;  // "autosave.dat"
    // Forgets the page, layer and sound records of the game being played.
    virtual void ClearTemporaryRecords() = 0;
    // A click wait or stop began: with rollback on, the game's state is kept in memory.
    virtual void TakeSnapshot() {}
    // Whether a game turned rollback on (the player's keys then roll back and forward).
    virtual bool IsRollbackOn() const { return false; }
    // Restores the snapshot one step back or on, as a load restores a save. Returns true when
    // there is none (nothing changed).
    virtual bool RollBack() { return true; }
    virtual bool RollForward() { return true; }
    // The player's quick slot: a game save with the backlog, and its load. Each returns true
    // when nothing was written or loaded.
    virtual bool QuickSave() { return true; }
    virtual bool QuickLoad() { return true; }
};

// No save folder: nothing is read or written.
class CNoSaveData final : public IScriptSaveData {
public:
    void LoadPersistent() override {}
    void WriteGlobal() override {}
    void WriteSystem() override {}
    void WriteAutosave() override {}
    void ClearTemporaryRecords() override {}
};

// The sound players as the frame step drives them.
class IScriptSound {
public:
    virtual ~IScriptSound() = default;
    // Per-frame fade processing of the music players.
    virtual void Update(uint32_t now) = 0;
    // Applies s.bgmvol, s.sevol and s.segain.N; drops finished effect channels.
    virtual void ApplyVolumes() = 0;
    // Stops the music and recreates the players (interpreter initialisation).
    virtual void Reset() = 0;
    // Whether the sound-effect channel `id` exists and still plays.
    virtual bool IsChannelPlaying(const std::string& id) = 0;
};

// No sound players: nothing plays.
class CNoSound final : public IScriptSound {
public:
    void Update(uint32_t now) override {}
    void ApplyVolumes() override {}
    void Reset() override {}
    bool IsChannelPlaying(const std::string& id) override { return false; }
};

// What hiding the message window does to the scene: the listed layers fade out (and back in),
// dragging and the current message layer's links are off while hidden.
class IPlayModeEffects {
public:
    virtual ~IPlayModeEffects() = default;
    virtual void Hide(const std::set<std::string>& layers) = 0;
    virtual void Show(const std::set<std::string>& layers) = 0;
    // The current message layer's automode indicator: the layer at `path` is shown while
    // automode is on; `enabled` false switches it off (the path stays).
    virtual void SetAutomodeIndicator(bool enabled, const std::string& path) {}
    // Automode turned on or off: the current message layer's indicator follows.
    virtual void ShowAutomodeIndicator(bool on) {}
};

// No scene: hiding changes nothing on screen.
class CNoPlayModeEffects final : public IPlayModeEffects {
public:
    void Hide(const std::set<std::string>& layers) override {}
    void Show(const std::set<std::string>& layers) override {}
};

// The backlog view as the interpreter's click and stop waits open, scroll and close it.
class IBacklogView {
public:
    virtual ~IBacklogView() = default;
    // Shows the newest stored page and puts the game's message window aside; true when there
    // is nothing to show (the wait goes on as it was).
    virtual bool Enter() = 0;
    // The player's scrolling, once a frame while the view is open; true when it asks to leave.
    virtual bool Navigate() = 0;
    // Closes the view and brings the game's message window back.
    virtual void Leave() = 0;
    // Interpreter initialisation: the settings return to their defaults; stored pages stay.
    virtual void Reset() = 0;
};

// No backlog: there is never anything to show, and a restored backlog wait leaves at once.
class CNoBacklogView final : public IBacklogView {
public:
    bool Enter() override { return true; }
    bool Navigate() override { return true; }
    void Leave() override {}
    void Reset() override {}
};

// The request of the httpget/httppost tags, as the HTTP wait polls it.
class IScriptHttp {
public:
    virtual ~IScriptHttp() = default;
    // Called once a frame in state HTTP; true when the wait is over (the interpreter leaves it).
    virtual bool Update() = 0;
    // Abandons an active request without reporting it (interpreter initialisation).
    virtual void Reset() = 0;
};

// No HTTP: an HTTP wait is over at its first frame.
class CNoHttp final : public IScriptHttp {
public:
    bool Update() override { return true; }
    void Reset() override {}
};

// The debug channel (debug mode 2) and the debug server (mode 3), created on demand and kept.
class IScriptDebug {
public:
    virtual ~IScriptDebug() = default;
    // The debug tag chose `mode`: 2 opens the channel, 3 starts the server (each once).
    virtual void Open(int mode) = 0;
    // A log line of mode 2 (game encoding, without its line feed), sent with the frame's text.
    virtual void AppendLine(const std::string& line) = 0;
    // Once a frame, before the script runs: sends the text gathered since the last frame and
    // polls the channel and the server.
    virtual void Update(int mode) = 0;
};

// No debug link: modes 2 and 3 open nothing, their lines go nowhere.
class CNoDebug final : public IScriptDebug {
public:
    void Open(int mode) override {}
    void AppendLine(const std::string& line) override {}
    void Update(int mode) override {}
};

// A stepping debugger's view of the run: asked before each block of a file runs.
class IScriptWatch {
public:
    virtual ~IScriptWatch() = default;
    // True holds the caret before block `index` of the current file and ends the frame.
    virtual bool HoldBefore(uint32_t index) = 0;
    // While true a frame runs no blocks, hooks or waits (the window goes on drawing).
    virtual bool IsHolding() const = 0;
};

// No debugger: every block runs, nothing is held.
class CNoWatch final : public IScriptWatch {
public:
    bool HoldBefore(uint32_t index) override { return false; }
    bool IsHolding() const override { return false; }
};

// The full-window movie, as the VIDEO wait polls it.
class IScriptVideo {
public:
    virtual ~IScriptVideo() = default;
    // Called once a frame in state VIDEO with the engine clock; true once the movie ended.
    virtual bool Update(uint32_t now) = 0;
    // The video tag's skip mode: 1 click, Enter, wheel down or skipping; 2 right button or
    // Escape; anything else none.
    virtual int32_t GetSkipMode() const = 0;
    virtual void Stop() = 0;
};

// No movie player: a VIDEO wait ends at its first frame, and nothing skips it.
class CNoVideo final : public IScriptVideo {
public:
    bool Update(uint32_t now) override { return true; }
    int32_t GetSkipMode() const override { return 0; }
    void Stop() override {}
};

// Calls a global function of the game's Lua code with the Lua host object as its only argument.
class IScriptHooks {
public:
    virtual ~IScriptHooks() = default;
    // Returns true on failure, with the Lua error message in `error`.
    virtual bool CallHook(const std::string& function, std::string& error) = 0;
};

// No Lua: every hook succeeds without running anything.
class CNoHooks final : public IScriptHooks {
public:
    bool CallHook(const std::string& function, std::string& error) override { return false; }
};

}  // namespace velmora
