// The window system on SDL2: windows, the event pump and the player's keys and mouse.
#include "APPLICATION/SDL/CSdlWindowSystem.h"

#include "APPLICATION/SDL/SdlKeyTable.h"
#include "GRAPHICS/ISurface.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>

namespace velmora {

namespace {

// A headless run has no desktop; its windows always get the size they ask for.
constexpr WindowSize kHeadlessDesktop{3840, 2160};

class CSdlWindow final : public INativeWindow {
public:
    explicit CSdlWindow(SDL_Window* window) : m_window(window) {}
    ~CSdlWindow() override { SDL_DestroyWindow(m_window); }

    uint32_t GetId() const override { return SDL_GetWindowID(m_window); }
    void SetTitle(const std::string& utf8) override { SDL_SetWindowTitle(m_window, utf8.c_str()); }
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        SDL_SetWindowSize(m_window, std::max(1, width), std::max(1, height));
        SDL_SetWindowPosition(m_window, x, y);
    }
    void SetStyle(uint32_t windowStyle) override
    {
        SDL_SetWindowBordered(m_window, (windowStyle & style::kPopup) ? SDL_FALSE : SDL_TRUE);
        SDL_SetWindowResizable(m_window, (windowStyle & style::kSizingBorder) ? SDL_TRUE : SDL_FALSE);
    }
    void SetTopMost(bool topMost) override
    {
        SDL_SetWindowAlwaysOnTop(m_window, topMost ? SDL_TRUE : SDL_FALSE);
    }
    void SetFullScreen(bool fullScreen) override
    {
        SDL_SetWindowFullscreen(m_window, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    void Show(int showCommand) override
    {
        switch (showCommand) {
        case show::kHide: SDL_HideWindow(m_window); break;
        case show::kMinimized: SDL_ShowWindow(m_window); SDL_MinimizeWindow(m_window); break;
        case show::kMaximized: SDL_ShowWindow(m_window); SDL_MaximizeWindow(m_window); break;
        default: SDL_ShowWindow(m_window); break;
        }
    }
    void Hide() override { SDL_HideWindow(m_window); }
    WindowSize GetClientSize() const override
    {
        WindowSize size;
        SDL_GetWindowSize(m_window, &size.width, &size.height);
        return size;
    }
    WindowSize GetPixelSize() const override
    {
        WindowSize size;
        if (SDL_GetWindowFlags(m_window) & SDL_WINDOW_OPENGL)
            SDL_GL_GetDrawableSize(m_window, &size.width, &size.height);
        else
            SDL_GetWindowSize(m_window, &size.width, &size.height);
        return size;
    }
    void GetPosition(int32_t& x, int32_t& y) const override { SDL_GetWindowPosition(m_window, &x, &y); }
    void ShowBlank() override
    {
        if (SDL_Surface* surface = SDL_GetWindowSurface(m_window)) {
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
            SDL_UpdateWindowSurface(m_window);
        }
    }
    void ShowPixels(ISurface& pixels) override
    {
        if (pixels.getFormat() == ISurface::PIXEL_GRAY8 || pixels.getWidth() < 1 || pixels.getHeight() < 1)
            return;
        SDL_Surface* target = SDL_GetWindowSurface(m_window);
        if (!target)
            return;
        pixels.lock();
        // Both 32-bit formats keep B, G, R in the low three bytes; the fourth is not shown.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
            pixels.getRow(0), pixels.getWidth(), pixels.getHeight(), 32, pixels.getPitch(), SDL_PIXELFORMAT_RGB888);
        if (source) {
            SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_FreeSurface(source);
            SDL_UpdateWindowSurface(m_window);
        }
        pixels.unlock();
    }

private:
    SDL_Window* m_window;
};

}  // namespace

std::unique_ptr<CSdlWindowSystem> CSdlWindowSystem::Create(bool headless, std::string& error)
{
    if (headless) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // 0: a driver the environment chose stays
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
    }
    // SIGINT and SIGTERM are the engine's own (CloseSignals): SDL's handlers would only tell
    // at the next pump, which a long Lua call never reaches.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that activates the window is delivered too, where the platform would drop it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The window surface is only filled black until a renderer takes the window over; an
    // accelerated one would start a GL driver for that (a quarter second with offscreen).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Long compositions arrive whole instead of cut at the text event's 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    // Text entry fields turn text input on while they exist.
    SDL_StopTextInput();
    const char* driver = SDL_GetCurrentVideoDriver();
    bool virtualDisplay = driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
    std::unique_ptr<CSdlWindowSystem> system(new CSdlWindowSystem(headless || virtualDisplay));
    system->m_pads = std::make_unique<CSdlGamepads>();
    return system;
}

