// Engine key codes: scripts, Lua and key bindings name keys by these virtual-key numbers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The numbers are the classic desktop virtual-key codes, so existing scenarios keep working.
namespace vk {
constexpr int kLButton = 1;  // always the primary button
constexpr int kRButton = 2;
constexpr int kMButton = 4;
constexpr int kXButton1 = 5;
constexpr int kXButton2 = 6;
constexpr int kBack = 8;
constexpr int kTab = 9;
constexpr int kReturn = 13;
constexpr int kShift = 16;
constexpr int kControl = 17;
constexpr int kMenu = 18;  // Alt
constexpr int kPause = 19;
constexpr int kCapital = 20;
constexpr int kEscape = 27;
constexpr int kSpace = 32;
constexpr int kPrior = 33;  // Page Up
constexpr int kNext = 34;   // Page Down
constexpr int kEnd = 35;
constexpr int kHome = 36;
constexpr int kLeft = 37;
constexpr int kUp = 38;
constexpr int kRight = 39;
constexpr int kDown = 40;
constexpr int kSnapshot = 44;
constexpr int kInsert = 45;
constexpr int kDelete = 46;
constexpr int k0 = 48;  // '0'..'9' are 48..57
constexpr int kA = 65;  // 'A'..'Z' are 65..90
constexpr int kLWin = 91;
constexpr int kRWin = 92;
constexpr int kApps = 93;
constexpr int kNumpad0 = 96;  // 96..105
constexpr int kMultiply = 106;
constexpr int kAdd = 107;
constexpr int kSubtract = 109;
constexpr int kDecimal = 110;
constexpr int kDivide = 111;
constexpr int kF1 = 112;  // F1..F24 are 112..135
constexpr int kWheelUp = 136;    // pseudo-keys: a wheel step is a one-shot press
constexpr int kWheelDown = 137;
constexpr int kNumLock = 144;
constexpr int kScroll = 145;
constexpr int kLShift = 160;
constexpr int kRShift = 161;
constexpr int kLControl = 162;
constexpr int kRControl = 163;
constexpr int kLMenu = 164;
constexpr int kRMenu = 165;
constexpr int kOem1 = 186;       // ;:
constexpr int kOemPlus = 187;    // =+
constexpr int kOemComma = 188;
constexpr int kOemMinus = 189;
constexpr int kOemPeriod = 190;
constexpr int kOem2 = 191;       // /?
constexpr int kOem3 = 192;       // `~
constexpr int kOem4 = 219;       // [{
constexpr int kOem5 = 220;       // backslash
constexpr int kOem6 = 221;       // ]}
constexpr int kOem7 = 222;       // '"
// Gamepad buttons are keys too, at the desktop's gamepad codes, so bindings and the player's
// key table treat them like any other key. The sticks and triggers press their pseudo-keys
// past half their travel (PadAxisKeys).
constexpr int kPadA = 195;
constexpr int kPadB = 196;
constexpr int kPadX = 197;
constexpr int kPadY = 198;
constexpr int kPadRShoulder = 199;
constexpr int kPadLShoulder = 200;
constexpr int kPadLTrigger = 201;
constexpr int kPadRTrigger = 202;
constexpr int kPadUp = 203;  // the D-pad
constexpr int kPadDown = 204;
constexpr int kPadLeft = 205;
constexpr int kPadRight = 206;
constexpr int kPadStart = 207;
constexpr int kPadBack = 208;
constexpr int kPadLStick = 209;  // the sticks pressed in
constexpr int kPadRStick = 210;
constexpr int kPadLStickUp = 211;
constexpr int kPadLStickDown = 212;
constexpr int kPadLStickRight = 213;
constexpr int kPadLStickLeft = 214;
constexpr int kPadRStickUp = 215;
constexpr int kPadRStickDown = 216;
constexpr int kPadRStickRight = 217;
constexpr int kPadRStickLeft = 218;
constexpr int kCount = 256;
}  // namespace vk

// A game controller's button, D-pad or stick direction (never typing).
inline bool IsPadKey(int key) { return key >= vk::kPadA && key <= vk::kPadRStickLeft; }

// A key by name: one of KeyNames, "a".."z", "0".."9", "f1".."f24" (any letter case), or a
// virtual-key number of two digits or more. -1 when unknown.
int KeyFromName(const std::string& name);
// The keys with a name of their own ("enter", "backspace", "lbutton", "pad_a" ...), in table order.
std::vector<std::string> KeyNames();

// The gamepad axes, in the game controller's order; values run from -32768 to 32767.
enum PadAxis : int { kPadAxisLeftX, kPadAxisLeftY, kPadAxisRightX, kPadAxisRightY, kPadAxisLeftTrigger,
                     kPadAxisRightTrigger, kPadAxisCount };
// The axis by its scripted-input name (leftx, lefty, rightx, righty, lefttrigger, righttrigger); -1 when unknown.
int PadAxisFromName(const std::string& name);
// The pseudo-keys an axis at `value` holds down: `negative` below minus half the travel,
// `positive` above half of it (a trigger has only `positive`; -1 for none).
struct PadAxisKeyPair {
    int negative = -1;
    int positive = -1;
};
PadAxisKeyPair PadAxisKeys(int axis);
constexpr int kPadAxisThreshold = 16384;

}  // namespace velmora
