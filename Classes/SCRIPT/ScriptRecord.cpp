// What a game save keeps of the interpreter: settings, caret, call stack, handlers and hooks.
#include "SCRIPT/ScriptRecord.h"

#include "FILE/CSerializer.h"
#include "FILE/FieldReader.h"
#include "SCRIPT/CPlayModes.h"

namespace velmora {

namespace {

// The handler blocks' ids, in the order of CMainScript::SYSTEM_EVENT.
constexpr uint32_t kHandlerIds[CMainScript::EVENT_COUNT] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 33};
// Indexed like hookNames. These ids share one number space with kHandlerIds and the numbers
// written out in Write, so an id for a new hook must be unused in all three.
constexpr uint32_t kHookIds[CMainScript::HOOK_COUNT] = {34, 38, 50};

// A state the running game can be left in and still go on: never FROZEN (nothing would thaw
// it) nor EXIT (the game would end as it loads).
bool Resumable(CMainScript::STAT state)
{
    // The list names what is allowed, so a new STAT value, or a number from a damaged save that is
    // no state at all, falls to the default and is refused until it is added here.
    switch (state) {
    case CMainScript::RUN:
    case CMainScript::CLICK:
    case CMainScript::EFFECT:
    case CMainScript::STOP:
    case CMainScript::WAIT:
    case CMainScript::HIDE:
    case CMainScript::BACKLOG:
    case CMainScript::VIDEO:
    case CMainScript::HTTP:
        return true;
    default:
        return false;
    }
}

// Applied on reading only: Capture and Write store a caret in whatever state it is, and a save
// made with a FROZEN caret or an empty file name is turned down when it is read back.
bool CaretUsable(const CMainScript::CCaret& caret)
{
    return Resumable(caret.state) && Resumable(caret.previousState) && !caret.file.empty();
}

}  // namespace

void CScriptRecord::Capture(const CMainScript& script)
{
    const CPlayModes& modes = *script.m_playModes;
    automodeAllowed = modes.m_automodeAllowed;
    skipAllowed = modes.m_skipAllowed;
    macroFiles = script.m_macroFiles;
    caret = script.m_caret;
    calls = script.m_callStack;
    rclickAllowed = modes.m_rclickAllowed;
    rclickFile = modes.m_rclickFile;
    rclickMode = modes.m_rclickMode;
    rclickDepth = static_cast<int32_t>(modes.m_rclickDepth);
    autosaveMode = script.m_autosaveMode;
    debugMode = script.m_log.GetMode();
    logLevel = script.m_log.GetThreshold();
    automodeCancelOnInput = modes.m_stopByClick;
    stopEndsAutomode = modes.m_stopEndsAutomode;
    syncSe = modes.m_syncSe;
    hideAllowed = modes.m_hideAllowed;
    hideList = modes.m_hideList;
    backlogAllowed = modes.m_backlogAllowed;
    // emplace adds to what is there, so a record captured a second time would keep bindings of the
    // first without this.
    keyBindings.clear();
    for (const auto& [key, block] : script.m_keyBindings)
        keyBindings.emplace(key, block);
    actionBindings = script.m_actionBindings;
    handlers = script.m_handlers;
    hookNames = script.m_hookNames;
}

// A field is known by its number, not by its place here: each number must stay the one Read asks
// for, and a number given to another field would make existing saves load the wrong value.
void CScriptRecord::Write(CSerializer& document) const
{
    document.Write(automodeAllowed, 1);
    document.Write(skipAllowed, 2);
    document.Write(macroFiles, 36);
    document.Write(caret, 3);
    document.Write(calls, 4);
    document.Write(rclickAllowed, 6);
    document.Write(rclickFile, 51);
    document.Write(rclickMode, 7);
    document.Write(rclickDepth, 8);
    document.Write(autosaveMode, 5);
    document.Write(debugMode, 9);
    document.Write(logLevel, 39);
    document.Write(automodeCancelOnInput, 57);
    document.Write(stopEndsAutomode, 58);
    document.Write(syncSe, 35);
    document.Write(hideAllowed, 15);
    document.Write(hideList, 16);
    document.Write(backlogAllowed, 17);
    document.Write(keyBindings, 56);
    // A game that binds no action writes the save it always wrote.
    if (!actionBindings.empty())
        document.Write(actionBindings, 64);
    // The first ten handlers go under 40 to 49 and handlers[10] under 33.
    for (int i = 0; i < CMainScript::EVENT_COUNT; ++i)
        document.Write(handlers[i], kHandlerIds[i]);
    for (int i = 0; i < CMainScript::HOOK_COUNT; ++i)
        document.Write(hookNames[i], kHookIds[i]);
}

