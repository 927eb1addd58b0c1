// Flow-control tags: click wait, stop, jump, call, return, exit and wait.
#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"

namespace velmora {

namespace {

const char* const kMessageNotFound =
    "%s(%d): [%s file=\"%s\" label=\"%s\"] 指定された場所は見つかりません。";

// `@`: show the characters printed so far and wait for a click.
bool ClickWait(CMainScript& script, const CScriptBlock& block, bool replay)
{
    script.GetTextOutput().StartTextAnimation(script.IsSkipping());
    script.SetState(CMainScript::CLICK);
    return true;
}

// `stop`: only events (links, layer handlers, keys) go on from here.
bool Stop(CMainScript& script, const CScriptBlock& block, bool replay)
{
    script.GetTextOutput().StartTextAnimation(script.IsSkipping());
    // STOP first: an automode-out handler that calls returns into the stop.
    script.SetState(CMainScript::STOP);
    CPlayModes& modes = script.GetPlayModes();
    if (modes.GetStopEndsAutomode())
        modes.SetAutomode(false);
    return true;
}

// `jump` and `call`: a failure leaves the caret where it was; both go on.
bool JumpOrCall(CMainScript& script, const CScriptBlock& block, bool call)
{
    const std::string& file = block.GetAttribute("file");
    const std::string& label = block.GetAttribute("label");
    if (call && script.CallDepthExceeded(block))
        return false;
    std::string current = script.FileName();
    if (call ? script.Call(file, label) : script.Jump(file, label)) {
        script.Log(1, kMessageNotFound, current.c_str(), block.line, block.text.c_str(),
                   file.c_str(), label.c_str());
        script.NoteFailedJump(block);
    }
    return false;
}

bool Jump(CMainScript& script, const CScriptBlock& block, bool replay)
{
    return JumpOrCall(script, block, false);
}

bool Call(CMainScript& script, const CScriptBlock& block, bool replay)
{
    return JumpOrCall(script, block, true);
}

// `return` with nothing to return to ends the game; a return into a wait (a handler called
// during a click wait) stops the frame in that wait.
bool Return(CMainScript& script, const CScriptBlock& block, bool replay)
{
    if (script.Return()) {
        script.SetState(CMainScript::EXIT);
        return true;
    }
    return script.GetState() != CMainScript::RUN;
}

bool Exit(CMainScript& script, const CScriptBlock& block, bool replay)
{
    script.SetState(CMainScript::EXIT);
    return false;
}

// `wait`: `scenario` chooses what ends it (0 the time, 1 the characters' appearance,
// 2 the page's disappearance), `input` whether a click ends it too (1) or skipping passes
// it (2). It always stops the frame.
bool Wait(CMainScript& script, const CScriptBlock& block, bool replay)
{
    int32_t scenario = StrToInt(block.GetAttribute("scenario"));
    int32_t input = StrToInt(block.GetAttribute("input"));
    int32_t time = StrToInt(block.GetAttribute("time"));
    ITextOutput& output = script.GetTextOutput();
    switch (scenario) {
    case 0:
        script.GetCaret().wakeTime = script.Now() + static_cast<uint32_t>(time);
        output.StartTextAnimation(script.IsSkipping());
        break;
    case 1:
        script.SetWaitFlags(true, false);
        output.StartTextAnimation(false);
        break;
    case 2:
        script.SetWaitFlags(false, true);
        break;
    default:
        break;
    }
    if (input == 1)
        script.SetState(CMainScript::CLICK);
    else if (!(input == 2 && script.IsSkipping()))
        script.SetState(CMainScript::WAIT);
    return true;
}

}  // namespace

void RegisterFlowTags(CTagTable& table)
{
    // A jump's target: the current file without `file`, its first block without `label`.
    const TagAttribute file{"file", "scenario file of the target (.iet is tried after the name)", kScenarioFile};
    const TagAttribute label{"label", "label of the target, without its *"};
    table.Register("@", ClickWait, {"Waits for a click (or key) before going on", {}, "SCRIPT", kSafeFromSave});
    table.Register("stop", Stop, {"Stops the script; only events (buttons, keys, handlers) continue it", {}, "SCRIPT",
                                  kSafeFromSave});
    table.Register("jump", Jump,
                   {"Continues at a label of a file (the current file without file)", {file, label}, "SCRIPT",
                    kSafeFromSave | kMovesScript});
    table.Register("call", Call, {"Calls a label of a file as a subroutine; return comes back after the tag", {file, label},
                                  "SCRIPT", kSafeFromSave | kMovesScript});
    table.Register("return", Return, {"Returns from a call to the block after it", {}, "SCRIPT",
                                      kSafeFromSave | kMovesScript});
    table.Register("exit", Exit, {"Ends the game", {}, "SCRIPT", kSafeFromSave | kMovesScript});
    table.Register("wait", Wait,
                   {"Waits a time in milliseconds; scenario and input choose what a click or skipping cuts short",
                    {{"scenario", "what ends it: 0 the time, 1 the characters' appearance, 2 the page's disappearance",
                      kNumber},
                     {"input", "1: a click ends it too; 2: skipping passes it", kNumber},
                     {"time", "milliseconds, with scenario 0", kNumber}},
                    "SCRIPT", kSafeFromSave});
}

}  // namespace velmora
