// A top-level window of the engine: creation centred on the desktop, restyling, listeners.
#include "APPLICATION/CWindow.h"

namespace velmora {

namespace {
// The process's top-level windows by native id; a window leaves it when it is destroyed.
std::map<uint32_t, CWindow*>& TopLevelWindows()
{
    // Being local to the function, the map is built at the first call, so it is ready whenever a
    // window first needs it.
    static std::map<uint32_t, CWindow*> windows;
    return windows;
}
}  // namespace

CWindow::CWindow(IWindowSystem& system) : m_system(system) {}

// Overrides in derived classes no longer take part by the time this destructor runs; the qualified
// name says so. The call clears the window's id from the map, so `FromId` can't return a dead
// pointer.
CWindow::~CWindow() { CWindow::DestroyWindow(); }

bool CWindow::Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                     const std::string& className, const std::string& title, uint32_t windowStyle,
                     int showCommand, CWindow* parent)
{
    // Calling this on an open window closes that one first, and it stays closed even if a check
    // below fails.
    DestroyWindow();
    windowStyle |= style::kClipChildren;
    WindowSize desktop = m_system.GetDesktopSize();
    // One zero or negative side is enough to ignore both and take the desktop's size.
    bool sized = clientWidth > 0 && clientHeight > 0;
    int32_t outerWidth = desktop.width, outerHeight = desktop.height;
    if (sized) {
        WindowSize frame = m_system.GetFrameSize(windowStyle);
        m_frameWidth = frame.width;
        m_frameHeight = frame.height;
        outerWidth = clientWidth + frame.width;
        outerHeight = clientHeight + frame.height;
    } else {
        // A desktop-sized window without frame.
        m_frameWidth = m_frameHeight = 0;
        clientWidth = desktop.width;
        clientHeight = desktop.height;
    }
    m_screenWidth = desktop.width;
    m_screenHeight = desktop.height;
    // The outer size must fit, not just the client area. On a 1920 x 1080 desktop with a 10 x 30
    // frame, a 1920 x 1080 client needs 1930 x 1110 and fails, while an exact fit passes.
    if (outerWidth > desktop.width || outerHeight > desktop.height)
        return true;
    // For a desktop 1920 wide and an outer width of 1290, x becomes (1920 - 1290) / 2 = 315.
    if (x == kCentred)
        x = (desktop.width - outerWidth) / 2;
    if (y == kCentred)
        y = (desktop.height - outerHeight) / 2;
    m_x = x;
    m_y = y;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    m_aspect = clientHeight > 0 ? static_cast<float>(clientWidth) / static_cast<float>(clientHeight) : 1.0f;
    m_className = className;
    m_style = windowStyle;
    m_showCommand = showCommand;
    m_parent = parent;

    NativeWindowParams params;
    params.x = x;
    params.y = y;
    params.width = clientWidth;
    params.height = clientHeight;
    params.windowStyle = windowStyle;
    params.title = title;
    params.showCommand = showCommand;
    params.openGl = m_openGl;
    m_native = m_system.CreateNativeWindow(params);
    if (!m_native)
        return true;
    // Every engine window is reachable from the pump; the parent only matters for ownership.
    TopLevelWindows()[m_native->GetId()] = this;
    return false;
}

// Centres on the desktop size that `Create` recorded, without asking the system again. There is no
// fit check, so an outer width of 2000 on a 1920 desktop gives x = -40. Without a native window
// only the fields change.
void CWindow::Restyle(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight,
                      uint32_t windowStyle)
{
    WindowSize frame = m_system.GetFrameSize(windowStyle);
    m_frameWidth = frame.width;
    m_frameHeight = frame.height;
    int32_t outerWidth = clientWidth + frame.width, outerHeight = clientHeight + frame.height;
    if (x == kCentred)
        x = (m_screenWidth - outerWidth) / 2;
    if (y == kCentred)
        y = (m_screenHeight - outerHeight) / 2;
    m_style = windowStyle;
    m_x = x;
    m_y = y;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    if (!m_native)
        return;
    m_native->SetStyle(windowStyle);
    m_native->SetBounds(x, y, clientWidth, clientHeight);
    m_native->Show(show::kNormal);
}

void CWindow::DestroyWindow()
{
    if (!m_native)
        return;
    // The id comes from the native window, so the entry has to go before the reset.
    TopLevelWindows().erase(m_native->GetId());
    m_native.reset();
}

void CWindow::SetTitle(const std::string& utf8)
{
    if (m_native)
        m_native->SetTitle(utf8);
}

void CWindow::ApplyBounds(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight)
{
    // Moves only the native window; the position and size fields keep their values.
    if (m_native)
        m_native->SetBounds(x, y, clientWidth, clientHeight);
}

CWindow* CWindow::FromId(uint32_t id)
{
    // Indexing with [] would add a null entry for each unknown id, hence the lookup with find.
    auto it = TopLevelWindows().find(id);
    return it == TopLevelWindows().end() ? nullptr : it->second;
}

bool CWindow::Dispatch(WindowMessage& message)
{
    CWindow* window = FromId(message.window);
    if (!window)
        return false;
    // The true that follows means the window was found, not that a handler took the message.
    window->Proc(message);
    return true;
}

void CWindow::Proc(WindowMessage& message)
{
    int64_t result = 0;
    // Copied before the handlers run, to tell afterwards whether one of them changed the
    // rectangle.
    WindowRect proposal = message.rect;
    bool unhandled = onMessage(message, result);
    for (auto it = m_listeners.begin(); unhandled && it != m_listeners.end(); ++it)
        unhandled = it->second(*this, message, result);
    if (unhandled)
        DefaultHandling(message);
    // A sizing message's rectangle, as the handlers left it, is the window's new outer rectangle.
    if (message.type == MessageType::kSizing && m_native &&
        (proposal.left != message.rect.left || proposal.top != message.rect.top ||
         proposal.right != message.rect.right || proposal.bottom != message.rect.bottom)) {
        m_native->SetBounds(message.rect.left, message.rect.top, message.rect.Width() - m_frameWidth,
                            message.rect.Height() - m_frameHeight);
    }
}

void CWindow::DefaultHandling(WindowMessage& message)
{
    // A hook or listener that returns false for a close message keeps the window open, as this is
    // then not reached.
    if (message.type == MessageType::kClose)
        DestroyWindow();
}

}  // namespace velmora
