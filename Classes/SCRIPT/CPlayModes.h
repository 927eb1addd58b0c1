// The player's play modes (automode, command and control skip, hiding, the rclick script, the
// backlog) and the inputs that switch them while the interpreter waits.
#pragma once

#include "SCRIPT/CMainScript.h"
#include "SCRIPT/ScriptServices.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmora {

// Owned by the interpreter, which it drives: the waits CLICK, STOP and WAIT ask HandleInput
// first, HIDE and BACKLOG are run here, calls and returns are counted while the rclick
// script runs. Changed by the player's keys and by the tags `automode`, `skip`, `hide`,
// `rclick`, `backlog` and `exec`. Init resets it; a game save keeps what is allowed, the
// settings and where the rclick script is, while automode and skipping start off.
class CPlayModes final {
public:
    explicit CPlayModes(CMainScript& script) : m_script(script) {}
    CPlayModes(const CPlayModes&) = delete;
    CPlayModes& operator=(const CPlayModes&) = delete;

    // Services, not owned; until one is set, hiding changes nothing on screen and the backlog
    // is always empty.
    void SetEffects(IPlayModeEffects& effects) { m_effects = &effects; }
    void SetBacklogView(IBacklogView& view) { m_backlogView = &view; }

    // Interpreter initialisation: every mode off, every setting at its default, the backlog
    // view's settings too.
    void Reset();

    bool IsAutomode() const { return m_automode; }
    bool IsSkipping() const { return m_skipAllowed && (m_commandSkip || m_controlSkip); }
    // Each switch is refused while its mode is not allowed; see SwitchMode.
    void SetAutomode(bool on);
    void SetCommandSkip(bool on);
    void SetControlSkip(bool on);
    void ToggleCommandSkip() { SetCommandSkip(!m_commandSkip); }
    // Forbidding a mode turns it off first.
    void SetAutomodeAllowed(bool allowed);
    void SetSkipAllowed(bool allowed);
    bool GetStopEndsAutomode() const { return m_stopEndsAutomode; }
    void SetStopEndsAutomode(bool on) { m_stopEndsAutomode = on; }
    void SetStopByClick(bool on) { m_stopByClick = on; }
    void SetAutomodeIndicator(bool enabled, const std::string& path) { m_effects->SetAutomodeIndicator(enabled, path); }
    // SE channels whose playback holds back automode's advance.
    void SetSyncSe(std::vector<std::string> channels) { m_syncSe = std::move(channels); }
    // Whether one of them still plays.
    bool SyncSePlaying();
    void SetHideAllowed(bool allowed) { m_hideAllowed = allowed; }
    void SetHideList(std::set<std::string> paths) { m_hideList = std::move(paths); }
    const std::set<std::string>& GetHideList() const { return m_hideList; }
    void SetRclickAllowed(bool allowed) { m_rclickAllowed = allowed; }
    void SetRclickFile(const std::string& file) { m_rclickFile = file; }
    bool IsRclickMode() const { return m_rclickMode; }
    void SetBacklogAllowed(bool allowed) { m_backlogAllowed = allowed; }
    // The player's quick save and quick load keys, on when the game's settings turn them on;
    // a Reset leaves this as it is.
    void SetPlayerKeys(bool on) { m_playerKeys = on; }
    bool IsBacklogAllowed() const { return m_backlogAllowed; }
    // `exec`'s requests, acted on at the next interactive pass.
    enum REQUEST : int32_t { REQUEST_RCLICK, REQUEST_HIDE, REQUEST_BACKLOG, REQUEST_COUNT };
    void Request(REQUEST which) { m_requests[which] = true; }

    // The player's play-mode inputs in CLICK, STOP and WAIT; see the .cpp for the order.
    // GO_ON: the wait looks at its own input next; END_FRAME: the frame's step is over;
    // AGAIN: the caret moved, the interpreter runs another pass.
    enum INPUT : int32_t { INPUT_GO_ON, INPUT_END_FRAME, INPUT_AGAIN };
    INPUT HandleInput();
    // One frame in HIDE: any control input shows the window again.
    void UpdateHide();
    // One frame in BACKLOG: the view scrolls or closes.
    void UpdateBacklog();
    // Leaves HIDE and shows the hidden layers again.
    void LeaveHide();

    // The interpreter's calls and returns: while the rclick script runs, its depth is counted.
    void EnteredCall();
    // True when the rclick script itself returned (its changes are then to be written).
    bool LeftCall();
    // Backs out of the calls the rclick script made, then jumps to its file's `leave` label.
    void LeaveRclick();

private:
    friend class CScriptRecord;  // the settings a game save keeps and restores

    // Turns a play mode on or off when allowed: its status variable, then its event handler.
    // Returns true when the mode changed.
    bool SwitchMode(bool& mode, bool allowed, bool on, const char* status, CMainScript::SYSTEM_EVENT in,
                    CMainScript::SYSTEM_EVENT out);
    // Any control input of this frame; without `advancing`, only those that do not advance a wait.
    bool ControlInput(bool advancing);
    // Runs the handler of the first bound key pressed in this frame; true when one ran.
    bool HandleKeyBindings();
    void EnterHide();
    void LeaveBacklog();

    CMainScript& m_script;
    CNoPlayModeEffects m_noEffects;
    CNoBacklogView m_noBacklogView;
    IPlayModeEffects* m_effects = &m_noEffects;      // never null
    IBacklogView* m_backlogView = &m_noBacklogView;  // never null

    bool m_automodeAllowed = false;
    bool m_automode = false;
    bool m_skipAllowed = true;
    bool m_commandSkip = false;
    bool m_controlSkip = false;
    bool m_stopEndsAutomode = true;
    bool m_stopByClick = true;  // a click (besides the other control inputs) ends automode
    std::vector<std::string> m_syncSe;
    bool m_hideAllowed = false;
    std::set<std::string> m_hideList;
    bool m_rclickAllowed = false;
    std::string m_rclickFile = "rclick.iet";
    bool m_rclickMode = false;  // the rclick script runs
    size_t m_rclickDepth = 0;   // calls it made that have not returned
    bool m_backlogAllowed = false;
    bool m_playerKeys = false;
    std::array<bool, REQUEST_COUNT> m_requests{};
    uint32_t m_modeKeyFrame = 0;  // the frame time when A or Shift last turned a mode on
    bool m_modeKeyFrameSet = false;
    // The page shown when a Shift press turned command skip on, kept while that Shift is held:
    // what Shift+C copies.
    std::string m_pageAtSkipKey;
    bool m_skipKeyPage = false;
};

}  // namespace velmora
