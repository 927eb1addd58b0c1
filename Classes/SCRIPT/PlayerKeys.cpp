// The player's keys: the table of actions and default keys, and the player's bindings.
#include "SCRIPT/PlayerKeys.h"

#include "SCRIPT/VirtualKeys.h"

namespace velmora {

// Maps each player action to its name, default keys and description, and works out which keys
// trigger it now. PlayerKeysOf is the centre: it takes the player's binding from the variables or
// else the defaults, and the pressed, held and ActionKeysOf queries build on it. Bindings are read
// afresh on each call, so a changed variable counts from the next query. The table itself is built
// once and never changes.
const std::vector<PlayerKeyRow>& PlayerKeyRows()
{
    using A = PlayerAction;
    // Rows must stand in the order of the PlayerAction values, because PlayerKeyRowOf uses the
    // action as an index. Keys may repeat across rows: Return is in both click and activate, so
    // callers decide which action comes first. Where a description says Shift, the row still holds
    // only the letter, and the functions here do not test Shift.
    static const std::vector<PlayerKeyRow> rows = {
        {A::kClick, "click", {vk::kReturn, vk::kPadA}, "a click: goes on from a click wait"},
        {A::kRclick, "rclick", {vk::kEscape, vk::kPadB, vk::kPadStart},
         "a right click: the rclick script, leaves the backlog"},
        {A::kHide, "hide", {vk::kSpace, vk::kPadX}, "hides the message window until the next input"},
        {A::kBacklog, "backlog", {vk::kUp, vk::kPadY}, "opens the backlog"},
        {A::kAutomode, "automode", {vk::kA, vk::kPadLTrigger, vk::kPadRTrigger}, "turns automode on"},
        {A::kCommandSkip, "skip", {vk::kShift}, "turns skipping on"},
        {A::kControlSkip, "controlskip", {vk::kControl, vk::kPadRShoulder}, "skips while held"},
        {A::kFocusNext, "focusnext", {vk::kTab}, "shows the focus, moves it on in reading order (back with Shift)"},
        {A::kFocusUp, "focusup", {vk::kUp, vk::kPadUp, vk::kPadLStickUp}, "moves the focus up"},
        {A::kFocusDown, "focusdown", {vk::kDown, vk::kPadDown, vk::kPadLStickDown}, "moves the focus down"},
        {A::kFocusLeft, "focusleft", {vk::kLeft, vk::kPadLeft, vk::kPadLStickLeft},
         "moves the focus left, or a focused slider down"},
        {A::kFocusRight, "focusright", {vk::kRight, vk::kPadRight, vk::kPadLStickRight},
         "moves the focus right, or a focused slider up"},
        {A::kActivate, "activate", {vk::kReturn, vk::kSpace, vk::kPadA}, "clicks the focused item"},
        {A::kRollBack, "rollback", {vk::kWheelUp, vk::kPrior, vk::kPadLShoulder},
         "one step back (with the rollback tag)"},
        {A::kRollForward, "rollforward", {vk::kWheelDown, vk::kNext}, "one step on (with the rollback tag)"},
        {A::kQuickSave, "quicksave", {vk::kF1 + 5}, "F6: saves to quicksave.dat (with PLAYER_KEYS)"},
        {A::kQuickLoad, "quickload", {vk::kF1 + 8}, "F9: loads quicksave.dat (with PLAYER_KEYS)"},
        {A::kSelfVoicing, "selfvoicing", {vk::kA + ('V' - 'A')}, "V: turns self-voicing on or off"},
        {A::kCopyPage, "copypage", {vk::kA + ('C' - 'A')},
         "Shift+C: copies the current page's text to the clipboard"},
        {A::kAccessMenu, "accessmenu", {vk::kA, vk::kPadBack},
         "Shift+A or the pad's Back: opens or closes the accessibility menu"},
    };
    return rows;
}

// The index is not checked, so every action passed in needs its row in the table.
const PlayerKeyRow& PlayerKeyRowOf(PlayerAction action) { return PlayerKeyRows()[static_cast<size_t>(action)]; }

std::vector<int> PlayerKeysOf(const CVariables* variables, PlayerAction action)
{
    const PlayerKeyRow& row = PlayerKeyRowOf(action);
    const CVariant* binding = variables ? variables->Find(std::string(kPlayerKeyPrefix) + row.name) : nullptr;
    // A missing variable, or no variables at all, means the defaults. A binding that exists but is
    // empty does not: it gives no keys, which leaves the action unbound.
    if (!binding)
        return row.defaults;
    std::vector<int> keys;
    const std::string text = binding->ToString();
    size_t start = 0;
    while (start < text.size()) {
        // Comma and blank both end a name. "a, b" is cut into "a", an empty piece between the
        // comma and the blank, and "b"; only pieces that KeyFromName turns into a number above 0
        // are kept.
        size_t end = text.find_first_of(", ", start);
        if (end == std::string::npos)
            end = text.size();
        const int key = KeyFromName(text.substr(start, end - start));
        if (key > 0)
            keys.push_back(key);
        // Steps over the separator. After the last name `end` is the text's size, so `start`
        // passes it and the loop stops.
        start = end + 1;
    }
    return keys;
}

// Tests the keys in the order they are bound and returns the first with a down edge. A binding
// keeps only numbers above 0, so -1 cannot be mistaken for a bound key.
int PressedPlayerKey(IInput& input, const CVariables* variables, PlayerAction action)
{
    for (int key : PlayerKeysOf(variables, action))
        if (input.peekDownEdge(key))
            return key;
    return -1;
}

bool HeldPlayerKey(IInput& input, const CVariables* variables, PlayerAction action)
{
    for (int key : PlayerKeysOf(variables, action))
        if (input.isDown(key))
            return true;
    return false;
}

// Returns true when no row has the name, and `action` is then left untouched. The match is exact,
// including case.
bool PlayerActionFromName(const std::string& name, PlayerAction& action)
{
    for (const PlayerKeyRow& row : PlayerKeyRows()) {
        if (name == row.name) {
            action = row.action;
            return false;
        }
    }
    return true;
}

const char* PlayerActionNames()
{
    // Built on the first call and kept, so the returned pointer stays valid. The names are joined
    // by single blanks in table order: "click rclick hide" and so on.
    static const std::string names = [] {
        std::string text;
        for (const PlayerKeyRow& row : PlayerKeyRows())
            text += (text.empty() ? "" : " ") + std::string(row.name);
        return text;
    }();
    return names.c_str();
}

// Adds the mouse input after the player's keys, whatever the binding says, so even an empty
// binding leaves the click on the left button. PressedPlayerKey and HeldPlayerKey do not see these
// additions. A wheel-up already bound to the backlog appears twice.
std::vector<int> ActionKeysOf(const CVariables* variables, PlayerAction action)
{
    std::vector<int> keys = PlayerKeysOf(variables, action);
    if (action == PlayerAction::kClick)
        keys.push_back(vk::kLButton);
    else if (action == PlayerAction::kRclick)
        keys.push_back(vk::kRButton);
    else if (action == PlayerAction::kBacklog)
        keys.push_back(vk::kWheelUp);
    return keys;
}

}  // namespace velmora