CSdlWindowSystem::~CSdlWindowSystem()
{
    m_pads.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int CSdlWindowSystem::AddControllerMappings(const std::string& path) { return m_pads->AddMappings(path); }

int CSdlWindowSystem::Rumble(uint32_t ms) { return m_pads->Rumble(ms); }

WindowSize CSdlWindowSystem::GetDesktopSize() const
{
    if (m_headless && m_headlessDesktop.width > 0 && m_headlessDesktop.height > 0)
        return m_headlessDesktop;
    SDL_DisplayMode mode{};
    SDL_Rect usable{};
    WindowSize size{1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0)
        size = WindowSize{usable.w, usable.h};
    else if (SDL_GetDesktopDisplayMode(0, &mode) == 0)
        size = WindowSize{mode.w, mode.h};
    if (m_headless)
        size = WindowSize{std::max(size.width, kHeadlessDesktop.width), std::max(size.height, kHeadlessDesktop.height)};
    return size;
}

WindowSize CSdlWindowSystem::GetFrameSize(uint32_t windowStyle) const
{
    // The window manager draws frames; their size is known once a framed window exists.
    if (windowStyle & style::kPopup)
        return WindowSize{};
    return m_lastFrame;
}

std::unique_ptr<INativeWindow> CSdlWindowSystem::CreateNativeWindow(const NativeWindowParams& params)
{
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (params.windowStyle & style::kPopup)
        flags |= SDL_WINDOW_BORDERLESS;
    if (params.windowStyle & style::kSizingBorder)
        flags |= SDL_WINDOW_RESIZABLE;
    SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, params.showCommand == show::kNoActivate ? "1" : "0");
    // OpenGL-capable when asked, so that the hardware renderer can take the window; where
    // OpenGL cannot start at all, a plain window serves the software renderer. On X11 the
    // context comes through EGL: GLX makes a trial context to read its extensions before the
    // window exists, which costs a software driver 25 ms more. A player's
    // SDL_VIDEO_X11_FORCE_EGL still decides; where EGL cannot make the window, GLX is tried.
    SDL_Window* window = nullptr;
    if (params.openGl) {
        // On a high-density screen the drawable has the screen's own pixels: the picture is
        // drawn at those, the pointer still comes in the window's units.
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
        window = SDL_CreateWindow(params.title.c_str(), params.x, params.y, std::max(1, params.width),
                                  std::max(1, params.height), flags | SDL_WINDOW_OPENGL);
        if (!window && SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "0"))
            window = SDL_CreateWindow(params.title.c_str(), params.x, params.y, std::max(1, params.width),
                                      std::max(1, params.height), flags | SDL_WINDOW_OPENGL);
    }
    if (!window)
        window = SDL_CreateWindow(params.title.c_str(), params.x, params.y, std::max(1, params.width),
                                  std::max(1, params.height), flags);
    if (!window)
        return nullptr;
    auto native = std::make_unique<CSdlWindow>(window);
    native->Show(params.showCommand);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (!(params.windowStyle & style::kPopup) && SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0)
        m_lastFrame = WindowSize{left + right, top + bottom};
    m_sizes[native->GetId()] = native->GetClientSize();
    return native;
}

void CSdlWindowSystem::PostMessage(const WindowMessage& message) { m_posted.push_back(message); }

bool CSdlWindowSystem::IsCloseWaiting()
{
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0)
        return m_inputWindow != 0;  // Translate's rule: a quit closes the game window
    SDL_Event events[64];
    int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE && events[i].window.windowID == m_inputWindow)
            return true;
    }
    return false;
}

void CSdlWindowSystem::StartTextInput(const WindowRect& area)
{
    SDL_Rect rect{area.left, area.top, std::max(1, area.Width()), std::max(1, area.Height())};
    SDL_SetTextInputRect(&rect);
    SDL_StartTextInput();
}

void CSdlWindowSystem::StopTextInput() { SDL_StopTextInput(); }

std::string CSdlWindowSystem::GetClipboardText() const
{
    std::string text;
    if (SDL_HasClipboardText()) {
        if (char* utf8 = SDL_GetClipboardText()) {
            text = utf8;
            SDL_free(utf8);
        }
    }
    return text;
}

