// What a text entry needs of the player's typing: text, composition, editing keys, clipboard.
#pragma once

#include "GRAPHICS/Geometry.h"

#include <string>
#include <vector>

namespace velmora {

// The platform side of typing. While text input is on, the player's keys reach only the
// entry (key bindings, the skip keys and the full-screen key do nothing), and the input method
// composes text near the given rectangle.
class ITextInput {
public:
    // One piece of typing in the order it came: committed text, or the whole composition so
    // far (empty when the input method dropped it).
    struct Event {
        bool composition = false;
        std::string utf8;
    };

    virtual ~ITextInput() = default;
    // Turns text input on; `area` is where the text is typed, in game pixels.
    virtual void Begin(const CRect& area) = 0;
    virtual void End() = 0;
    // The typing since the last call.
    virtual std::vector<Event> TakeEvents() = 0;
    // Key tests that see through the entry's hold on the keyboard (engine key codes): pressed
    // in this frame or repeating; pressed in this frame; held.
    virtual bool IsKeyPush(int key) = 0;
    virtual bool IsKeyDownEdge(int key) = 0;
    virtual bool IsKeyDown(int key) = 0;
    // The press of `key` in this frame is used up: no later test of this frame sees it.
    virtual void ConsumeKey(int key) = 0;
    // The desktop clipboard's text (UTF-8), empty when it holds none.
    virtual std::string GetClipboardText() = 0;
};

}  // namespace velmora
