// What the engine needs from the desktop's window system; one back end is chosen at build time.
#pragma once

#include "GRAPHICS/RenderWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class ISurface;

// Window styles. The bit values are the classic desktop ones; the window system honours
// what it can (a frame or none, a sizing border or none, a maximise box or none).
namespace style {
constexpr uint32_t kPopup = 0x80000000u;
constexpr uint32_t kClipChildren = 0x02000000u;
constexpr uint32_t kCaption = 0x00C00000u;
constexpr uint32_t kSysMenu = 0x00080000u;
constexpr uint32_t kSizingBorder = 0x00040000u;
constexpr uint32_t kMinimizeBox = 0x00020000u;
constexpr uint32_t kMaximizeBox = 0x00010000u;
constexpr uint32_t kOverlappedWindow = kCaption | kSysMenu | kSizingBorder | kMinimizeBox | kMaximizeBox;
}  // namespace style

// Show commands: how a window first appears.
namespace show {
constexpr int kHide = 0;
constexpr int kNormal = 1;
constexpr int kMinimized = 2;
constexpr int kMaximized = 3;
constexpr int kNoActivate = 4;
}  // namespace show

struct WindowSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct WindowRect {  // outer rectangle; right and bottom are exclusive
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

enum class MessageType {
    kNone,
    kDestroy,      // posted: the window is going away
    kQuit,         // posted: the message pump ends
    kClose,        // the player asked to close the window (close button, Alt+F4)
    kSize,         // first: 0 restored/resized, 1 minimised, 2 maximised; second: client w | h << 16
    kSizing,       // first: edge being dragged (sizing::...); rect: proposed outer rectangle
    kKeyDown,      // first: virtual key
    kKeyUp,
    kSysKeyDown,   // a key pressed together with Alt; first: virtual key
    kMouseMove,    // first, second: client position
    kButtonDown,   // first: virtual key of the button
    kButtonUp,
    kWheel,        // first: wheel distance, +120 a step away from the player, -120 toward
    kText,         // text: committed UTF-8 text
    kComposition,  // text: the input method's composition so far (UTF-8), empty when dropped
    kFocus,        // first: 1 gained, 0 lost
    kExpose,       // the window's contents were lost and want drawing again
};

// Edges of a sizing drag, in the classic numbering.
namespace sizing {
constexpr int kLeft = 1, kRight = 2, kTop = 3, kTopLeft = 4, kTopRight = 5, kBottom = 6,
              kBottomLeft = 7, kBottomRight = 8;
}

struct WindowMessage {
    uint32_t window = 0;  // native window id; 0 with kQuit
    MessageType type = MessageType::kNone;
    int32_t first = 0;
    int32_t second = 0;
    WindowRect rect;
    std::string text;
};

// Where the current up/down state of the keys and the pointer come from: the window
// system, or scripted input in automated runs.
class IInputSource {
public:
    virtual ~IInputSource() = default;
    // The physical state of a virtual key; buttons numbered as the system numbers them.
    virtual bool IsKeyDown(int key) const = 0;
    // Whether a press of the key arrived since the last call, even one released again since:
    // a tap shorter than a frame still counts. Each call forgets the press it reports.
    virtual bool TakePressed(int key) { return false; }
    // The pointer relative to the game window's client area.
    virtual void GetPointer(int32_t& clientX, int32_t& clientY) const = 0;
    virtual WindowSize GetClientSize() const = 0;
    // The game window (or its owner) has the keyboard focus. The mouse buttons need none: they
    // are reported while the pointer is over the window.
    virtual bool HasFocus() const = 0;
    // The primary and secondary mouse buttons are exchanged by the system.
    virtual bool ButtonsSwapped() const { return false; }
};

// One native top-level window.
class INativeWindow {
public:
    virtual ~INativeWindow() = default;
    virtual uint32_t GetId() const = 0;
    virtual void SetTitle(const std::string& utf8) = 0;
    // Position of the client area's top-left corner, and the client size.
    virtual void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void SetStyle(uint32_t windowStyle) = 0;
    virtual void SetTopMost(bool topMost) = 0;
    // Full screen at the desktop's own resolution, as the window manager gives it (no mode
    // change); leaving returns to the window as it was. The client size that results comes
    // back as a size message.
    virtual void SetFullScreen(bool fullScreen) = 0;
    virtual void Show(int showCommand) = 0;
    virtual void Hide() = 0;
    virtual WindowSize GetClientSize() const = 0;
    // The client area in the drawable's pixels: larger than GetClientSize on a high-density
    // screen where the window system counts in points.
    virtual WindowSize GetPixelSize() const { return GetClientSize(); }
    // Where the client area's top-left corner is on the desktop now, as SetBounds takes it;
    // leaves x and y alone where the system cannot tell.
    virtual void GetPosition(int32_t& x, int32_t& y) const {}
    // Fills the window black; stands in for drawing until a renderer draws the window.
    virtual void ShowBlank() = 0;
    // Copies a 32-bit surface (ARGB32 or XRGB32) to the client area's top-left corner and
    // shows it; for windows no renderer draws. The surface may be smaller or larger than the
    // client area: what lies outside either is left alone.
    virtual void ShowPixels(ISurface& pixels) = 0;

    // What a renderer back end needs of this window.
    RenderWindow DescribeForRenderer() const
    {
        const WindowSize size = GetClientSize();
        const WindowSize pixels = GetPixelSize();
        return RenderWindow{GetId(), size.width, size.height, pixels.width, pixels.height};
    }
};

struct NativeWindowParams {
    int32_t x = 0, y = 0, width = 0, height = 0;  // client area
    uint32_t windowStyle = 0;
    std::string title;
    int showCommand = show::kNormal;
    // The hardware renderer may draw it; a window only software draws starts no GL driver.
    bool openGl = true;
};

class IWindowSystem {
public:
    virtual ~IWindowSystem() = default;
    virtual WindowSize GetDesktopSize() const = 0;
    // Outer size minus client size for a window of this style.
    virtual WindowSize GetFrameSize(uint32_t windowStyle) const = 0;
    virtual std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& params) = 0;
    // Takes the next waiting message, posted ones first. False when none is waiting.
    virtual bool PeekMessage(WindowMessage& out) = 0;
    virtual void PostMessage(const WindowMessage& message) = 0;
    // Whether the player asked to close the game (the window's close button, the session
    // ending) in a message not yet taken. Asked while Lua runs long, between frames' pumps;
    // the message stays for PeekMessage.
    virtual bool IsCloseWaiting() { return false; }
    // Text input: committed text and compositions arrive as messages while it is on; the
    // input method places its windows near `area` (client pixels of the game window).
    virtual void StartTextInput(const WindowRect& area) {}
    virtual void StopTextInput() {}
    // The desktop clipboard's text in UTF-8; empty when it holds none.
    virtual std::string GetClipboardText() const { return std::string(); }
    // Puts `utf8` on the desktop clipboard.
    virtual void SetClipboardText(const std::string& utf8) {}
    // Game controllers: more mappings from a file in SDL's controller database format (a
    // missing file adds none; the number added, -1 for an unreadable file), and a rumble of
    // every connected controller for `ms` (the number that rumbled).
    virtual int AddControllerMappings(const std::string& path) { return 0; }
    virtual int Rumble(uint32_t ms) { return 0; }
};

}  // namespace velmora
