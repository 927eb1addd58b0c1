// Game controllers on SDL2: hot-plugged pads, their buttons and axes as keys, and rumble.
#include "APPLICATION/SDL/SdlGamepads.h"

#include <SDL.h>

#include <sys/stat.h>

namespace velmora {

namespace {

// Turns SDL controller events into virtual keys that all pads share. Handle opens and closes pads
// and passes buttons and axes to Press, which notes what each pad holds and counts in m_held how
// many pads hold a key. HeldKeys reads those counts, while TakePressed uses up separate press
// flags, so a tap that ends before anyone looks is still seen. Inputs without a key become -1 and
// are dropped.
int KeyOfButton(uint8_t button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: return vk::kPadA;
    case SDL_CONTROLLER_BUTTON_B: return vk::kPadB;
    case SDL_CONTROLLER_BUTTON_X: return vk::kPadX;
    case SDL_CONTROLLER_BUTTON_Y: return vk::kPadY;
    case SDL_CONTROLLER_BUTTON_BACK: return vk::kPadBack;
    case SDL_CONTROLLER_BUTTON_START: return vk::kPadStart;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return vk::kPadLStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return vk::kPadRStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return vk::kPadLShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return vk::kPadRShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return vk::kPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return vk::kPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return vk::kPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return vk::kPadRight;
    default: return -1;
    }
}

// SDL's axes in the engine's order.
int AxisOf(uint8_t axis)
{
    switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX: return kPadAxisLeftX;
    case SDL_CONTROLLER_AXIS_LEFTY: return kPadAxisLeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX: return kPadAxisRightX;
    case SDL_CONTROLLER_AXIS_RIGHTY: return kPadAxisRightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return kPadAxisLeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return kPadAxisRightTrigger;
    default: return -1;
    }
}

}  // namespace

CSdlGamepads::CSdlGamepads()
{
    // The engine's input already ignores every key while its window is not focused; SDL
    // dropping a pad's events then would lose the release of a button held while focus left.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // Remembered so that the destructor quits the subsystem only if this start succeeded.
    m_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

CSdlGamepads::~CSdlGamepads()
{
    // Pads are closed while the subsystem still runs, since their handles belong to it.
    for (const auto& entry : m_controllers)
        SDL_GameControllerClose(entry.second.controller);
    if (m_started)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

int CSdlGamepads::AddMappings(const std::string& path)
{
    struct stat info{};
    if (!m_started || stat(path.c_str(), &info) != 0)
        return 0;
    return SDL_GameControllerAddMappingsFromFile(path.c_str());
}

// Only changes count. When two pads hold one key, m_held goes 0, 1, 2 and the press flag is set at
// the first step alone; the first release leaves 1, so the key stays held until the second.
void CSdlGamepads::Press(Pad& pad, int key, bool down)
{
    // The test for -1 must come before the array access. Axis events repeat the same state many
    // times, and those repeats end here.
    if (key < 0 || pad.keys[key] == down)
        return;
    pad.keys[key] = down;
    if (down) {
        if (m_held[key]++ == 0)
            m_pressed[key] = true;
    } else if (m_held[key] > 0) {
        --m_held[key];
    }
}

bool CSdlGamepads::Handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // The device index of an added event; opening it gives the instance id later events use.
        if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            Pad pad;
            pad.controller = controller;
            // SDL counts opens of the same device, so closing the duplicate leaves the stored
            // controller open.
            if (!m_controllers.emplace(id, pad).second)
                SDL_GameControllerClose(controller);  // already open: a pad present at start is announced twice
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        // Here `which` is already the instance id, the map's key, not a device index.
        auto found = m_controllers.find(event.cdevice.which);
        if (found != m_controllers.end()) {
            // Releasing through Press lowers the shared counts; erasing the pad alone would leave
            // its keys held for good.
            for (int key = 0; key < vk::kCount; ++key)
                Press(found->second, key, false);
            SDL_GameControllerClose(found->second.controller);
            m_controllers.erase(found);
        }
        return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED: return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        auto found = m_controllers.find(event.cbutton.which);
        if (found != m_controllers.end())
            Press(found->second, KeyOfButton(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        // Past half its travel an axis holds its direction's key.
        auto found = m_controllers.find(event.caxis.which);
        const int axis = AxisOf(event.caxis.axis);
        if (found == m_controllers.end() || axis < 0)
            return true;
        const PadAxisKeyPair keys = PadAxisKeys(axis);
        const int value = event.caxis.value;
        // Both directions are updated on each event, so a stick thrown from -32768 to 32767 in one
        // step releases the negative key and presses the positive one.
        Press(found->second, keys.negative, value < -kPadAxisThreshold);
        Press(found->second, keys.positive, value > kPadAxisThreshold);
        return true;
    }
    default:
        return false;
    }
}

int CSdlGamepads::Rumble(uint32_t ms)
{
    int rumbled = 0;
    // A new rumble replaces the one still running on a pad, and a pad that fails does not stop the
    // rest.
    for (const auto& entry : m_controllers)
        if (SDL_GameControllerRumble(entry.second.controller, 0xFFFF, 0xFFFF, ms) == 0)
            ++rumbled;
    return rumbled;
}

// Only sets entries and clears none, so keys already marked by the caller survive.
void CSdlGamepads::HeldKeys(std::array<bool, vk::kCount>& keys) const
{
    for (int key = 0; key < vk::kCount; ++key)
        if (m_held[key] > 0)
            keys[key] = true;
}

// Taking clears the flag, so two quick presses before a take are reported as one.
bool CSdlGamepads::TakePressed(int key)
{
    if (key < 0 || key >= vk::kCount || !m_pressed[key])
        return false;
    m_pressed[key] = false;
    return true;
}

}  // namespace velmora