void CSdlWindowSystem::SetClipboardText(const std::string& utf8) { SDL_SetClipboardText(utf8.c_str()); }

bool CSdlWindowSystem::PeekMessage(WindowMessage& out)
{
    if (!m_posted.empty()) {
        out = std::move(m_posted.front());
        m_posted.pop_front();
        return true;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        out = WindowMessage{};
        if (Translate(&event, out))
            return true;
        if (!m_posted.empty())  // a translation may queue a second message
            return PeekMessage(out);
    }
    m_keysStale = true;  // the pump is drained: the next frame reads fresh key states
    return false;
}

bool CSdlWindowSystem::Translate(const void* raw, WindowMessage& out)
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    if (m_pads->Handle(event))
        return false;  // the pads' keys are read like the keyboard's
    switch (event.type) {
    case SDL_QUIT:
        // A signal or the session ending: the same as closing the game window.
        out.window = m_inputWindow;
        out.type = MessageType::kClose;
        return m_inputWindow != 0;
    case SDL_WINDOWEVENT: {
        out.window = event.window.windowID;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out.type = MessageType::kClose; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = MessageType::kFocus; out.first = 1; return true;
        case SDL_WINDOWEVENT_FOCUS_LOST: out.type = MessageType::kFocus; out.first = 0; return true;
        case SDL_WINDOWEVENT_MINIMIZED: out.type = MessageType::kSize; out.first = 1; return true;
        case SDL_WINDOWEVENT_MAXIMIZED: out.type = MessageType::kSize; out.first = 2; return true;
        case SDL_WINDOWEVENT_EXPOSED: out.type = MessageType::kExpose; return true;
        case SDL_WINDOWEVENT_RESIZED: {
            // The window manager already resized the window: offer the new rectangle as a
            // sizing proposal (the edge guessed from what changed), then report the size.
            SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
            WindowSize before = m_sizes[out.window];
            WindowSize after{event.window.data1, event.window.data2};
            int x = 0, y = 0, top = 0, left = 0, bottom = 0, right = 0;
            if (window) {
                SDL_GetWindowPosition(window, &x, &y);
                SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right);
            }
            out.type = MessageType::kSizing;
            bool widthChanged = after.width != before.width, heightChanged = after.height != before.height;
            out.first = widthChanged && heightChanged ? sizing::kBottomRight
                        : heightChanged               ? sizing::kBottom
                                                      : sizing::kRight;
            out.rect = WindowRect{x - left, y - top, x + after.width + right, y + after.height + bottom};
            return true;
        }
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED: {  // another screen may have another pixel density
            SDL_Window* window = SDL_GetWindowFromID(event.window.windowID);
            WindowSize size;
            if (window)
                SDL_GetWindowSize(window, &size.width, &size.height);
            m_sizes[out.window] = size;
            out.type = MessageType::kSize;
            out.first = 0;
            out.second = (size.width & 0xFFFF) | (size.height << 16);
            return true;
        }
        default: return false;
        }
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int key = VirtualKeyFromScancode(event.key.keysym.scancode);
        if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.windowID == m_inputWindow)
            m_pressed[key] = true;  // the side's key; the generic one below
        if (key == vk::kLShift || key == vk::kRShift) key = vk::kShift;
        if (key == vk::kLControl || key == vk::kRControl) key = vk::kControl;
        if (key == vk::kLMenu || key == vk::kRMenu) key = vk::kMenu;
        out.window = event.key.windowID;
        out.first = key;
        if (event.type == SDL_KEYDOWN && !event.key.repeat && event.key.windowID == m_inputWindow)
            m_pressed[key] = true;
        // A combination held down acts once: its repeats are plain key presses.
        if (event.type == SDL_KEYUP)
            out.type = MessageType::kKeyUp;
        else
            out.type = (event.key.keysym.mod & KMOD_ALT) && !event.key.repeat ? MessageType::kSysKeyDown
                                                                                : MessageType::kKeyDown;
        return key != 0;
    }
    case SDL_MOUSEMOTION:
        out.window = event.motion.windowID;
        out.type = MessageType::kMouseMove;
        out.first = event.motion.x;
        out.second = event.motion.y;
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        static const int kButtons[] = {0, vk::kLButton, vk::kMButton, vk::kRButton, vk::kXButton1, vk::kXButton2};
        out.window = event.button.windowID;
        out.type = event.type == SDL_MOUSEBUTTONDOWN ? MessageType::kButtonDown : MessageType::kButtonUp;
        out.first = event.button.button < 6 ? kButtons[event.button.button] : 0;
        if (out.type == MessageType::kButtonDown && event.button.windowID == m_inputWindow) {
            m_pressed[out.first] = true;
            // A click on the game gives it the keyboard too: without a window manager nobody
            // else would, and the keys would never reach the game.
            SDL_Window* window = SDL_GetWindowFromID(m_inputWindow);
            if (window && SDL_GetKeyboardFocus() != window)
                SDL_SetWindowInputFocus(window);
        }
        return out.first != 0;
    }
    case SDL_MOUSEWHEEL: {
        int steps = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        out.window = event.wheel.windowID;
        out.type = MessageType::kWheel;
        out.first = steps * 120;
        return steps != 0;
    }
    case SDL_TEXTINPUT:
        out.window = event.text.windowID;
        out.type = MessageType::kText;
        out.text = event.text.text;
        return true;
    case SDL_TEXTEDITING:
        out.window = event.edit.windowID;
        out.type = MessageType::kComposition;
        out.text = event.edit.text;
        return true;
    case SDL_TEXTEDITING_EXT:
        out.window = event.editExt.windowID;
        out.type = MessageType::kComposition;
        if (event.editExt.text) {
            out.text = event.editExt.text;
            SDL_free(event.editExt.text);  // the receiver owns the extended event's text
        }
        return true;
    default:
        return false;
    }
}

