// The window system on SDL2: windows, the event pump and the player's keys and mouse.
#pragma once

#include "APPLICATION/SDL/SdlGamepads.h"
#include "APPLICATION/WindowSystem.h"
#include "SCRIPT/VirtualKeys.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace velmora {

class CSdlWindowSystem final : public IWindowSystem, public IInputSource {
public:
    // Starts SDL's video system; null when it cannot start, with the reason in `error`.
    // Headless runs use the offscreen video driver and silent audio unless the environment
    // already chose drivers.
    static std::unique_ptr<CSdlWindowSystem> Create(bool headless, std::string& error);
    ~CSdlWindowSystem() override;

    // The usable area of the first display (without the desktop's panels).
    WindowSize GetDesktopSize() const override;
    // A headless run's desktop, in place of one where every window fits (tests of small desktops).
    void SetHeadlessDesktop(WindowSize size) { m_headlessDesktop = size; }
    WindowSize GetFrameSize(uint32_t windowStyle) const override;
    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params) override;
    bool PeekMessage(WindowMessage& out) override;
    void PostMessage(const WindowMessage& message) override;
    bool IsCloseWaiting() override;
    void StartTextInput(const WindowRect& area) override;
    void StopTextInput() override;
    std::string GetClipboardText() const override;
    void SetClipboardText(const std::string& utf8) override;
    int AddControllerMappings(const std::string& path) override;
    int Rumble(uint32_t ms) override;

    // The window whose keys and pointer the input source reports (the game window).
    void SetInputWindow(uint32_t id) { m_inputWindow = id; }

    bool IsKeyDown(int key) const override;
    bool TakePressed(int key) override;
    void GetPointer(int32_t& clientX, int32_t& clientY) const override;
    WindowSize GetClientSize() const override;
    bool HasFocus() const override;

private:
    explicit CSdlWindowSystem(bool headless) : m_headless(headless) {}
    bool Translate(const void* event, WindowMessage& out);
    void RefreshKeys() const;

    bool m_headless;
    WindowSize m_headlessDesktop;
    std::deque<WindowMessage> m_posted;
    uint32_t m_inputWindow = 0;
    WindowSize m_lastFrame;                   // borders the window manager gave the last window
    std::map<uint32_t, WindowSize> m_sizes;   // last known client size per window
    mutable std::array<bool, vk::kCount> m_keys{};
    std::array<bool, vk::kCount> m_pressed{};  // presses of the input window not yet taken
    mutable bool m_keysStale = true;
    mutable int32_t m_pointerX = 0, m_pointerY = 0;
    std::unique_ptr<CSdlGamepads> m_pads;  // their buttons are keys of the input window
};

}  // namespace velmora