// Returns true when the save must be refused, with the reason in `why`, and false when the record
// is good. Fields are filled in as they are read, so after a refusal the record is partly
// overwritten and must not be applied; the running script is untouched until Apply.
bool CScriptRecord::Read(CSerializer& document, std::string& why)
{
    CFieldReader get(document);
    get(automodeAllowed, 1);
    get(skipAllowed, 2);
    get(macroFiles, 36);
    get(caret, 3);
    get(calls, 4);
    get(rclickAllowed, 6);
    get(rclickFile, 51);
    get(rclickMode, 7);
    get(rclickDepth, 8);
    get(autosaveMode, 5);
    get(debugMode, 9);
    get(logLevel, 39);
    get(automodeCancelOnInput, 57);
    get(stopEndsAutomode, 58);
    get(syncSe, 35);
    get(hideAllowed, 15);
    get(hideList, 16);
    get(backlogAllowed, 17);
    get(keyBindings, 56);
    get(actionBindings, 64);
    for (int i = 0; i < CMainScript::EVENT_COUNT; ++i)
        get(handlers[i], kHandlerIds[i]);
    for (int i = 0; i < CMainScript::HOOK_COUNT; ++i)
        get(hookNames[i], kHookIds[i]);
    // The single gets are not checked one by one; this asks once for them all, before the checks
    // below judge the values.
    if (get.Failed(why))
        return true;
    if (!CaretUsable(caret)) {
        why = "the saved position cannot be resumed";
        return true;
    }
    for (const CMainScript::CCaret& call : calls) {
        if (!CaretUsable(call)) {
            why = "a saved call cannot be resumed";
            return true;
        }
    }
    // With two saved calls an rclickDepth of 0, 1 or 2 passes and 3 is refused; a stack of exactly
    // kMaxCallDepth passes.
    if (calls.size() > CMainScript::kMaxCallDepth || rclickDepth < 0 ||
        static_cast<size_t>(rclickDepth) > calls.size()) {
        why = "the call stack is not one a game can build";
        return true;
    }
    return false;
}

// Checks nothing itself: it relies on Read having accepted the record, for instance when the
// signed rclickDepth becomes a size_t.
void CScriptRecord::Apply(CMainScript& script, uint32_t now) const
{
    // Zero means no timed wait; any other wake time ends the wait at the next frame.
    auto restore = [now](CMainScript::CCaret& target) {
        // A wake time saved as 5000 becomes 120 when `now` is 120. When `now` is 0 it becomes 1,
        // since 0 would turn the timed wait into one without a time.
        if (target.wakeTime != 0)
            target.wakeTime = now != 0 ? now : 1;
    };
    CPlayModes& modes = *script.m_playModes;
    modes.m_automodeAllowed = automodeAllowed;
    modes.m_skipAllowed = skipAllowed;
    script.m_macroFiles = macroFiles;
    script.m_caret = caret;
    restore(script.m_caret);
    script.m_callStack = calls;
    // By reference, so the script's own copies change and the record keeps the saved times.
    for (CMainScript::CCaret& call : script.m_callStack)
        restore(call);
    script.m_markedCalls.clear();  // the calls running now are the save's
    // The old view still names the file that ran before and points at its read marks.
    script.m_view = CMainScript::FileView();
    modes.m_rclickAllowed = rclickAllowed;
    modes.m_rclickFile = rclickFile;
    modes.m_rclickMode = rclickMode;
    modes.m_rclickDepth = static_cast<size_t>(rclickDepth);
    script.m_autosaveMode = autosaveMode;
    script.m_log.SetMode(debugMode);
    script.m_log.SetThreshold(logLevel);
    modes.m_stopByClick = automodeCancelOnInput;
    modes.m_stopEndsAutomode = stopEndsAutomode;
    modes.m_syncSe = syncSe;
    modes.m_hideAllowed = hideAllowed;
    modes.m_hideList = hideList;
    modes.m_backlogAllowed = backlogAllowed;
    script.m_keyBindings.clear();
    for (const auto& [key, block] : keyBindings)
        script.m_keyBindings.emplace(key, block);
    script.m_actionBindings = actionBindings;
    script.m_handlers = handlers;
    script.m_hookNames = hookNames;
}

// The wait is left first and the rclick mode asked about afterwards, so one call can leave both,
// as when the window is hidden inside an rclick script. States not listed need no step of their
// own here.
void CScriptRecord::LeaveForClose(CMainScript& script)
{
    CPlayModes& modes = *script.m_playModes;
    switch (script.m_caret.state) {
    case CMainScript::HIDE:
        modes.LeaveHide();
        break;
    case CMainScript::EFFECT:
    case CMainScript::BACKLOG:
    case CMainScript::VIDEO:
        script.LeaveWait();
        break;
    default:
        break;
    }
    if (modes.IsRclickMode())
        modes.LeaveRclick();
}

}  // namespace velmora
