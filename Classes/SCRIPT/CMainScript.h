// The scenario interpreter: caret, call stack, states, frame step, tag table, variables, scripts, handlers, play modes, log.
#pragma once

#include "FILE/ISerializable.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CScriptCache.h"
#include "SCRIPT/CScriptLog.h"
#include "SCRIPT/CSpeech.h"
#include "SCRIPT/CTagTable.h"
#include "SCRIPT/CTextRecorder.h"
#include "SCRIPT/CTranslation.h"
#include "SCRIPT/ScriptAnchor.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/ScriptStart.h"
#include "SCRIPT/VarFunctions.h"
#include "VARIABLES/CKelVariables.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CPlayModes;
class CPlayModeTags;
class CScriptRecord;

// Construction needs only the file factory and the start record; the scene's services are plugged
// in afterwards (the interfaces of ScriptServices.h: input, text output, log window, save data,
// sound, HTTP, debug channel, video, Lua hooks; the play modes take the play-mode effects and the
// backlog view), and until then the interpreter uses a do-nothing one of each (the text goes to
// a recorder). Then Init() loads the boot script and Step() runs once per frame.
class CMainScript final {
public:
    enum STAT : int32_t {
        RUN = 0,      // executing blocks
        CLICK = 1,    // click wait
        EFFECT = 2,   // a visual effect that a click or skipping cuts short
        STOP = 3,     // only events continue the script
        WAIT = 4,     // waiting without click
        HIDE = 5,     // message layers hidden by the player
        BACKLOG = 6,  // backlog shown
        VIDEO = 7,    // full-window video
        FROZEN = 8,   // SetState ignores every change
        HTTP = 10,    // waiting for an HTTP request
        EXIT = 11,    // the program ends
    };

    // The system events that have a handler block of their own.
    enum SYSTEM_EVENT : int32_t {
        EVENT_AUTOMODE_IN, EVENT_AUTOMODE_OUT, EVENT_COMMANDSKIP_IN, EVENT_COMMANDSKIP_OUT,
        EVENT_CONTROLSKIP_IN, EVENT_CONTROLSKIP_OUT, EVENT_HIDE_IN, EVENT_HIDE_OUT,
        EVENT_BACKLOG_IN, EVENT_BACKLOG_OUT, EVENT_DIRECTION_CHANGE, EVENT_COUNT
    };
    enum HOOK : int32_t { HOOK_ENTER_FRAME, HOOK_CLICK_WAIT_IN, HOOK_CLICK_WAIT_OUT, HOOK_COUNT };

    // The position of execution. Calls push copies of it; saves store it (fields 1 state,
    // 2 previous state, 3 file, 4 index, 5 wake time, 6 pending queue, 7 anchor).
    class CCaret final : public ISerializable {
    public:
        std::string file;      // key of the script cache
        uint32_t index = 0;    // next block of the file; past the end ends the file
        uint32_t wakeTime = 0; // a timed wait ends once the frame time passes it; 0 = none
        // Blocks to run, front first, before the next block of the file (the rest of an
        // overflowing text, a handler's tag). Jump empties it.
        std::deque<CScriptBlock> pending;
        STAT state = RUN;
        STAT previousState = RUN;  // LeaveWait returns to it
        // Where `index` stood by the text around it; made when a game is saved, so that a load
        // finds the place again in an edited file.
        CAnchor anchor;
        // Inside a handler's call (a layer event's or a system event's `call=1`), and the calls
        // it makes: its blocks are marked read but do not end command skip, which the handler
        // itself may just have turned on.
        bool inHandler = false;

        void Save(CSerializer& serializer) const override;
        void Load(CSerializer& serializer) override;
    };

    explicit CMainScript(const CFileFactory& files, ScriptStart start = ScriptStart());
    ~CMainScript();
    CMainScript(const CMainScript&) = delete;
    CMainScript& operator=(const CMainScript&) = delete;