void CSdlWindowSystem::RefreshKeys() const
{
    if (!m_keysStale)
        return;
    m_keysStale = false;
    m_keys.fill(false);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (int scancode = 0; scancode < count; ++scancode) {
        if (state[scancode]) {
            if (int key = VirtualKeyFromScancode(scancode))
                m_keys[key] = true;
        }
    }
    m_keys[vk::kShift] = m_keys[vk::kLShift] || m_keys[vk::kRShift];
    m_keys[vk::kControl] = m_keys[vk::kLControl] || m_keys[vk::kRControl];
    m_keys[vk::kMenu] = m_keys[vk::kLMenu] || m_keys[vk::kRMenu];
    m_pads->HeldKeys(m_keys);

    // The pointer relative to the game window, even while it is over another window.
    SDL_Window* window = SDL_GetWindowFromID(m_inputWindow);
    int x = 0, y = 0;
    Uint32 buttons = 0;
    if (window && SDL_GetMouseFocus() == window) {
        buttons = SDL_GetMouseState(&x, &y);
    } else {
        // Buttons held over another window are that window's, even where it covers this one.
        SDL_GetGlobalMouseState(&x, &y);
        int wx = 0, wy = 0;
        if (window)
            SDL_GetWindowPosition(window, &wx, &wy);
        x -= wx;
        y -= wy;
    }
    m_pointerX = x;
    m_pointerY = y;
    m_keys[vk::kLButton] = buttons & SDL_BUTTON_LMASK;
    m_keys[vk::kRButton] = buttons & SDL_BUTTON_RMASK;
    m_keys[vk::kMButton] = buttons & SDL_BUTTON_MMASK;
    m_keys[vk::kXButton1] = buttons & SDL_BUTTON_X1MASK;
    m_keys[vk::kXButton2] = buttons & SDL_BUTTON_X2MASK;
}

bool CSdlWindowSystem::TakePressed(int key)
{
    if (m_pads->TakePressed(key)) {
        m_pressed[key] = false;
        return true;
    }
    if (key < 0 || key >= vk::kCount || !m_pressed[key])
        return false;
    m_pressed[key] = false;
    return true;
}

bool CSdlWindowSystem::IsKeyDown(int key) const
{
    RefreshKeys();
    return key >= 0 && key < vk::kCount && m_keys[key];
}

void CSdlWindowSystem::GetPointer(int32_t& clientX, int32_t& clientY) const
{
    RefreshKeys();
    clientX = m_pointerX;
    clientY = m_pointerY;
}

WindowSize CSdlWindowSystem::GetClientSize() const
{
    WindowSize size;
    if (SDL_Window* window = SDL_GetWindowFromID(m_inputWindow))
        SDL_GetWindowSize(window, &size.width, &size.height);
    return size;
}

// Keyboard focus only: the mouse counts wherever the pointer is over the window (see CInput).
bool CSdlWindowSystem::HasFocus() const
{
    SDL_Window* window = SDL_GetWindowFromID(m_inputWindow);
    return window && SDL_GetKeyboardFocus() == window;
}

}  // namespace velmora
