// The game's window: fitted creation, full-screen toggle and aspect-locked resizing.
#include "APPLICATION/CGameWindow.h"

#include <cmath>

namespace velmora {

// Fits a window to the desktop, switches it in and out of full screen, and keeps its shape while
// an edge is dragged. When the first Create fails, CreateFitted tries once more with the placement
// FitToDesktop computes. During a drag, onMessage runs the proposed outer rectangle through
// LockAspect and stores the result, which GetCurrentRect then supplies as the reference for the
// next step.
FittedPlacement CGameWindow::FitToDesktop(float aspect, WindowSize desktop, WindowSize frame)
{
    FittedPlacement p;
    int32_t availableWidth = desktop.width - frame.width;
    int32_t availableHeight = desktop.height - frame.height;
    // Testing the height first keeps a frame as tall as the desktop from causing a division by
    // zero; that case takes the full-width branch.
    if (availableHeight > 0 &&
        aspect < static_cast<float>(availableWidth) / static_cast<float>(availableHeight)) {
        // Taller than the desktop's shape: full height, centred horizontally.
        p.clientHeight = availableHeight;
        // Adding 0.5 before floor rounds to the nearest pixel. Aspect 1.5 on a 1920x1080 desktop
        // with a 20x40 frame leaves 1900x1040, so the height is 1040, the width 1560 and x (1920 -
        // 1560) / 2 = 180.
        p.clientWidth = static_cast<int32_t>(std::floor(aspect * static_cast<float>(availableHeight) + 0.5f));
        p.x = (desktop.width - p.clientWidth) / 2;
        p.y = 0;
    } else {
        p.clientWidth = availableWidth;
        p.clientHeight = static_cast<int32_t>(std::floor(static_cast<float>(availableWidth) / aspect + 0.5f));
        p.x = 0;
        p.y = (desktop.height - p.clientHeight) / 2;
    }
    return p;
}

bool CGameWindow::CreateFitted(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                               const std::string& className, const std::string& title,
                               uint32_t windowStyle, int showCommand, CWindow* parent)
{
    m_hasCurrent = false;
    // CWindow's own Create: an application that overrides Create calls CreateFitted from it.
    if (!CWindow::Create(x, y, clientWidth, clientHeight, icon, className, title, windowStyle, showCommand, parent))
        return false;
    // True means failure here. Without a positive size there is no aspect ratio to retry with, and
    // a zero height would be a divisor below.
    if (clientWidth <= 0 || clientHeight <= 0)
        return true;
    // The failed attempt remembered the desktop and the frame of this style.
    float aspect = static_cast<float>(clientWidth) / static_cast<float>(clientHeight);
    FittedPlacement p = FitToDesktop(aspect, WindowSize{m_screenWidth, m_screenHeight},
                                     WindowSize{m_frameWidth, m_frameHeight});
    return CWindow::Create(p.x, p.y, p.clientWidth, p.clientHeight, icon, className, title, windowStyle,
                  showCommand, parent);
}

void CGameWindow::ToggleFullScreen()
{
    if (!m_native)
        return;
    // The window manager's own full screen: it places the window over the whole monitor, above
    // its panels, wherever its frame was; the picture is fitted to the client size it reports.
    if (!m_fullScreen) {
        m_windowedX = m_x;
        m_windowedY = m_y;
        m_native->GetPosition(m_windowedX, m_windowedY);
        m_fullScreen = true;
        m_native->SetFullScreen(true);
        return;
    }
    m_fullScreen = false;
    m_native->SetFullScreen(false);
    m_native->SetStyle(m_style);
    m_native->SetBounds(m_windowedX, m_windowedY, m_clientWidth, m_clientHeight);
    m_native->Show(show::kNormal);
    m_hasCurrent = false;
}

WindowPlacement CGameWindow::GetPlacement() const
{
    WindowPlacement placement;
    placement.width = m_clientWidth;
    placement.height = m_clientHeight;
    placement.fullScreen = m_fullScreen;
    placement.x = m_fullScreen ? m_windowedX : m_x;
    placement.y = m_fullScreen ? m_windowedY : m_y;
    if (m_native && !m_fullScreen)
        m_native->GetPosition(placement.x, placement.y);
    return placement;
}

void CGameWindow::ApplyPlacement(const WindowPlacement& placement)
{
    m_x = placement.x;
    m_y = placement.y;
    m_clientWidth = placement.width;
    m_clientHeight = placement.height;
    m_hasCurrent = false;
    ApplyBounds(placement.x, placement.y, placement.width, placement.height);
    if (placement.fullScreen != m_fullScreen)
        ToggleFullScreen();
}

WindowRect CGameWindow::GetCurrentRect() const
{
    if (m_hasCurrent)
        return m_current;
    return WindowRect{m_x, m_y, m_x + m_clientWidth + m_frameWidth, m_y + m_clientHeight + m_frameHeight};
}

void CGameWindow::LockAspect(int edge, WindowRect& proposed)
{
    // The axis that led the last correction keeps the lead while a corner drag changes both.
    // Height gives way only when top and bottom are unchanged, width only when left and right are,
    // so the correction does not flip between axes in mid-drag.
    WindowRect current = GetCurrentRect();
    bool widthDriven;
    if (m_heightDriven)
        widthDriven = proposed.top == current.top && proposed.bottom == current.bottom;
    else
        widthDriven = proposed.left != current.left || proposed.right != current.right;
    // Single precision on purpose: a 4:3 window dragged to 1000 pixels is 750 high, not 749.
    if (widthDriven) {
        // The ratio applies to the client area, so the frame is taken off first and added back
        // after. At aspect 1.5 with a 20x40 frame, an outer width of 920 gives a client of 900x600
        // and an outer height of 640.
        int32_t clientWidth = proposed.Width() - m_frameWidth;
        auto clientHeight = static_cast<int32_t>(static_cast<float>(clientWidth) / m_aspect);
        if (edge == sizing::kTopLeft || edge == sizing::kTopRight)
            proposed.top = proposed.bottom - clientHeight - m_frameHeight;
        else if (edge != sizing::kTop && edge != sizing::kBottom)
            proposed.bottom = proposed.top + clientHeight + m_frameHeight;
        m_heightDriven = false;
    } else {
        int32_t clientHeight = proposed.Height() - m_frameHeight;
        auto clientWidth = static_cast<int32_t>(static_cast<float>(clientHeight) * m_aspect);
        // Left corners keep the right side fixed and move the left one; other edges, top and
        // bottom included, grow or shrink to the right.
        if (edge == sizing::kTopLeft || edge == sizing::kBottomLeft)
            proposed.left = proposed.right - clientWidth - m_frameWidth;
        else
            proposed.right = proposed.left + clientWidth + m_frameWidth;
        m_heightDriven = true;
    }
}

bool CGameWindow::onMessage(WindowMessage& message, int64_t& result)
{
    if (message.type == MessageType::kSizing && m_fixedAspectRatio && !m_fullScreen) {
        WindowRect current = GetCurrentRect();
        bool unchanged = message.rect.left == current.left && message.rect.top == current.top &&
                         message.rect.right == current.right && message.rect.bottom == current.bottom;
        // A resize that only confirms the last correction must not start another one.
        if (!unchanged)
            LockAspect(message.first, message.rect);
        m_current = message.rect;
        m_hasCurrent = true;
    } else if (message.type == MessageType::kSizing) {
        m_current = message.rect;
        m_hasCurrent = true;
    } else if (message.type == MessageType::kSize && message.first == 0 && !m_fullScreen && message.second != 0) {
        // The windowed size the player dragged to: leaving full screen and the next run return to it.
        m_clientWidth = message.second & 0xFFFF;
        m_clientHeight = (message.second >> 16) & 0xFFFF;
    }
    return true;
}

}  // namespace velmora
