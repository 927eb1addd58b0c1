// Player input replayed from a script of timed events, for running scenarios without a window.
#pragma once

#include "SCRIPT/ScriptServices.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// The engine's input-file syntax, one event a line ('#' starts a comment):
//   FRAME click X Y | rclick X Y   left / right press at FRAME, release at FRAME+1
//   FRAME key KEY                  press at FRAME, release at FRAME+1
//   FRAME down KEY | up KEY        press or release
//   FRAME wheel up|down            one wheel step
//   FRAME close                    the window is closed
// KEY is a name (enter, escape, shift, ctrl, space, up, down, left, right, a..z, f1..f12)
// or a virtual-key number. `move` and `text` lines are accepted and ignored here.
// Key states follow the engine's input object: pressed, held, released in this frame.
class CScriptedInput final : public IInput {
public:
    // Returns true on failure, with the offending line in `error`.
    bool Parse(const std::string& text, std::string& error);
    // Applies the events of `frame` (frames count from 0).
    void Update(int frame);
    bool CloseAt(int frame) const;

    bool isDownEdge(int key) override;
    bool isDown(int key) override;
    bool isPush(int key) override;
    bool isUpEdge(int key) override;

    // Virtual-key number of a key name or number; -1 when unknown.
    static int KeyCode(const std::string& name);

private:
    struct Event {
        int key;     // virtual key, or 136/137 for the wheel
        bool down;
    };
    std::multimap<int, Event> m_events;
    std::vector<int> m_closes;
    bool m_physical[256] = {};
    int m_state[256] = {};  // 0 up, 1 pressed now, 2 held, 4 released now

    bool Consume(int key, bool test);
};

}  // namespace velmora::test
