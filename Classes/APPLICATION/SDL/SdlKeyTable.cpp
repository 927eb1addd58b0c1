// The one table from SDL scancodes to the engine's virtual-key codes.
#include "APPLICATION/SDL/SdlKeyTable.h"

#include "SCRIPT/VirtualKeys.h"

#include <SDL2/SDL_scancode.h>

#include <array>

namespace velmora {

namespace {

// Translates SDL scancodes to virtual keys through an array indexed by scancode. BuildTable fills
// it once, first the runs of neighbouring keys by loops, then the single keys from a list of
// pairs. VirtualKeyFromScancode checks the range and reads the finished array, which nothing
// changes afterwards.
std::array<unsigned char, SDL_NUM_SCANCODES> BuildTable()
{
    // The braces zero the array, so a scancode that no step below fills reads as 0, the value for
    // no key.
    std::array<unsigned char, SDL_NUM_SCANCODES> t{};
    // The loops need both sides to number their keys without gaps: i = 0 is A and i = 25 is Z.
    for (int i = 0; i < 26; ++i)
        t[SDL_SCANCODE_A + i] = static_cast<unsigned char>(vk::kA + i);
    // SDL numbers the digit row 1..9 then 0.
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_1 + i] = static_cast<unsigned char>(vk::k0 + 1 + i);
    t[SDL_SCANCODE_0] = vk::k0;
    for (int i = 0; i < 12; ++i)
        t[SDL_SCANCODE_F1 + i] = static_cast<unsigned char>(vk::kF1 + i);
    // SDL keeps F13 to F24 in a run apart from F1 to F12, hence a second loop; i = 0 gives kF1 +
    // 12, the code for F13.
    for (int i = 0; i < 12; ++i)
        t[SDL_SCANCODE_F13 + i] = static_cast<unsigned char>(vk::kF1 + 12 + i);
    // The keypad follows the digit row's order, 1 to 9 and then 0, so i = 8 gives kNumpad0 + 9 and
    // the zero is set by itself.
    for (int i = 0; i < 9; ++i)
        t[SDL_SCANCODE_KP_1 + i] = static_cast<unsigned char>(vk::kNumpad0 + 1 + i);
    t[SDL_SCANCODE_KP_0] = vk::kNumpad0;
    const struct {
        SDL_Scancode scancode;
        int key;
    } kPairs[] = {
        {SDL_SCANCODE_RETURN, vk::kReturn}, {SDL_SCANCODE_KP_ENTER, vk::kReturn},
        {SDL_SCANCODE_ESCAPE, vk::kEscape}, {SDL_SCANCODE_BACKSPACE, vk::kBack},
        {SDL_SCANCODE_TAB, vk::kTab}, {SDL_SCANCODE_SPACE, vk::kSpace},
        {SDL_SCANCODE_PAUSE, vk::kPause}, {SDL_SCANCODE_CAPSLOCK, vk::kCapital},
        {SDL_SCANCODE_PAGEUP, vk::kPrior}, {SDL_SCANCODE_PAGEDOWN, vk::kNext},
        {SDL_SCANCODE_END, vk::kEnd}, {SDL_SCANCODE_HOME, vk::kHome},
        {SDL_SCANCODE_LEFT, vk::kLeft}, {SDL_SCANCODE_UP, vk::kUp},
        {SDL_SCANCODE_RIGHT, vk::kRight}, {SDL_SCANCODE_DOWN, vk::kDown},
        {SDL_SCANCODE_PRINTSCREEN, vk::kSnapshot}, {SDL_SCANCODE_INSERT, vk::kInsert},
        {SDL_SCANCODE_DELETE, vk::kDelete}, {SDL_SCANCODE_LGUI, vk::kLWin},
        {SDL_SCANCODE_RGUI, vk::kRWin}, {SDL_SCANCODE_APPLICATION, vk::kApps},
        {SDL_SCANCODE_KP_MULTIPLY, vk::kMultiply}, {SDL_SCANCODE_KP_PLUS, vk::kAdd},
        {SDL_SCANCODE_KP_MINUS, vk::kSubtract}, {SDL_SCANCODE_KP_PERIOD, vk::kDecimal},
        {SDL_SCANCODE_KP_DIVIDE, vk::kDivide}, {SDL_SCANCODE_NUMLOCKCLEAR, vk::kNumLock},
        {SDL_SCANCODE_SCROLLLOCK, vk::kScroll},
        {SDL_SCANCODE_LSHIFT, vk::kLShift}, {SDL_SCANCODE_RSHIFT, vk::kRShift},
        {SDL_SCANCODE_LCTRL, vk::kLControl}, {SDL_SCANCODE_RCTRL, vk::kRControl},
        {SDL_SCANCODE_LALT, vk::kLMenu}, {SDL_SCANCODE_RALT, vk::kRMenu},
        {SDL_SCANCODE_SEMICOLON, vk::kOem1}, {SDL_SCANCODE_EQUALS, vk::kOemPlus},
        {SDL_SCANCODE_COMMA, vk::kOemComma}, {SDL_SCANCODE_MINUS, vk::kOemMinus},
        {SDL_SCANCODE_PERIOD, vk::kOemPeriod}, {SDL_SCANCODE_SLASH, vk::kOem2},
        {SDL_SCANCODE_GRAVE, vk::kOem3}, {SDL_SCANCODE_LEFTBRACKET, vk::kOem4},
        {SDL_SCANCODE_BACKSLASH, vk::kOem5}, {SDL_SCANCODE_RIGHTBRACKET, vk::kOem6},
        {SDL_SCANCODE_APOSTROPHE, vk::kOem7},
    };
    // Each code must fit in an unsigned char, as the cast would cut a larger one. If a scancode
    // were listed twice, the later pair would win.
    for (const auto& pair : kPairs)
        t[pair.scancode] = static_cast<unsigned char>(pair.key);
    return t;
}

}  // namespace

int VirtualKeyFromScancode(int scancode)
{
    // Built on the first call and kept; C++ makes this initialisation safe between threads.
    static const std::array<unsigned char, SDL_NUM_SCANCODES> kTable = BuildTable();
    // The array's index operator checks nothing, so the range test comes first: -1 and
    // SDL_NUM_SCANCODES both give 0.
    return scancode >= 0 && scancode < SDL_NUM_SCANCODES ? kTable[scancode] : 0;
}

}  // namespace velmora
