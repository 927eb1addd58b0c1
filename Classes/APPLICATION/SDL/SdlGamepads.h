// Game controllers on SDL2: hot-plugged pads, their buttons and axes as keys, and rumble.
#pragma once

#include "SCRIPT/VirtualKeys.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>

union SDL_Event;
struct _SDL_GameController;

namespace velmora {

// Owned by the window system, which hands it the controller events of its pump. Every
// connected controller presses the same keys (a second pad is a second hand on the same
// buttons). Starting SDL's game-controller subsystem may fail (no joystick support): the pads
// are then simply never seen.
class CSdlGamepads final {
public:
    CSdlGamepads();
    ~CSdlGamepads();
    CSdlGamepads(const CSdlGamepads&) = delete;
    CSdlGamepads& operator=(const CSdlGamepads&) = delete;

    // A controller event: true when it was one (a device came or went, a button, an axis).
    bool Handle(const SDL_Event& event);
    // Mappings in SDL's controller database format; a missing file is no error. Returns the
    // number of mappings added, -1 when the file is there but unreadable.
    int AddMappings(const std::string& path);
    // Every connected controller rumbles at full strength for `ms`; the number that could.
    int Rumble(uint32_t ms);
    size_t Count() const { return m_controllers.size(); }

    // The keys the pads hold, or'ed into `keys`; a press not yet taken.
    void HeldKeys(std::array<bool, vk::kCount>& keys) const;
    bool TakePressed(int key);

private:
    // One pad: what it holds, so that what it held lets go when it is unplugged.
    struct Pad {
        _SDL_GameController* controller = nullptr;
        std::array<bool, vk::kCount> keys{};
    };
    void Press(Pad& pad, int key, bool down);

    bool m_started = false;
    std::map<int32_t, Pad> m_controllers;  // by joystick instance id
    std::array<uint8_t, vk::kCount> m_held{};  // how many pads hold the key
    std::array<bool, vk::kCount> m_pressed{};
};

}  // namespace velmora
