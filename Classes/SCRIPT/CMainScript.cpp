// The interpreter's construction, initialisation, frame step, dispatcher and caret moves.
#include "SCRIPT/CMainScript.h"

#include "SCRIPT/PlayerKeys.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/CSerializer.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CPlayModes.h"
#include "SCRIPT/PlayModeTags.h"
#include "SCRIPT/VirtualKeys.h"
#include "VARIABLES/VarTag.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <ctime>

namespace velmora {

namespace {

const char* const kMessageUnknownTag = "%s(%d): [%s] 未知のタグ、または未定義のマクロです。";
const char* const kMessageTooDeep = "%s(%d): [%s] 呼び出しが深すぎるため無視されます。";

// A frame that has executed this many blocks, or spent its start record's time budget, ends,
// and the script goes on in the next frame: a script that loops without ever waiting keeps the
// window alive instead of hanging it.
constexpr uint32_t kMaxBlocksPerFrame = 1000000;
// The time budget counts only from this many blocks on: a frame of a few blocks never ends
// early because the machine was busy for a moment.
constexpr uint32_t kBlocksBeforeTimeBudget = 1000;

uint64_t RunClock(const ScriptStart& start)
{
    if (start.runClock)
        return start.runClock();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

}  // namespace

void CMainScript::CCaret::Save(CSerializer& serializer) const
{
    serializer.Write(static_cast<int32_t>(state), 1);
    serializer.Write(static_cast<int32_t>(previousState), 2);
    serializer.Write(file, 3);
    serializer.Write(index, 4);
    serializer.Write(wakeTime, 5);
    serializer.Write(pending, 6);
    if (anchor.set)
        serializer.Write(anchor, 7);
    if (inHandler)
        serializer.Write(int32_t{1}, 8);
}

void CMainScript::CCaret::Load(CSerializer& serializer)
{
    int32_t value = state;
    if (serializer.TryRead(value, 1))
        state = static_cast<STAT>(value);
    value = previousState;
    if (serializer.TryRead(value, 2))
        previousState = static_cast<STAT>(value);
    serializer.TryRead(file, 3);
    serializer.TryRead(index, 4);
    serializer.TryRead(wakeTime, 5);
    serializer.TryRead(pending, 6);
    serializer.TryRead(anchor, 7);
    int32_t handler = 0;
    serializer.TryRead(handler, 8);
    inHandler = handler != 0;
}

CMainScript::CMainScript(const CFileFactory& files, ScriptStart start)
    : m_files(files),
      m_start(std::move(start)),
      m_random(m_start.seed.value_or(static_cast<uint32_t>(std::time(nullptr)))),
      m_scripts(files)
{
    m_macroFiles.push_back("macro.iet");
    // The player's skip mode: 0 skips read text only, 1 everything (the system file may replace it).
    m_variables.SetInt("s.pref.skipmode", 0);
    m_scripts.SetLogger([this](int level, const std::string& message) {
        Log(level, "%s", message.c_str());
    });

    if (m_start.logLevel >= 0)
        m_log.SetMirror(m_start.logLevel);
    m_log.SetGlosses(m_start.logGlosses);
    m_variables.SetFailureNotice([this](std::string_view expression, const char* reason) {
        Log(2, "%s: the expression \"%s\" has no value (%s)", FileName(), std::string(expression).c_str(), reason);
    });

    RegisterFlowTags(m_tags);
    RegisterControlTags(m_tags);
    RegisterDebugTags(m_tags);
    m_playModes = std::make_unique<CPlayModes>(*this);
    m_speech.SetNotice([this](const std::string& text) { Log(1, "%s", text.c_str()); });
    m_speech.SetClock([this] { return m_now; });
    m_speech.SetToUtf8([this](const std::string& text) { return m_log.ToUtf8(text); });
    m_playModeTags = std::make_unique<CPlayModeTags>(*this, *m_playModes);
    m_playModeTags->RegisterTags(m_tags);
    // The page records the text `print` hands on, never the tag.
    m_tags.Register("print", [this](CMainScript&, const CScriptBlock& block, bool replay) {
        HandOffText(CScriptBlock(CScriptBlock::kText, block.line, block.GetAttribute("data")), replay);
        return false;
    }, {"Shows the text of data exactly as a line of text in the script would be shown",
        {{"data", "the text"}}, "SCRIPT", kSafeFromSave});
    // The assignment tag lives with the variable store.
    m_tags.Register("var", [this](CMainScript& script, const CScriptBlock& block, bool) {
        if (ApplyVarTag(script.GetVariables(), block.attributes)) {
            if (const VarFunction* function = m_tags.FindFunction(block.GetAttribute("system")))
                (*function)(block);
        }
        return false;
    }, {"Sets variable name to data (an expression); with system, runs that subsystem's function",
        {{"name", "the variable set (or the first part of the names a system function sets)", kRequired},
         {"data", "the value; with data, system is not run"},
         {"system", "one of the var system functions, which stores its result in name"}},
        "SCRIPT", kSafeFromSave});  // the system functions' attributes are in their own rows
    m_scripts.SetTags(m_tags);
    m_builtinFunctions = std::make_unique<CVarFunctions>(*this, files);
}

CMainScript::~CMainScript() = default;

bool CMainScript::Init()
{
    std::string boot = m_start.bootFile.empty() ? "main.iet" : m_start.bootFile;
    m_scripts.SetEncodingKind(m_start.encoding);
    m_log.SetEncodingKind(m_start.encoding);
    if (m_start.encoding == kEncodingUtf8)
        m_variables.SetEncodingKind(kEncodingUtf8);

    m_textOutput->HideGlyph();
    m_autosaveMode = 0;
    m_nextFrame.clear();
    m_macroFiles.assign(1, "macro.iet");
    m_caret = CCaret();
    m_caret.file = boot;
    m_keptLine.reset();
    m_callStack.clear();
    m_failedJump.reset();
    while (!m_variables.PopScope()) {
    }
    m_deferred.clear();
    m_log.SetMode(0);
    m_log.SetThreshold(3);
    m_waitAppear = m_waitDisappear = false;
    m_keyBindings.clear();
    m_actionBindings.clear();
    m_handlers.fill(CScriptBlock());
    m_consumed.fill(false);
    for (std::string& name : m_hookNames)
        name.clear();

    m_sound->Reset();
    m_http->Reset();
    m_playModes->Reset();
    m_resetScene();
    m_textOutput->Reset();
    m_saveData->LoadPersistent();
    m_markedAttributes = ReadMarkedAttributes(CKelParser::LoadTagRules(m_files).get());
    m_markedCalls.clear();
    ChooseDefaultLanguage();
    // The modes are off: their status (kept in the system data) must say so.
    m_variables.SetInt("s.status.automode", 0);
    m_variables.SetInt("s.status.commandskip", 0);
    m_variables.SetInt("s.status.controlskip", 0);
    m_variables.SetInt("s.opengles2capable", 0);
    m_variables.SetString("s.datapath", m_start.gameFolder);
    m_variables.SetString("s.savepath", m_start.saveFolder);
    // Games compare s.engineversion against a fixed number; the engine's own release, the one
    // -version prints, is s.velmoraversion.
    m_variables.SetString("s.engineversion", "1.40.0.1169");
    m_variables.SetString("s.velmoraversion", VELMORA_RELEASE);
    m_variables.SetInt("s.savedataversion", 1000);
    m_variables.SetString("s.builddate", "Fri Jun 17 04:56:07 2011");
    m_saveData->ClearTemporaryRecords();

    if (LoadScript(boot))
        return true;
    m_caret.file = boot;
    m_view = FileView();
    return Warp();
}

const CScriptCache::Blocks* CMainScript::CurrentBlocks(size_t upTo)
{
    if (!m_view.blocks || m_view.name != m_caret.file) {
        std::string name = m_caret.file;
        if (!name.empty() && !m_scripts.Contains(name))
            m_scripts.LoadScript(name);
        m_view.name = m_caret.file;
        m_view.blocks = m_scripts.FindBlocksUpTo(m_caret.file, upTo);
        m_view.marksWaiting = false;
        ViewReadMarks();
    } else if (m_view.marksWaiting || m_scripts.IsParsing()) {
        m_scripts.FindBlocksUpTo(m_caret.file, upTo);  // a large file parsed as far as needed
        if (m_view.marksWaiting)
            ViewReadMarks();
    }
    return m_view.blocks;
}

void CMainScript::Step(uint32_t now)
{
    m_now = now;
    m_speech.Update();
    std::vector<std::function<void()>> actions;
    actions.swap(m_nextFrame);
    for (const auto& action : actions)
        action();
    m_sound->Update(now);
    m_log.GetDebug().Update(m_log.GetMode());
    m_sound->ApplyVolumes();
    if (!m_watch->IsHolding()) {
        CallHook(HOOK_ENTER_FRAME, "[Lua] OnEnterFrame -> %s(): %s");
        RunLoop();
    }
    m_log.EndFrame();  // a line repeated in this frame is summed up once
    // The scene's next update pass, which comes before the next step, starts afresh; a click
    // a layer took this frame has been kept from the click wait.
    m_consumed.fill(false);
}

// One pass per state change; returns when the frame's work is done.
bool CMainScript::RunLoop()
{
    uint32_t executed = 0;
    const uint64_t started = m_start.frameRunBudget != 0 ? RunClock(m_start) : 0;
    auto more = [&] {
        return ++executed < kMaxBlocksPerFrame &&
               (m_start.frameRunBudget == 0 || executed < kBlocksBeforeTimeBudget ||
                RunClock(m_start) - started < m_start.frameRunBudget);
    };
    for (;;) {
        switch (m_caret.state) {
        case RUN: {
            bool stop;
            if (!m_caret.pending.empty()) {
                CScriptBlock block = std::move(m_caret.pending.front());
                m_caret.pending.pop_front();
                stop = Execute(block, false);
            } else {
                const CScriptCache::Blocks* blocks = CurrentBlocks(m_caret.index);
                if (!blocks || m_caret.index >= blocks->size()) {
                    // The file ran out: back to the caller, or the end of the game.
                    ReportRunOff();
                    if (Return()) {
                        SetState(EXIT);
                        return true;
                    }
                    continue;
                }
                if (m_watchBlocks && m_watch->HoldBefore(m_caret.index))
                    return false;
                uint32_t index = m_caret.index++;
                // A block of the story met for the first time stops command skip: unread text
                // is shown, unless the player's skip mode s.pref.skipmode (1) skips everything.
                // A handler's own blocks do not, or a Skip button would undo itself.
                if (m_view.read->insert(index).second && !m_caret.inHandler &&
                    m_variables.GetInt("s.pref.skipmode") != 1)
                    m_playModes->SetCommandSkip(false);
                CScriptBlock block = blocks->Block(index);
                // A translated line runs from the pending blocks.
                stop = !Translate(*blocks, index, block) && Execute(block, false);
            }
            if (m_keptLine)
                CheckKeptLine();
            if (m_caret.state == EXIT)
                return true;
            // Skipping goes through click waits without ending the frame.
            const bool goOn = more();
            if (stop && m_caret.state == CLICK && IsSkipping() && goOn)
                break;
            if (stop || !goOn)
                return false;
            break;
        }
        case CLICK:
        case STOP:
        case WAIT: {
            // A stop offers the page's links: once they have appeared, self-voicing says them.
            if (m_caret.state == STOP && m_textOutput->IsAppearFinished())
                m_textOutput->SayPage();
            CPlayModes::INPUT play = m_playModes->HandleInput();
            if (play == CPlayModes::INPUT_END_FRAME)
                return false;
            if (play == CPlayModes::INPUT_AGAIN)
                break;
            if (m_caret.state == CLICK && HandleClick())
                break;
            if (CheckWake())
                break;
            return false;
        }
        case HIDE:
            m_playModes->UpdateHide();
            return false;
        case BACKLOG:
            m_playModes->UpdateBacklog();
            return false;
        case EFFECT: {
            if (!ClickPressed() && !IsSkipping())
                return false;
            m_finishEffect();
            // The finisher's completion may already have left the wait.
            if (m_caret.state == EFFECT)
                LeaveWait();
            m_variables.SetInt("s.clickskip", 1);
            break;
        }
        case HTTP:
            // Polled once a frame; the script goes on in the next frame either way.
            if (m_http->Update())
                LeaveWait();
            return false;
        case VIDEO: {
            // The skip input of the tag's mode stops the movie; its end leaves the wait as well.
            const int32_t mode = m_video->GetSkipMode();
            const bool skip = (mode == 1 && (ClickPressed() || IsSkipping())) ||
                              (mode == 2 && (m_input->isDownEdge(vk::kRButton) || m_input->isDownEdge(vk::kEscape)));
            if (skip) {
                m_video->Stop();
                m_variables.SetInt("s.clickskip", 1);
                LeaveWait();
            } else if (m_video->Update(m_now)) {
                LeaveWait();
            }
            return false;
        }
        case EXIT:
            return true;
        default:  // FROZEN waits
            return false;
        }
    }
}

// Click handling in CLICK: returns true when the wait ended (state RUN).
bool CMainScript::HandleClick()
{
    if (IsSkipping() || ClickPressed()) {
        if (m_textOutput->IsAppearFinished()) {
            m_caret.wakeTime = 0;
            // The player went on: what is still being said of this wait is cut off.
            if (!IsSkipping())
                m_speech.Cut();
            m_textOutput->HideGlyph();
            SetState(RUN);
            return true;
        }
        m_textOutput->FinishAppearTweens();
        m_variables.SetInt("s.clickskip", 1);
    }
    if (m_textOutput->IsAppearFinished()) {
        m_textOutput->ShowGlyph();
        if (m_playModes->IsAutomode() && m_caret.wakeTime == 0)
            m_caret.wakeTime = m_now + static_cast<uint32_t>(m_variables.GetInt("s.automodewait"));
    }
    return false;
}

// What advances a wait for the player: the left button (unless a layer took the click), a
// click key (Enter, the A button, or the player's own) or a wheel step down.
bool CMainScript::ClickPressed()
{
    return (!m_consumed[CONSUMED_CLICK_HANDLED] && m_input->isDownEdge(vk::kLButton)) ||
           PressedPlayerKey(*m_input, &m_variables, PlayerAction::kClick) >= 0 || m_input->isDownEdge(vk::kWheelDown);
}

// The wake time and the wait flags in CLICK, STOP and WAIT: true when the wait ended.
bool CMainScript::CheckWake()
{
    // Compared as a signed distance, so that the millisecond clock may wrap.
    if (m_caret.wakeTime != 0 && static_cast<int32_t>(m_now - m_caret.wakeTime) > 0 &&
        !(m_playModes->IsAutomode() && m_caret.state == CLICK && m_playModes->SyncSePlaying())) {
        m_caret.wakeTime = 0;
        m_waitAppear = m_waitDisappear = false;
        m_textOutput->HideGlyph();
        SetState(RUN);
        return true;
    }
    bool done = m_waitAppear      ? m_textOutput->IsAppearFinished()
                : m_waitDisappear ? m_textOutput->IsDisappearFinished()
                                  : false;
    if (!done)
        return false;
    m_caret.wakeTime = 0;
    m_waitAppear = m_waitDisappear = false;
    SetState(RUN);
    return true;
}

CScriptBlock CMainScript::Prepare(const CScriptBlock& block, bool replay)
{
    CScriptBlock resolved = block;
    bool anyResolved = false;
    for (auto& [key, value] : resolved.attributes) {
        if (value.empty() || value[0] != '$')
            continue;
        // n leading dollar signs: n dereferences of the rest.
        size_t count = value.find_first_not_of('$');
        if (count == std::string::npos)
            count = value.size();
        std::string text = value.substr(count);
        for (size_t i = 0; i < count; ++i)
            text = m_variables.Dereference(text);
        value = std::move(text);
        anyResolved = true;
    }
    if (!replay && (m_log.GetMode() != 0 || block.type == CScriptBlock::kError))
        Trace(block, resolved, anyResolved);
    return resolved;
}

void CMainScript::Trace(const CScriptBlock& block, const CScriptBlock& resolved, bool anyResolved)
{
    int level = block.type == CScriptBlock::kError ? 1 : 3;
    if (!m_log.Wants(level))
        return;
    std::string attributes;
    for (const auto& [key, value] : block.attributes) {
        attributes += ' ';
        attributes += key;
        attributes += "=\"";
        attributes += value;
        attributes += '"';
        if (anyResolved && !value.empty() && value[0] == '$') {
            attributes += '(';
            attributes += resolved.GetAttribute(key);
            attributes += ')';
        }
    }
    Log(level, "%s(%d): %s%s", FileName(), block.line, block.text.c_str(), attributes.c_str());
}

bool CMainScript::Execute(const CScriptBlock& block, bool replay)
{
    // A kept line of a record: its attributes are data, never resolved.
    if (IsKeptLine(block)) {
        RunKeptLine(block, replay);
        return false;
    }
    // Most blocks need no copy: nothing to resolve and no trace.
    // Error blocks are always traced: with -log an author sees them whatever the debug mode.
    bool copy = !replay && (m_log.GetMode() != 0 || block.type == CScriptBlock::kError);
    for (const auto& item : block.attributes)
        copy = copy || (!item.second.empty() && item.second[0] == '$');
    CScriptBlock prepared;
    if (copy)
        prepared = Prepare(block, replay);
    const CScriptBlock& target = copy ? prepared : block;
    if (copy && m_keptLine && !replay)
        NoteKeptValues(block, target);

    switch (target.type) {
    case CScriptBlock::kText:
        HandOffText(target, replay);
        return false;
    case CScriptBlock::kTag:
        break;
    default:  // labels and errors do nothing
        return false;
    }
    if (target.text.empty())
        return true;
    if (!m_markedCalls.empty() && !replay && !m_keptLine && target.text == "print" && PrintMarkedValue(block, target))
        return false;
    if (const TagHandler* handler = m_tags.Find(target.text)) {
        if (!replay && m_log.GetMirrorLevel() >= 2)
            WarnUnknownAttributes(target);
        return (*handler)(*this, target, replay);
    }
    if (!m_markedAttributes.empty() && m_markedAttributes.count(target.text))
        return CallMarkedMacro(target);
    return CallMacro(target);
}

void CMainScript::HandOffText(const CScriptBlock& block, bool replay)
{
    const std::string& text = block.text;
    const PrintResult result = m_textOutput->Print(text);
    const size_t printed = std::min(result.placed, text.size());
    if (printed >= text.size()) {
        if (!replay)
            m_textOutput->RecordPage(block);
        return;
    }
    std::string rest = text.substr(printed);
    if (printed == 0 && result.stop == PrintResult::kLayerTooLow) {
        Log(2, kMessageTextLayerTooLow, FileName(), block.line, result.layerHeight, result.lineHeight, rest.c_str());
        return;
    }
    // A page with no room left takes nothing, but a new page holds the text: only text that
    // no page could hold is dropped.
    if (printed == 0 && result.stop != PrintResult::kPageFull) {
        Log(2, kMessageTextNoRoom, FileName(), block.line, rest.c_str());
        return;
    }
    Log(2, kMessageTextOverflow, FileName(), block.line, rest.c_str());
    m_variables.SetInt("s.overflowed", 1);
    // Wait for a click, clear the page, then print the rest.
    // Before anything else queued: the rest of a translated line comes after it.
    auto& pending = m_caret.pending;
    pending.emplace_front(CScriptBlock::kText, block.line, rest);
    pending.emplace_front(CScriptBlock::kTag, block.line, "rp");
    pending.emplace_front(CScriptBlock::kTag, block.line, "@");
    if (!replay && printed > 0)
        m_textOutput->RecordPage(CScriptBlock(CScriptBlock::kText, block.line, text.substr(0, printed)));
}

// A name nobody registered: the label of that name in the first macro file that has it.
bool CMainScript::CallMacro(const CScriptBlock& block)
{
    if (CallDepthExceeded(block))
        return false;
    std::string file = FileName();
    int32_t line = block.line;
    for (size_t i = 0; i < m_macroFiles.size(); ++i) {
        if (Call(m_macroFiles[i], block.text))
            continue;
        // The parameters become variables of the scope the call pushed.
        CKelVariables* scope = m_variables.InnermostScope();
        for (const auto& [key, value] : block.attributes)
            scope->SetString(key, value);
        return false;
    }
    Log(1, kMessageUnknownTag, file.c_str(), line, block.text.c_str());
    return false;
}

bool CMainScript::CallDepthExceeded(const CScriptBlock& block)
{
    if (m_callStack.size() < kMaxCallDepth)
        return false;
    Log(1, kMessageTooDeep, FileName(), block.line, block.text.c_str());
    return true;
}

bool CMainScript::IsSkipping() const { return m_playModes->IsSkipping(); }

bool CMainScript::IsKeyBound(int key) const
{
    if (m_keyBindings.count(key) != 0)
        return true;
    for (const auto& binding : m_actionBindings) {
        PlayerAction action;
        if (PlayerActionFromName(binding.first, action))
            continue;
        const std::vector<int> keys = ActionKeysOf(&m_variables, action);
        if (std::find(keys.begin(), keys.end(), key) != keys.end())
            return true;
    }
    return false;
}

void CMainScript::SetState(STAT state)
{
    if (m_caret.state == FROZEN)
        return;
    // A wait in the middle of a line (its text overflowed the page) ends the line's keeping
    // before anything saves the page: the page keeps what it shows.
    if (m_keptLine && state != RUN) {
        m_keptLine.reset();
        m_textOutput->ReleaseRecords(nullptr);
    }
    STAT leaving = m_caret.state;
    m_caret.previousState = m_caret.state;
    m_caret.state = state;
    if ((state == CLICK || state == STOP) && !IsSkipping()) {
        WriteChangedFiles();
        if (m_autosaveMode == 2)
            m_saveData->WriteAutosave();
    }
    if (state == CLICK || state == STOP)
        m_saveData->TakeSnapshot();
    if (state == HIDE)
        RunHandler(m_handlers[EVENT_HIDE_IN]);
    else if (state == BACKLOG)
        RunHandler(m_handlers[EVENT_BACKLOG_IN]);
    else if (state == CLICK)
        CallHook(HOOK_CLICK_WAIT_IN, "[Lua] OnClickWaitIn -> %s(): %s");
    // A click wait mostly ends here (a click, automode's wake), not through LeaveWait.
    if (leaving == CLICK && state != CLICK)
        CallHook(HOOK_CLICK_WAIT_OUT, "[Lua] OnClickWaitOut -> %s(): %s");
}

void CMainScript::LeaveWait()
{
    STAT leaving = m_caret.state;
    m_caret.state = m_caret.previousState;
    // Taken first: a block may queue further ones, which wait for the next wait's end.
    // The deferred blocks are handler blocks: their actions run now.
    std::deque<CScriptBlock> deferred;
    deferred.swap(m_deferred);
    for (const CScriptBlock& block : deferred)
        RunHandler(block);
    if (leaving == HIDE)
        RunHandler(m_handlers[EVENT_HIDE_OUT]);
    else if (leaving == BACKLOG)
        RunHandler(m_handlers[EVENT_BACKLOG_OUT]);
    else if (leaving == CLICK)
        CallHook(HOOK_CLICK_WAIT_OUT, "[Lua] OnClickWaitOut -> %s(): %s");
}

void CMainScript::WriteChangedFiles()
{
    if (m_variables.TakeGlobalChanged())
        m_saveData->WriteGlobal();
    if (m_variables.TakeSystemChanged())
        m_saveData->WriteSystem();
}

void CMainScript::CallHook(HOOK hook, const char* message)
{
    std::string& function = m_hookNames[hook];
    if (function.empty())
        return;
    std::string error;
    if (m_hooks->CallHook(function, error)) {
        Log(1, message, function.c_str(), error.c_str());
        function.clear();  // a failing hook is called once
    }
}

bool CMainScript::Jump(const std::string& file, const std::string& label)
{
    std::string name = file.empty() ? m_caret.file : file;
    if (name.empty() || LoadScript(name))
        return true;
    uint32_t index = 0;
    if (!label.empty()) {
        int32_t found = m_scripts.FindLabel(name, label);
        if (found < 0)
            return true;
        index = static_cast<uint32_t>(found);
    }
    m_caret.file = name;
    m_caret.index = index;
    m_caret.wakeTime = 0;
    m_failedJump.reset();
    m_caret.pending.clear();
    m_textOutput->HideGlyph();
    SetState(RUN);
    return false;
}

void CMainScript::NoteFailedJump(const CScriptBlock& block)
{
    m_failedJump = FailedJump{m_caret.file, block.text, block.line, m_callStack.size()};
}

void CMainScript::ReportRunOff()
{
    if (m_failedJump && m_failedJump->file == m_caret.file && m_failedJump->depth == m_callStack.size())
        Log(2, "%s(%d): [%s] failed, and the script went on to the end of the file", m_failedJump->file.c_str(),
            m_failedJump->line, m_failedJump->tag.c_str());
    m_failedJump.reset();
}

bool CMainScript::Call(const std::string& file, const std::string& label)
{
    if (m_callStack.size() >= kMaxCallDepth)
        return true;
    m_callStack.push_back(m_caret);
    if (Jump(file, label)) {
        m_callStack.pop_back();
        return true;
    }
    m_variables.PushScope();
    m_playModes->EnteredCall();
    return false;
}

bool CMainScript::Return()
{
    if (m_callStack.empty())
        return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
    m_variables.PopScope();
    if (m_playModes->LeftCall())
        WriteChangedFiles();  // the rclick script has returned: what it changed is written now
    return false;
}

bool CMainScript::RunHandler(const CScriptBlock& block)
{
    if (block.text.empty())
        return true;
    if (block.HasAttribute("file") || block.HasAttribute("label")) {
        const std::string& file = block.GetAttribute("file");
        const std::string& label = block.GetAttribute("label");
        bool call = block.HasAttribute("call") && block.GetAttribute("call") != "0";
        if (call ? Call(file, label) : Jump(file, label))
            return true;
        // Calls made from here on inherit the mark; the Return restores the caller's.
        if (call)
            m_caret.inHandler = true;
    }
    if (block.HasAttribute("handler")) {
        CScriptBlock queued = block;
        queued.text = block.GetAttribute("handler");
        // In a wait the pending queue does not run (and may hold the rest of an overflowing
        // page): the tag runs at once, and the wait goes on unless it changes the state.
        if (m_caret.state == RUN)
            m_caret.pending.push_back(std::move(queued));
        else
            Execute(queued, false);
    }
    return false;
}

void CMainScript::RunEventHandler(const CScriptBlock& block)
{
    switch (m_caret.state) {
    case RUN:
    case CLICK:
    case STOP:
    case WAIT:
        RunHandler(block);
        break;
    default:
        m_deferred.push_back(block);
        break;
    }
}

void CMainScript::Log(int level, const char* format, ...)
{
    if (!m_log.Wants(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    m_log.Write(level, static_cast<int>(m_callStack.size()), format, arguments);
    va_end(arguments);
}

}  // namespace velmora
