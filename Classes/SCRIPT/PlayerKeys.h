// The player's keys: every action the player's keys and pad buttons trigger, its default keys,
// and the player's own bindings in s.pref.key.<action>.
#pragma once

#include "SCRIPT/ScriptServices.h"
#include "VARIABLES/CVariables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

enum class PlayerAction : int32_t {
    kClick,        // a click in a wait (the left button always is one too)
    kRclick,       // the rclick script (the right button always is one too)
    kHide,         // hides the message window
    kBacklog,      // opens the backlog (the wheel up always does too)
    kAutomode,     // turns automode on
    kCommandSkip,  // turns command skip on
    kControlSkip,  // skips while held
    kFocusNext,    // moves the focus on in reading order (with Shift: back)
    kFocusUp,      // moves the focus to the nearest item in that direction
    kFocusDown,
    kFocusLeft,
    kFocusRight,
    kActivate,     // while the focus is shown: a click on the focused item
    kRollBack,     // one step back (while the game has rollback on)
    kRollForward,  // one step on (while the game has rollback on)
    kQuickSave,    // saves to the quick slot (with PLAYER_KEYS)
    kQuickLoad,    // loads the quick slot (with PLAYER_KEYS)
    kSelfVoicing,  // turns self-voicing on or off
    kCopyPage,     // with Shift: copies the current page's text to the clipboard
    kAccessMenu,   // with Shift (a pad button alone): opens or closes the accessibility menu
    kCount
};

struct PlayerKeyRow {
    PlayerAction action;
    const char* name;  // the action's name in s.pref.key.<name>
    std::vector<int> defaults;
    const char* meaning;
};

// One row an action, in PlayerAction order.
const std::vector<PlayerKeyRow>& PlayerKeyRows();
const PlayerKeyRow& PlayerKeyRowOf(PlayerAction action);

// The prefix of the player's bindings: s.pref.key.click = "enter,pad_a". A binding's value is
// key names (KeyFromName) separated by commas or spaces; an empty value leaves the action
// without keys, an absent one keeps the defaults. Unknown names are skipped.
constexpr const char* kPlayerKeyPrefix = "s.pref.key.";

// The keys bound to `action`: the player's binding in `variables` when there is one, else the
// defaults. Without variables, the defaults.
std::vector<int> PlayerKeysOf(const CVariables* variables, PlayerAction action);
// The first key of `action` pressed in this frame (peekDownEdge: a wheel step is not used up);
// -1 when none.
int PressedPlayerKey(IInput& input, const CVariables* variables, PlayerAction action);
// Whether a key of `action` is held.
bool HeldPlayerKey(IInput& input, const CVariables* variables, PlayerAction action);

// The action whose s.pref.key.<name> is `name`; true when there is none.
bool PlayerActionFromName(const std::string& name, PlayerAction& action);
// Every action's name, in table order, separated by spaces (the words a tag row lists).
const char* PlayerActionNames();
// Every key that does `action`: the player's (PlayerKeysOf) and the mouse button or wheel step
// that always does it (the left button a click, the right button a right click, the wheel up
// the backlog), which no binding takes away.
std::vector<int> ActionKeysOf(const CVariables* variables, PlayerAction action);

}  // namespace velmora
