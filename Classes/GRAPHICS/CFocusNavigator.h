// Keyboard and pad focus: which button, link or widget the player's keys point at.
#pragma once

#include "GRAPHICS/LayerPointer.h"
#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/ScriptServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velmora {

class CVariables;

// Owned by the scene, which runs it around each update pass. The focus starts hidden, on
// nothing. The focus-next key (Tab; with Shift, back) or a D-pad or stick direction shows it on
// the first item in reading order; an arrow key shows it only while the key has no meaning of
// its own at the moment (see SetKeyInUse). While shown, the direction keys move it to the
// nearest item (FocusSearch), repeating after 400 ms every 80 ms while held; Left and Right
// step a focused slider instead; the activate keys click the focused item. The pass then sees
// the pointer on the focused item, so its roll-over and roll-out handlers run as the focus
// comes and goes, and activation is exactly the item's click. A mouse move, a mouse button or
// the focused item going away hides the focus again. The keys the focus acts on are used up, so waits and play modes do
// not see them too; while it is hidden every key keeps its meaning.
class CFocusNavigator final {
public:
    static constexpr uint32_t kRepeatDelay = 400;     // ms a held direction waits before repeating
    static constexpr uint32_t kRepeatInterval = 80;   // ms between repeats then

    // Where the player's own key bindings are read; null keeps the defaults.
    void SetVariables(const CVariables* variables) { m_variables = variables; }
    // Whether a key means something else right now (Up opening the backlog, Down going on in a
    // click wait): such an arrow key leaves a hidden focus hidden.
    void SetKeyInUse(std::function<bool(int key)> inUse) { m_keyInUse = std::move(inUse); }
    // Whether the game bound a key of its own (setonpush): its handler goes first, and the
    // focus never takes that key.
    void SetKeyBound(std::function<bool(int key)> bound) { m_keyBound = std::move(bound); }
    // Told the text of each item the focus comes to (self-voicing reads it), and a slider's new
    // value after each step; items without one are not told.
    void SetFocusMoved(std::function<void(const std::string& text)> moved) { m_focusMoved = std::move(moved); }

    // Before the update pass: the keys of this frame; `pointer` holds the mouse and gets the
    // focus's fields.
    void Begin(IInput& input, uint32_t now, LayerPointer& pointer);
    // After the pass: what it offered is what the next frame's keys move between.
    void End();

    bool IsShown() const { return m_shown; }
    // The focused item's rectangle in the pass's coordinates, and whether it shows the focus
    // itself; null when nothing is focused or the focus is hidden.
    const LayerPointer::Focusable* Focused() const;
    // Hides the focus (the scene was reset).
    void Hide();

private:
    enum Move { kNone, kNext, kPrevious, kUp, kDown, kLeft, kRight };
    // The direction pressed in this frame or repeating; sets `key` to the key that did it.
    Move DirectionMove(IInput& input, uint32_t now, int& key);
    // The first key of `action` pressed in this frame, -1 for none; Held: one is down. Keys the
    // game bound are left out.
    int Pressed(IInput& input, PlayerAction action) const;
    bool Held(IInput& input, PlayerAction action) const;
    int IndexOfFocused() const;
    void FocusFirst();
    void Apply(Move move, LayerPointer& pointer);

    const CVariables* m_variables = nullptr;
    std::function<bool(int)> m_keyInUse;
    std::function<bool(int)> m_keyBound;
    std::function<void(const std::string&)> m_focusMoved;
    uint64_t m_told = 0;     // the item m_focusMoved was last told of while shown
    bool m_stepped = false;  // this frame's pass steps the focused slider
    bool m_shown = false;
    uint64_t m_focused = 0;  // the item's FocusId value: an object made later never has it
    std::vector<LayerPointer::Focusable> m_items;       // the last pass's
    std::vector<LayerPointer::Focusable> m_collecting;  // this pass's
    bool m_mouseKnown = false;
    int32_t m_mouseX = 0, m_mouseY = 0;
    // Per direction: held since the last press, and when it next repeats.
    std::array<bool, 4> m_held{};
    std::array<uint32_t, 4> m_nextRepeat{};
};

}  // namespace velmora
