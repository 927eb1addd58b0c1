// Key names and the gamepad's axes as keys.
#include "SCRIPT/VirtualKeys.h"

#include "BASE/StringUtil.h"

#include <algorithm>
#include <cctype>

namespace velmora {

namespace {

// The keys with a name of their own; letters, digits and function keys are read by their form.
const struct {
    // Must be lower case: KeyFromName lowers its input before comparing, so an entry with a
    // capital could never match.
    const char* name;
    int key;
} kKeyNames[] = {
    {"enter", vk::kReturn}, {"return", vk::kReturn}, {"escape", vk::kEscape}, {"esc", vk::kEscape},
    {"shift", vk::kShift}, {"ctrl", vk::kControl}, {"control", vk::kControl}, {"alt", vk::kMenu},
    {"space", vk::kSpace}, {"tab", vk::kTab}, {"backspace", vk::kBack}, {"delete", vk::kDelete},
    {"insert", vk::kInsert}, {"home", vk::kHome}, {"end", vk::kEnd}, {"pageup", vk::kPrior},
    {"pagedown", vk::kNext}, {"left", vk::kLeft}, {"up", vk::kUp}, {"right", vk::kRight},
    {"down", vk::kDown}, {"lbutton", vk::kLButton}, {"rbutton", vk::kRButton},
    {"pad_a", vk::kPadA}, {"pad_b", vk::kPadB}, {"pad_x", vk::kPadX}, {"pad_y", vk::kPadY},
    {"pad_start", vk::kPadStart}, {"pad_back", vk::kPadBack}, {"pad_lshoulder", vk::kPadLShoulder},
    {"pad_rshoulder", vk::kPadRShoulder}, {"pad_ltrigger", vk::kPadLTrigger}, {"pad_rtrigger", vk::kPadRTrigger},
    {"pad_up", vk::kPadUp}, {"pad_down", vk::kPadDown}, {"pad_left", vk::kPadLeft}, {"pad_right", vk::kPadRight},
    {"pad_lstick", vk::kPadLStick}, {"pad_rstick", vk::kPadRStick},
};

// Indexed by PadAxis value, so the order must follow that enum; PadAxisFromName returns the index
// itself.
const char* const kPadAxisNames[kPadAxisCount] = {"leftx", "lefty", "rightx", "righty", "lefttrigger",
                                                  "righttrigger"};

}  // namespace

int KeyFromName(const std::string& rawName)
{
    std::string name = ToLowerAscii(rawName);
    // Rejected before the digit test, because all_of is true for an empty range and would send an
    // empty name down the number path.
    if (name.empty())
        return -1;
    if (std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        if (name.size() == 1)
            return vk::k0 + (name[0] - '0');  // a digit names its key
        // Two digits or more are the code itself: "13" gives 13, the Enter key, while "5" above
        // gives 53. "256" is out of range and gives -1.
        int code = StrToInt(name);
        return code < vk::kCount ? code : -1;
    }
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z')
        return vk::kA + (name[0] - 'a');
    // A lone "f" was already taken as the letter. The cast is needed because isdigit is undefined
    // for negative char values, which non-ASCII bytes can have.
    if (name.size() >= 2 && name[0] == 'f' && std::isdigit(static_cast<unsigned char>(name[1]))) {
        int n = StrToInt(name.substr(1));
        // "f12" gives 112 + 12 - 1 = 123; "f25" gives -1 without a look at the table.
        return n >= 1 && n <= 24 ? vk::kF1 + n - 1 : -1;
    }
    for (const auto& entry : kKeyNames) {
        if (name == entry.name)
            return entry.key;
    }
    return -1;
}

// Aliases are listed separately, so "enter" and "return" both appear though they share a code.
std::vector<std::string> KeyNames()
{
    std::vector<std::string> names;
    for (const auto& entry : kKeyNames)
        names.emplace_back(entry.name);
    return names;
}

int PadAxisFromName(const std::string& rawName)
{
    const std::string name = ToLowerAscii(rawName);
    for (int axis = 0; axis < kPadAxisCount; ++axis)
        if (name == kPadAxisNames[axis])
            return axis;
    return -1;
}

PadAxisKeyPair PadAxisKeys(int axis)
{
    switch (axis) {
    case kPadAxisLeftX: return {vk::kPadLStickLeft, vk::kPadLStickRight};
    case kPadAxisLeftY: return {vk::kPadLStickUp, vk::kPadLStickDown};  // down is positive
    case kPadAxisRightX: return {vk::kPadRStickLeft, vk::kPadRStickRight};
    case kPadAxisRightY: return {vk::kPadRStickUp, vk::kPadRStickDown};
    // Triggers have no negative side, and their key is the one "pad_ltrigger" names.
    case kPadAxisLeftTrigger: return {-1, vk::kPadLTrigger};
    case kPadAxisRightTrigger: return {-1, vk::kPadRTrigger};
    // Both members default to -1, so an unknown axis, including the -1 of PadAxisFromName, maps to
    // no key.
    default: return {};
    }
}

}  // namespace velmora
