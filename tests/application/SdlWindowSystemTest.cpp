// The SDL2 window system under the offscreen driver: key table, windows, the message queue.
#include "APPLICATION/CInput.h"
#include "APPLICATION/CWindow.h"
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "APPLICATION/SDL/SdlKeyTable.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A window of the headless window system that takes the input, with the messages its opening
// posted already taken off the queue; `window` stays null when either could not be made.
struct InputWindow {
    InputWindow() : system(CSdlWindowSystem::Create(true, error))
    {
        if (!system)
            return;
        window = std::make_unique<CWindow>(*system);
        if (window->Create(0, 0, 64, 48, 0, "Velmora", "t", style::kCaption, show::kNormal, nullptr)) {
            error = "the window could not be made";
            window.reset();
            return;
        }
        id = window->getHandle()->GetId();
        system->SetInputWindow(id);
        WindowMessage out;
        while (system->PeekMessage(out)) {
        }
    }
    std::string error;
    std::unique_ptr<CSdlWindowSystem> system;
    std::unique_ptr<CWindow> window;  // made after the system and gone before it
    uint32_t id = 0;
};

// Runs the SDL window system headless and checks it at three levels: the scancode table, window
// size and message order, and the key states that CInput derives from real SDL events. The event
// test pushes events into SDL's own queue, drains them with PeekMessage, and only then lets CInput
// sample the system. Draining matters on both sides: first to get rid of messages left from
// opening the window, then to take in the pushed ones before update. Window creation returns false
// on success, so it is asserted false.
TEST(SdlKeyTable, ScancodesBecomeVirtualKeys)
{
    // Several scancodes may share one key, as both enter keys give 13. Shift, control and alt keep
    // their sides, so left shift is 160 and not the general code.
    struct Case {
        SDL_Scancode scancode;
        int key;
    } cases[] = {
        {SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_Z, 'Z'}, {SDL_SCANCODE_1, '1'}, {SDL_SCANCODE_9, '9'},
        {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_ESCAPE, 27}, {SDL_SCANCODE_SPACE, 32}, {SDL_SCANCODE_LEFT, 37},
        {SDL_SCANCODE_DOWN, 40}, {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_F13, 124}, {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_LSHIFT, 160}, {SDL_SCANCODE_RCTRL, 163}, {SDL_SCANCODE_RALT, 165},
        {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_APOSTROPHE, 222}, {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromScancode(c.scancode), c.key) << "scancode " << c.scancode;
    // Numbers outside the table give 0, the same answer as for an unknown scancode, so callers
    // need no range check of their own.
    EXPECT_EQ(VirtualKeyFromScancode(-1), 0);
    EXPECT_EQ(VirtualKeyFromScancode(100000), 0);
}

TEST(SdlWindowSystem, HeadlessWindowsGetTheirSizeAndPostedMessagesComeFirst)
{
    std::string error;
    auto system = CSdlWindowSystem::Create(true, error);
    ASSERT_NE(system, nullptr) << error;
    // A headless run has no real desktop: a large game still gets its own size.
    EXPECT_GE(system->GetDesktopSize().width, 3840);
    // Built on the system and declared after it, so the window is destroyed first while the system
    // it refers to still exists.
    CWindow window(*system);
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 2560, 1440, 0, "Velmora", "t",
                               style::kCaption, show::kNormal, nullptr));
    // Names the window whose client area the system reports as an input source. The next line
    // reads the size through the system, the one after it through the window.
    system->SetInputWindow(window.getHandle()->GetId());
    EXPECT_EQ(system->GetClientSize().width, 2560);
    EXPECT_EQ(window.getHandle()->GetClientSize().height, 1440);
    window.getHandle()->ShowBlank();

    WindowMessage posted;
    posted.type = MessageType::kDestroy;
    posted.window = window.getHandle()->GetId();
    // Opening the window may already have queued SDL events, yet the posted message has to be the
    // first one returned.
    system->PostMessage(posted);
    WindowMessage out;
    ASSERT_TRUE(system->PeekMessage(out));
    EXPECT_EQ(out.type, MessageType::kDestroy);
    // Empties whatever is left, and shows that the queue does run dry, since the loop ends only
    // when PeekMessage returns false.
    while (system->PeekMessage(out)) {
    }
    EXPECT_FALSE(system->IsKeyDown(vk::kReturn));
}

// A touchpad tap or a scripted click: press and release both queued before one frame. The frame
// sees a press, the next a release; a key's auto-repeat is no new press.
TEST(SdlWindowSystem, APressReleasedWithinOneFrameStillCounts)
{
    InputWindow opened;
    ASSERT_NE(opened.window, nullptr) << opened.error;
    const std::unique_ptr<CSdlWindowSystem>& system = opened.system;
    const uint32_t id = opened.id;
    WindowMessage out;

    auto push = [id](Uint32 type, bool repeat = false) {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP) {
            event.button.windowID = id;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        } else {
            event.key.windowID = id;
            event.key.keysym.scancode = SDL_SCANCODE_RETURN;
            event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            event.key.repeat = repeat ? 1 : 0;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    };
    push(SDL_MOUSEBUTTONDOWN);
    push(SDL_MOUSEBUTTONUP);
    push(SDL_KEYDOWN);
    push(SDL_KEYUP);
    std::vector<MessageType> types;
    while (system->PeekMessage(out))
        types.push_back(out.type);
    EXPECT_EQ(types, (std::vector<MessageType>{MessageType::kButtonDown, MessageType::kButtonUp,
                                               MessageType::kKeyDown, MessageType::kKeyUp}));

    CInput input(system.get());
    input.update(1000);
    EXPECT_EQ(input.getState(vk::kLButton), CInput::kPressed);
    EXPECT_EQ(input.getState(vk::kReturn), CInput::kPressed);
    input.update(1016);
    EXPECT_EQ(input.getState(vk::kLButton), CInput::kReleased);
    EXPECT_EQ(input.getState(vk::kReturn), CInput::kReleased);
    input.update(1033);
    EXPECT_EQ(input.getState(vk::kReturn), CInput::kUp);

    push(SDL_KEYDOWN, true);
    while (system->PeekMessage(out)) {
    }
    input.update(1050);
    EXPECT_EQ(input.getState(vk::kReturn), CInput::kUp) << "a repeat is not a press";
}

