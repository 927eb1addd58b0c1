// The player's play modes: switching them, the player's keys in the waits, hiding, the backlog.
#include "SCRIPT/CPlayModes.h"

#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/VirtualKeys.h"

namespace velmora {

namespace {

// Takes the first key of `action` pressed in this frame; true when one was.
bool TakePressed(IInput& input, const CVariables* variables, PlayerAction action)
{
    const int key = PressedPlayerKey(input, variables, action);
    if (key < 0)
        return false;
    input.isDownEdge(key);
    return true;
}

}  // namespace

void CPlayModes::Reset()
{
    m_automode = false;
    m_automodeAllowed = false;
    m_skipAllowed = true;
    m_commandSkip = m_controlSkip = false;
    m_stopEndsAutomode = true;
    m_stopByClick = true;
    m_syncSe.clear();
    m_hideAllowed = false;
    m_hideList.clear();
    m_rclickAllowed = false;
    m_rclickFile = "rclick.iet";
    m_rclickMode = false;
    m_rclickDepth = 0;
    m_backlogAllowed = false;
    m_requests.fill(false);
    m_modeKeyFrameSet = false;
    m_backlogView->Reset();
}

bool CPlayModes::SwitchMode(bool& mode, bool allowed, bool on, const char* status, CMainScript::SYSTEM_EVENT in,
                            CMainScript::SYSTEM_EVENT out)
{
    if (!allowed || mode == on)
        return false;
    mode = on;
    m_script.GetVariables().SetInt(status, on ? 1 : 0);
    CMainScript::CCaret& caret = m_script.GetCaret();
    if (!on && &mode == &m_automode && caret.state == CMainScript::CLICK)
        caret.wakeTime = 0;  // a pending automatic advance is cancelled
    if (&mode == &m_automode)
        m_effects->ShowAutomodeIndicator(on);
    m_script.RunHandler(m_script.GetHandler(on ? in : out));
    return true;
}

void CPlayModes::SetAutomode(bool on)
{
    SwitchMode(m_automode, m_automodeAllowed, on, "s.status.automode", CMainScript::EVENT_AUTOMODE_IN,
               CMainScript::EVENT_AUTOMODE_OUT);
}

void CPlayModes::SetCommandSkip(bool on)
{
    SwitchMode(m_commandSkip, m_skipAllowed, on, "s.status.commandskip", CMainScript::EVENT_COMMANDSKIP_IN,
               CMainScript::EVENT_COMMANDSKIP_OUT);
}

void CPlayModes::SetControlSkip(bool on)
{
    SwitchMode(m_controlSkip, m_skipAllowed, on, "s.status.controlskip", CMainScript::EVENT_CONTROLSKIP_IN,
               CMainScript::EVENT_CONTROLSKIP_OUT);
}

void CPlayModes::SetAutomodeAllowed(bool allowed)
{
    if (!allowed)
        SetAutomode(false);
    m_automodeAllowed = allowed;
}

void CPlayModes::SetSkipAllowed(bool allowed)
{
    if (!allowed) {
        SetCommandSkip(false);
        SetControlSkip(false);
    }
    m_skipAllowed = allowed;
}

bool CPlayModes::SyncSePlaying()
{
    IScriptSound& sound = m_script.GetSound();
    for (const std::string& channel : m_syncSe)
        if (sound.IsChannelPlaying(channel))
            return true;
    return false;
}

bool CPlayModes::ControlInput(bool advancing)
{
    IInput& input = m_script.GetInput();
    const CVariables* variables = &m_script.GetVariables();
    static const int kNonAdvancing[] = {vk::kRButton, vk::kWheelUp};
    static const int kAdvancing[] = {vk::kLButton, vk::kDown, vk::kWheelDown};
    static const PlayerAction kNonAdvancingActions[] = {PlayerAction::kRclick, PlayerAction::kBacklog,
        PlayerAction::kControlSkip, PlayerAction::kCommandSkip, PlayerAction::kHide, PlayerAction::kAutomode};
    for (int key : kNonAdvancing)
        if (input.peekDownEdge(key))
            return true;
    for (PlayerAction action : kNonAdvancingActions)
        if (PressedPlayerKey(input, variables, action) >= 0)
            return true;
    if (advancing) {
        for (int key : kAdvancing)
            if (input.peekDownEdge(key))
                return true;
        if (PressedPlayerKey(input, variables, PlayerAction::kClick) >= 0)
            return true;
    }
    return false;
}

// Keys are looked at without using up a wheel step; only the key that acts is taken. The
// game's own keys go before its actions' keys, whose keys are read now: a key the player moved
// to an action counts at once, one moved away no longer does.
bool CPlayModes::HandleKeyBindings()
{
    IInput& input = m_script.GetInput();
    auto fired = [&](int key, const CScriptBlock& block) {
        if (!input.peekDownEdge(key))
            return false;
        input.isDownEdge(key);
        // A copy: the handler may rebind or unbind the key.
        CScriptBlock handler = block;
        return !m_script.RunHandler(handler);
    };
    for (const auto& [key, block] : m_script.GetKeyBindings())
        if (fired(key, block))
            return true;
    const CVariables* variables = &m_script.GetVariables();
    for (const auto& [name, block] : m_script.GetActionBindings()) {
        PlayerAction action;
        if (PlayerActionFromName(name, action))
            continue;
        for (int key : ActionKeysOf(variables, action))
            if (fired(key, block))
                return true;
    }
    return false;
}

// In this order: automode stopped by input, command skip stopped by input, control skip
// following Ctrl, then (outside WAIT) key bindings, the rclick script, hiding, rollback, the
// backlog, and the A and Shift keys.
CPlayModes::INPUT CPlayModes::HandleInput()
{
    IInput& input = m_script.GetInput();
    const uint32_t now = m_script.Now();
    if (!input.isDown(vk::kShift))
        m_skipKeyPage = false;
    // The key that turned a mode on in this frame does not also turn it off.
    bool fresh = m_modeKeyFrame == now && m_modeKeyFrameSet;
    if (m_automode && !fresh && ControlInput(m_stopByClick)) {
        SetAutomode(false);
        return INPUT_END_FRAME;
    }
    if (m_commandSkip && !fresh && ControlInput(true)) {
        SetCommandSkip(false);
        return INPUT_END_FRAME;
    }
    const CVariables* variables = &m_script.GetVariables();
    SetControlSkip(HeldPlayerKey(input, variables, PlayerAction::kControlSkip));
    if (m_script.GetState() == CMainScript::WAIT)
        return INPUT_GO_ON;
    if (HandleKeyBindings())
        return INPUT_END_FRAME;
    bool rclick = m_rclickAllowed && (input.peekDownEdge(vk::kRButton) ||
                                      PressedPlayerKey(input, variables, PlayerAction::kRclick) >= 0);
    if (rclick || m_requests[REQUEST_RCLICK]) {
        m_requests[REQUEST_RCLICK] = false;
        if (m_rclickMode) {
            LeaveRclick();
            return INPUT_AGAIN;
        }
        if (m_script.GetCaret().file != m_rclickFile) {
            if (!m_script.Call(m_rclickFile, "")) {
                m_rclickMode = true;
                m_rclickDepth = 0;
            }
            return INPUT_AGAIN;
        }
    }
    if (!m_rclickMode && ((m_hideAllowed && PressedPlayerKey(input, variables, PlayerAction::kHide) >= 0) ||
                          m_requests[REQUEST_HIDE])) {
        m_requests[REQUEST_HIDE] = false;
        EnterHide();
        return INPUT_END_FRAME;
    }
    // Self-voicing is the player's own: it switches in the game's menus too.
    if (TakePressed(input, variables, PlayerAction::kSelfVoicing)) {
        m_script.GetSpeech().Toggle();
        return INPUT_END_FRAME;
    }
    // Shift+C: the Shift that begins the chord turned skipping on, which may have read on past
    // pages already read before the C came. The copy turns skipping off and takes the page that
    // was showing when that Shift went down.
    if (input.isDown(vk::kShift) && TakePressed(input, variables, PlayerAction::kCopyPage)) {
        SetCommandSkip(false);
        m_script.GetSpeech().Copy(m_skipKeyPage ? m_pageAtSkipKey : m_script.GetTextOutput().PageText());
        return INPUT_END_FRAME;
    }
    IScriptSaveData& save = m_script.GetSaveData();
    if (!m_rclickMode && m_playerKeys) {
        if (TakePressed(input, variables, PlayerAction::kQuickSave)) {
            save.QuickSave();
            return INPUT_END_FRAME;
        }
        if (TakePressed(input, variables, PlayerAction::kQuickLoad)) {
            save.QuickLoad();
            return INPUT_END_FRAME;
        }
    }
    if (!m_rclickMode && save.IsRollbackOn()) {
        // A game that turned rollback on gives the wheel and Page Up/Down to it; the backlog
        // keeps Up. Wheel down with nothing ahead advances the wait as before.
        if (TakePressed(input, variables, PlayerAction::kRollBack)) {
            save.RollBack();
            return INPUT_END_FRAME;
        }
        const bool ahead = PressedPlayerKey(input, variables, PlayerAction::kRollForward) >= 0;
        if (ahead && !save.RollForward()) {
            TakePressed(input, variables, PlayerAction::kRollForward);
            return INPUT_END_FRAME;
        }
    }
    const int backlogKey = m_backlogAllowed ? PressedPlayerKey(input, variables, PlayerAction::kBacklog) : -1;
    const bool backlog = m_backlogAllowed && (input.peekDownEdge(vk::kWheelUp) || backlogKey >= 0);
    if (!m_rclickMode && (backlog || m_requests[REQUEST_BACKLOG])) {
        m_requests[REQUEST_BACKLOG] = false;
        if (backlog && !input.isDownEdge(vk::kWheelUp))
            input.isDownEdge(backlogKey);
        // An empty backlog keeps the wait as it was.
        if (!m_backlogView->Enter())
            m_script.SetState(CMainScript::BACKLOG);
        return INPUT_END_FRAME;
    }
    if (PressedPlayerKey(input, variables, PlayerAction::kAutomode) >= 0) {
        m_modeKeyFrame = now;
        m_modeKeyFrameSet = true;
        SetAutomode(true);
        return INPUT_GO_ON;
    }
    if (PressedPlayerKey(input, variables, PlayerAction::kCommandSkip) >= 0) {
        m_modeKeyFrame = now;
        m_modeKeyFrameSet = true;
        // The press is seen again at each wait the skip passes in this frame: the first counts.
        if (input.isDown(vk::kShift) && !m_skipKeyPage) {
            m_pageAtSkipKey = m_script.GetTextOutput().PageText();
            m_skipKeyPage = true;
        }
        SetCommandSkip(true);
        return INPUT_GO_ON;
    }
    return INPUT_GO_ON;
}

void CPlayModes::UpdateHide()
{
    if (ControlInput(true))
        LeaveHide();
}

void CPlayModes::UpdateBacklog()
{
    // The right button or an rclick key leaves; otherwise the view scrolls, perhaps past its end.
    IInput& input = m_script.GetInput();
    const bool leave = input.isDownEdge(vk::kRButton) ||
                       PressedPlayerKey(input, &m_script.GetVariables(), PlayerAction::kRclick) >= 0;
    if (leave || m_backlogView->Navigate())
        LeaveBacklog();
}

void CPlayModes::EnterHide()
{
    m_script.SetState(CMainScript::HIDE);
    m_effects->Hide(m_hideList);
    m_script.GetTextOutput().HideGlyph();
}

void CPlayModes::LeaveHide()
{
    m_script.LeaveWait();
    m_effects->Show(m_hideList);
}

void CPlayModes::LeaveBacklog()
{
    m_script.LeaveWait();
    m_backlogView->Leave();
}

void CPlayModes::EnteredCall()
{
    if (m_rclickMode)
        ++m_rclickDepth;
}

bool CPlayModes::LeftCall()
{
    if (!m_rclickMode)
        return false;
    if (m_rclickDepth > 0) {
        --m_rclickDepth;
        return false;
    }
    m_rclickMode = false;
    return true;
}

void CPlayModes::LeaveRclick()
{
    while (m_rclickDepth > 0 && !m_script.Return()) {
    }
    if (m_script.Jump(m_rclickFile, "leave"))
        m_script.Log(1, "%s: [rclick] leave ラベルが見つかりません。", m_rclickFile.c_str());
}

}  // namespace velmora