    // Services, none owned: each must outlive the interpreter.
    void SetInput(IInput& input) { m_input = &input; }
    // Until a text output is set, the built-in recorder takes the text (everything fits,
    // nothing animates).
    void SetTextOutput(ITextOutput& output) { m_textOutput = &output; }
    ITextOutput& GetTextOutput() { return *m_textOutput; }
    void SetSaveData(IScriptSaveData& save) { m_saveData = &save; }
    IScriptSaveData& GetSaveData() { return *m_saveData; }
    // The factory the scripts are opened through.
    const CFileFactory& GetFiles() const { return m_files; }
    void SetSound(IScriptSound& sound) { m_sound = &sound; }
    void SetHooks(IScriptHooks& hooks) { m_hooks = &hooks; }
    void SetHttp(IScriptHttp& http) { m_http = &http; }
    void SetVideo(IScriptVideo& video) { m_video = &video; }
    // The services the play modes read besides the text output.
    IInput& GetInput() { return *m_input; }
    IScriptSound& GetSound() { return *m_sound; }
    // What `exec command=fullscreen` does: the window's full-screen toggle.
    void SetFullScreenToggle(std::function<void()> toggle) { m_fullScreenToggle = std::move(toggle); }
    void ToggleFullScreen()
    {
        if (m_fullScreenToggle)
            m_fullScreenToggle();
    }
    // A `var` function (`var system=NAME`), run with the tag's block when the tag has no
    // `data`; `info` says what it stores and which attributes it reads, for the tag reference.
    void SetVarFunction(const std::string& system, VarFunction function, TagInfo info)
    {
        m_tags.RegisterFunction(system, std::move(function), std::move(info));
    }
    // Recreates the scene's root and message layers; run at every Init.
    void SetSceneReset(std::function<void()> reset) { m_resetScene = std::move(reset); }
    // Cuts a running visual effect short: finishes the transition and commits the scene.
    // Called when a click or skipping ends an EFFECT wait, before LeaveWait. Transitions set it;
    // until then nothing waits in EFFECT.
    void SetEffectFinisher(std::function<void()> finish) { m_finishEffect = std::move(finish); }
    CScriptLog& GetLog() { return m_log; }
    // Not owned; null runs every block unwatched. The watch is asked before each block only
    // while it says it wants to be (SetWatchBlocks): a debugger with nothing to stop at costs
    // one test of a flag per block.
    void SetWatch(IScriptWatch* watch)
    {
        m_watch = watch ? watch : &m_noWatch;
        m_watchBlocks = watch != nullptr;
    }
    void SetWatchBlocks(bool on) { m_watchBlocks = on && m_watch != &m_noWatch; }

    // Resets every interpreter setting to the start record's, reloads the persistent variables
    // and loads the boot script. Returns true on failure (boot script).
    bool Init();
    // Jumps to the start record's warp label, when it names one; true when it cannot.
    bool Warp();
    // Reads the current scenario file and the macro files again and keeps the caret at the same
    // label and offset (else the nearest preceding label); variables and the scene stay. Returns
    // true when the file cannot be read (nothing changes then).
    bool Reload();
    // One frame; `now` is the frame time in milliseconds.
    void Step(uint32_t now);
    // Runs `action` at the start of the next frame's step, before any block.
    void QueueNextFrame(std::function<void()> action) { m_nextFrame.push_back(std::move(action)); }
    // Runs one block; returns true when execution must stop for this frame. With `replay`
    // (a loaded game re-running its records) nothing is traced or recorded.
    bool Execute(const CScriptBlock& block, bool replay);
    // The block as a handler sees it: traced unless replaying, `$` values resolved.
    CScriptBlock Prepare(const CScriptBlock& block, bool replay);

    void SetState(STAT state);
    STAT GetState() const { return m_caret.state; }
    void LeaveWait();
    // Whether command or control skip is on (and allowed).
    bool IsSkipping() const;

    // Text hand-off: a block wider than a whole line (dropped), one that overflows the page
    // (continued on a new page after a click), and one on a layer lower than a line of its
    // font (dropped; the layer's height and the line's come first); file, line and the text
    // not placed.
    static constexpr const char* kMessageTextNoRoom =
        "%s(%d): このシナリオブロックは単体で一行に収まらないため無視されます。(%s)";
    static constexpr const char* kMessageTextOverflow = "%s(%d): メッセージレイヤがあふれました。(%s)";
    static constexpr const char* kMessageTextLayerTooLow =
        "%s(%d): the message layer is %d px high; a line of this font needs %d px (%s)";

    // Deepest call stack: a call beyond it fails (a macro that calls itself without end would
    // otherwise grow it until memory runs out).
    static constexpr size_t kMaxCallDepth = 10000;
    // Logs and returns true when `block` (a call) would go deeper than kMaxCallDepth.
    bool CallDepthExceeded(const CScriptBlock& block);
    // Return true on failure; the caret stays where it was.
    bool Jump(const std::string& file, const std::string& label);
    // A jump or call tag that failed goes on after itself; should the script then run off the
    // end of that file, the end says so (a level-2 line naming the tag's line).
    void NoteFailedJump(const CScriptBlock& block);
    bool Call(const std::string& file, const std::string& label);
    // Returns true when the call stack is empty.
    bool Return();
    // Runs an event's handler block (`file`, `label`, `call`, `handler`); true on failure. A
    // `handler` tag runs next: queued while the script runs, executed at once in a wait.
    bool RunHandler(const CScriptBlock& block);
    // An input event's handler block (layer events, links): run now while the script runs or
    // waits in CLICK, STOP or WAIT; in any other wait it runs when the wait ends.
    void RunEventHandler(const CScriptBlock& block);