// While Lua runs long the engine asks whether the player closed the game: the game window's
// close button or a quit (a session ending) says yes, other events and other windows' closes
// do not, and the asking takes nothing the frame loop would then miss.
TEST(SdlWindowSystem, ACloseWaitingIsSeenWithoutTakingIt)
{
    InputWindow opened;
    ASSERT_NE(opened.window, nullptr) << opened.error;
    const std::unique_ptr<CSdlWindowSystem>& system = opened.system;
    const uint32_t id = opened.id;
    WindowMessage out;
    auto close = [](uint32_t windowId) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = windowId;
        return event;
    };
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        bool waiting;
    };
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = id;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    const Case cases[] = {
        {"nothing", {}, false},
        {"a key", {key}, false},
        {"another window's close", {close(id + 100)}, false},
        {"the game window's close behind a key", {key, close(id)}, true},
        {"a quit", {quit}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (SDL_Event event : c.events)
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        EXPECT_EQ(system->IsCloseWaiting(), c.waiting);
        bool closed = false;
        while (system->PeekMessage(out))
            closed = closed || (out.type == MessageType::kClose && out.window == id);
        EXPECT_EQ(closed, c.waiting);
    }
}

// A key pressed with Alt is a system key (Alt+Enter, Alt+F4) once; its repeats while held are
// plain presses, so holding Alt+Enter toggles full screen once.
TEST(SdlWindowSystem, AltCombinationsAreSystemKeysOnceWhileHeld)
{
    InputWindow opened;
    ASSERT_NE(opened.window, nullptr) << opened.error;
    const std::unique_ptr<CSdlWindowSystem>& system = opened.system;
    const uint32_t id = opened.id;
    WindowMessage out;
    struct Case {
        Uint16 mod;
        bool repeat;
        MessageType type;
    } cases[] = {
        {KMOD_LALT, false, MessageType::kSysKeyDown},
        {KMOD_RALT, false, MessageType::kSysKeyDown},
        {KMOD_LALT, true, MessageType::kKeyDown},
        {KMOD_NONE, false, MessageType::kKeyDown},
    };
    for (const Case& c : cases) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = id;
        event.key.keysym.scancode = SDL_SCANCODE_RETURN;
        event.key.keysym.mod = c.mod;
        event.key.state = SDL_PRESSED;
        event.key.repeat = c.repeat ? 1 : 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        ASSERT_TRUE(system->PeekMessage(out));
        EXPECT_EQ(out.type, c.type) << c.mod << " " << c.repeat;
        EXPECT_EQ(out.first, vk::kReturn);
        while (system->PeekMessage(out)) {
        }
    }
}

// A virtual game controller: plugging it in and pressing its buttons and sticks presses the
// pad's keys, a rumble reaches it, and pulling it out lets go of what it held.
int g_rumbles = 0;
uint16_t g_rumbleStrength = 0;

TEST(SdlWindowSystem, AVirtualControllerPressesPadKeysRumblesAndLetsGoWhenUnplugged)
{
    std::string error;
    auto system = CSdlWindowSystem::Create(true, error);
    ASSERT_NE(system, nullptr) << error;
    auto window = system->CreateNativeWindow(NativeWindowParams{});
    ASSERT_NE(window, nullptr);
    system->SetInputWindow(window->GetId());
    auto pump = [&] {
        WindowMessage message;
        while (system->PeekMessage(message)) {
        }
    };
    pump();
    EXPECT_EQ(system->Rumble(100), 0) << "no controller yet";

    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.Rumble = [](void*, Uint16 low, Uint16) {
        ++g_rumbles;
        g_rumbleStrength = low;
        return 0;
    };
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    pump();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);  // to drive it; the pads have their own handle
    ASSERT_NE(joystick, nullptr);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 30000);
    SDL_JoystickUpdate();
    pump();
    system->SetInputWindow(window->GetId());
    EXPECT_TRUE(system->TakePressed(vk::kPadA));
    EXPECT_TRUE(system->IsKeyDown(vk::kPadA));
    EXPECT_TRUE(system->IsKeyDown(vk::kPadLStickDown));
    EXPECT_FALSE(system->IsKeyDown(vk::kPadLStickUp));
    EXPECT_FALSE(system->IsKeyDown(vk::kReturn)) << "a pad button is no keyboard key";

    EXPECT_EQ(system->Rumble(250), 1);
    EXPECT_EQ(g_rumbles, 1);
    EXPECT_EQ(g_rumbleStrength, 0xFFFF);

    SDL_JoystickClose(joystick);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    pump();
    EXPECT_FALSE(system->IsKeyDown(vk::kPadA));
    EXPECT_FALSE(system->IsKeyDown(vk::kPadLStickDown));
    EXPECT_EQ(system->Rumble(100), 0);
    EXPECT_EQ(system->AddControllerMappings("/nonexistent/gamecontrollerdb.txt"), 0);
}

}  // namespace
}  // namespace velmora
