// The SDL2 window system under the offscreen driver: key table, windows, the message queue.
#include "APPLICATION/CWindow.h"
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "APPLICATION/SDL/SdlKeyTable.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(SdlKeyTable, ScancodesBecomeVirtualKeys)
{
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
    CWindow window(*system);
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 2560, 1440, 0, "Velmora", "t",
                               style::kCaption, show::kNormal, nullptr));
    system->SetInputWindow(window.getHandle()->GetId());
    EXPECT_EQ(system->GetClientSize().width, 2560);
    EXPECT_EQ(window.getHandle()->GetClientSize().height, 1440);
    window.getHandle()->ShowBlank();

    WindowMessage posted;
    posted.type = MessageType::kDestroy;
    posted.window = window.getHandle()->GetId();
    system->PostMessage(posted);
    WindowMessage out;
    ASSERT_TRUE(system->PeekMessage(out));
    EXPECT_EQ(out.type, MessageType::kDestroy);
    while (system->PeekMessage(out)) {
    }
    EXPECT_FALSE(system->IsKeyDown(vk::kReturn));
}

}  // namespace
}  // namespace velmora