    // The one-frame flags of input events: the first layer handler without penetration takes
    // the click (the rollover) and the layers tested after it get nothing; a taken click does
    // not also end a click wait (a handler with penetration takes it from the wait only).
    // Cleared when the frame's step ends.
    enum CONSUMED : int32_t { CONSUMED_CLICK, CONSUMED_ROLLOVER, CONSUMED_CLICK_HANDLED, CONSUMED_COUNT };
    // Sets the flag; returns whether it was set already.
    bool Consume(CONSUMED which)
    {
        bool was = m_consumed[which];
        m_consumed[which] = true;
        return was;
    }
    bool IsConsumed(CONSUMED which) const { return m_consumed[which]; }
    bool LoadScript(std::string& name) { return m_scripts.LoadScript(name); }

    // printf-style; `format` is engine text in UTF-8 (see CScriptLog). Lines are indented by
    // the call depth.
    void Log(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool LogWants(int level) const { return m_log.Wants(level); }

    CCaret& GetCaret() { return m_caret; }
    const std::deque<CCaret>& GetCallStack() const { return m_callStack; }
    std::deque<CScriptBlock>& GetDeferred() { return m_deferred; }
    // Name of the current script file, for messages.
    const char* FileName() const { return m_caret.file.c_str(); }
    // The current file's blocks, or null: all of them, or (with `upTo`) at least as far as that
    // block where the file has it.
    const CScriptCache::Blocks* CurrentBlocks(size_t upTo = SIZE_MAX);
    CScriptCache& GetScripts() { return m_scripts; }
    // The built-in `var` functions and the providers of engine information they read.
    CVarFunctions& GetVarFunctions() { return *m_builtinFunctions; }
    CTagTable& GetTags() { return m_tags; }
    CKelVariables& GetVariables() { return m_variables; }
    std::vector<std::string>& GetMacroFiles() { return m_macroFiles; }
    // File name to the indices of blocks executed at least once (kept in the global save).
    const std::map<std::string, std::set<uint32_t>>& GetReadBlocks() const { return m_readBlocks; }
    // Replaces the table (a loaded global save); the current file's view of it is made again.
    // `stamps` say what each file's blocks were when its marks were written: a file that has
    // changed since gets its marks carried over by text when the interpreter first enters it.
    void SetReadBlocks(std::map<std::string, std::set<uint32_t>> table,
                       std::map<std::string, CReadStamp> stamps = {})
    {
        m_readBlocks = std::move(table);
        m_readStamps = std::move(stamps);
        m_view = FileView();
    }
    // The stamps "saveg.dat" keeps beside the read-block table, one per file with marks.
    std::map<std::string, CReadStamp> StampReadBlocks();
    // The anchor of a position in a loaded file (unset when the file is not loaded).
    CAnchor AnchorOf(const std::string& file, uint32_t index);
    EncodingKind GetEncodingKind() const { return m_start.encoding; }
    // Frame time of the current step; the engine's clock for waits.
    uint32_t Now() const { return m_now; }
    // One draw of the generator: 0-65535.
    int32_t DrawRandom() { return static_cast<int32_t>((m_random() >> 15) % 65536); }
    std::mt19937& GetRandom() { return m_random; }

    // A kept line (IsKeptLine) as the blocks it shows in the language chosen now, with the `$`
    // values it was read with; and the blocks of a record from `from` on, each kept line so shown.
    std::vector<CScriptBlock> ShownLine(const CScriptBlock& line);
    std::vector<CScriptBlock> ShownBlocks(const std::vector<CScriptBlock>& blocks, size_t from = 0);

    // Automode, skipping, hiding, the rclick script and the backlog.
    CPlayModes& GetPlayModes() { return *m_playModes; }
    // Self-voicing: what is said for the player, and the player's switch.
    CSpeech& GetSpeech() { return m_speech; }
    // The translation of `source` (game encoding) at text id `id` in the language chosen now, or
    // null when it has none and the source is shown.
    const std::string_view* FindTranslation(std::string_view id, std::string_view source);
    // What ends the `wait` in progress besides its time: the characters' appearance or the
    // page's disappearance.
    void SetWaitFlags(bool appear, bool disappear) { m_waitAppear = appear; m_waitDisappear = disappear; }

    // System-event handler blocks and key bindings; the `seton...` tags fill them. Action
    // bindings are keyed by the player action's name (PlayerKeyRow::name): the action's keys
    // are looked up when a key is pressed, so the player's remapping counts at once.
    CScriptBlock& GetHandler(SYSTEM_EVENT event) { return m_handlers[event]; }
    std::map<int, CScriptBlock>& GetKeyBindings() { return m_keyBindings; }
    std::map<std::string, CScriptBlock>& GetActionBindings() { return m_actionBindings; }
    // Whether `key` runs a binding of the game's: its own, or one of a bound action's keys now.
    bool IsKeyBound(int key) const;
    void SetHookName(HOOK hook, const std::string& function) { m_hookNames[hook] = function; }

    // 0 none, 1 "autosave.dat" when the game closes, 2 besides at every click or stop wait
    // reached without skipping. Init sets 0.
    int32_t GetAutosaveMode() const { return m_autosaveMode; }
    void SetAutosaveMode(int32_t mode) { m_autosaveMode = mode; }

private:
    friend class CScriptRecord;  // what a game save keeps and restores

    // The current file's blocks and read indices, refreshed when the caret's file changes.
    struct FileView {
        std::string name;
        const CScriptCache::Blocks* blocks = nullptr;
        std::set<uint32_t>* read = nullptr;
        bool marksWaiting = false;  // read points at m_marksWhileParsing
    };

    bool RunLoop();
    bool HandleClick();
    bool ClickPressed();
    bool CheckWake();
    void HandOffText(const CScriptBlock& block, bool replay);
    // Translation: the language the player chose (kLanguageVariable) is loaded from tl/LANG.po
    // when it has changed. Translate gives block `index` of the current file, about to run as
    // `block`, its translated attributes; a line of text that starts there is kept (KeepLine),
    // and when it has a translation, the translated line is queued in place of the line's
    // blocks, the caret moves past them and it returns true.
    bool TranslationExists(const std::string& language) const;
    void ChooseDefaultLanguage();
    void UpdateLanguage();
    bool Translate(const CScriptFile& blocks, uint32_t index, CScriptBlock& block);
    // A line of text runs with its records held (ITextOutput::HoldRecords): once its last block
    // has run without a wait, the page keeps it as one kept line. Values its tags resolve are
    // noted in it as they run. CheckKeptLine runs after each block while a line is held.
    void KeepLine(std::string id, std::string source, uint32_t end, int32_t line);
    void CheckKeptLine();
    void NoteKeptValues(const CScriptBlock& block, const CScriptBlock& resolved);
    void RunKeptLine(const CScriptBlock& line, bool replay);
    // Gives the resolved macro call `call` the values of its marked attributes in the current
    // language, before they become the macro's variables, and calls it. While it runs, a `print`
    // of exactly `$name` of such a value is kept by the value's id and source (PrintMarkedValue),
    // so that the page, the backlog and a save show it in the language chosen then.
    bool CallMarkedMacro(const CScriptBlock& resolved);
    bool PrintMarkedValue(const CScriptBlock& written, const CScriptBlock& resolved);
    bool CallMacro(const CScriptBlock& block);
    // The file ran out: the level-2 line of a failed jump before it, if one is noted.
    void ReportRunOff();
    // Attributes the tag's registration does not list, as warnings to the -log mirror.
    void WarnUnknownAttributes(const CScriptBlock& block);
    void Trace(const CScriptBlock& block, const CScriptBlock& resolved, bool anyResolved);
    void CallHook(HOOK hook, const char* message);
    void WriteChangedFiles();
    // A file entered with a stamp from "saveg.dat": its marks follow the text if it changed.
    // Returns true while that waits for the file to be parsed whole.
    bool CheckReadMarks(const std::string& file);
    void DropMarksPastTheEnd(const std::string& file, size_t blockCount);
    // Points the view at the current file's read marks once they are checked; until then at
    // m_marksWhileParsing, so that nothing of the file counts as read.
    void ViewReadMarks();
    // The block hashes of a loaded file, as far as it is parsed; made once and extended.
    struct BlockHashCache {
        const CScriptFile* blocks = nullptr;
        std::vector<uint32_t> hashes;
        uint32_t fileHash = 0;  // once the file is whole
    };
    const BlockHashCache& HashesOf(const std::string& file, const CScriptFile& blocks);

    const CFileFactory& m_files;
    const ScriptStart m_start;
    CKelVariables m_variables;
    std::mt19937 m_random;
    CScriptCache m_scripts;
    CTagTable m_tags;
    CScriptLog m_log;

    // What the interpreter uses until a subsystem plugs in its own service: the pointers
    // below are never null.
    struct BuiltinServices {
        CNoInput input;
        CTextRecorder text;
        CNoSaveData saveData;
        CNoSound sound;
        CNoHooks hooks;
        CNoHttp http;
        CNoVideo video;
    };
    BuiltinServices m_builtins;
    IInput* m_input = &m_builtins.input;
    ITextOutput* m_textOutput = &m_builtins.text;
    IScriptSaveData* m_saveData = &m_builtins.saveData;
    IScriptSound* m_sound = &m_builtins.sound;
    IScriptHooks* m_hooks = &m_builtins.hooks;
    IScriptHttp* m_http = &m_builtins.http;
    IScriptVideo* m_video = &m_builtins.video;
    std::function<void()> m_fullScreenToggle;
    std::function<void()> m_resetScene = [] {};
    std::function<void()> m_finishEffect = [] {};
    std::unique_ptr<CVarFunctions> m_builtinFunctions;

    CNoWatch m_noWatch;
    IScriptWatch* m_watch = &m_noWatch;  // never null
    bool m_watchBlocks = false;
    CCaret m_caret;
    struct FailedJump {
        std::string file, tag;
        int32_t line = 0;
        size_t depth = 0;  // of the call stack
    };
    std::optional<FailedJump> m_failedJump;
    std::deque<CCaret> m_callStack;
    std::deque<CScriptBlock> m_deferred;
    std::vector<std::function<void()>> m_nextFrame;
    FileView m_view;
    std::map<std::string, std::set<uint32_t>> m_readBlocks;
    std::map<std::string, CReadStamp> m_readStamps;  // of files not entered since they were read
    std::map<std::string, BlockHashCache> m_blockHashes;
    std::set<uint32_t> m_marksWhileParsing;  // of the current file, joined to its own once checked
    std::vector<std::string> m_macroFiles;
    uint32_t m_now = 0;

    std::unique_ptr<CPlayModes> m_playModes;
    CSpeech m_speech{m_variables};  // after m_variables, which it reads
    std::unique_ptr<CPlayModeTags> m_playModeTags;  // bound to the play modes
    bool m_waitAppear = false;  // see SetWaitFlags
    bool m_waitDisappear = false;
    std::array<CScriptBlock, EVENT_COUNT> m_handlers;
    std::map<int, CScriptBlock> m_keyBindings;
    std::map<std::string, CScriptBlock> m_actionBindings;
    std::array<bool, CONSUMED_COUNT> m_consumed{};
    std::array<std::string, HOOK_COUNT> m_hookNames;
    int32_t m_autosaveMode = 0;

    CTranslation m_translation;
    std::string m_language;  // whose tl/LANG.po m_translation holds; empty: the script's own text
    CTextLocator m_textLocator;
    MarkedAttributes m_markedAttributes;  // from tag.ini, read at each reset
    struct MarkedValue {
        std::string name;    // the attribute, the macro's variable
        std::string id;      // AttributeTextId
        std::string source;  // as the call passed it
        std::string shown;   // in the language of the call
    };
    // The marked macros running, innermost last, each with the call depth and scope it runs at
    // (a call that has returned is found out by those).
    struct MarkedCall {
        size_t depth = 0;
        const CKelVariables* scope = nullptr;
        std::vector<MarkedValue> values;
    };
    std::vector<MarkedCall> m_markedCalls;
    struct KeptLineRun {
        std::string file;
        uint32_t end = 0;   // past the line's last block in the file
        size_t depth = 0;   // the pending queue's size without the line's blocks
        CScriptBlock line;  // the record the page keeps
    };
    std::optional<KeptLineRun> m_keptLine;
};

// The player setting that chooses the language of the game's text.
constexpr const char* kLanguageVariable = "s.pref.language";
// The languages the environment asks for (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), best first, each
// followed by its language without the country ("pt_BR", "pt").
std::vector<std::string> EnvironmentLanguages();

// Tag handler families of the interpreter, registered by the constructor.
void RegisterFlowTags(CTagTable& table);     // @ stop jump call return exit wait
void RegisterControlTags(CTagTable& table);  // if elseif else /if loop /loop macroadd macrodel tag
void RegisterDebugTags(CTagTable& table);    // debug debugprint

}  // namespace velmora
