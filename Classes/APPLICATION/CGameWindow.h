// The game's window: fitted creation, full-screen toggle and aspect-locked resizing.
#pragma once

#include "APPLICATION/CWindow.h"
#include "APPLICATION/WindowPlacement.h"

namespace velmora {

// Where a window that does not fit on the desktop goes instead.
struct FittedPlacement {
    int32_t x = 0, y = 0;
    int32_t clientWidth = 0, clientHeight = 0;
};

class CGameWindow : public CWindow {
public:
    explicit CGameWindow(IWindowSystem& system) : CWindow(system) {}

    int32_t getX() const override { return m_fullScreen ? 0 : CWindow::getX(); }
    int32_t getY() const override { return m_fullScreen ? 0 : CWindow::getY(); }
    bool onMessage(WindowMessage& message, int64_t& result) override;

    // Create; when the window does not fit, retries once with the largest client area of the
    // same aspect ratio that fits, centred along the shorter side. Returns true on failure.
    virtual bool CreateFitted(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                              const std::string& className, const std::string& title,
                              uint32_t windowStyle, int showCommand, CWindow* parent);
    // Full screen covers the monitor at the desktop's resolution; leaving restores the window.
    virtual void ToggleFullScreen();
    virtual bool isFullScreen() const { return m_fullScreen; }
    virtual bool getFixedAspectRatio() const { return m_fixedAspectRatio; }
    virtual void setFixedAspectRatio(bool fixed) { m_fixedAspectRatio = fixed; }

    // Where the window is and how big it is when not full screen (the last size the player gave
    // it), and whether it is full screen now.
    WindowPlacement GetPlacement() const;
    // Moves and sizes the windowed client area, then enters full screen when asked.
    void ApplyPlacement(const WindowPlacement& placement);

    // The placement CreateFitted retries with, for a window of `aspect` with `frame` on `desktop`.
    static FittedPlacement FitToDesktop(float aspect, WindowSize desktop, WindowSize frame);
    // Aspect-locked sizing: corrects the proposed outer rectangle of a drag on `edge`.
    void LockAspect(int edge, WindowRect& proposed);
    // The live outer rectangle (moves and resizes after creation update it).
    WindowRect GetCurrentRect() const;

private:
    bool m_fullScreen = false;
    bool m_fixedAspectRatio = false;
    bool m_heightDriven = false;  // the last locked resize followed the height
    WindowRect m_current;
    bool m_hasCurrent = false;
    int32_t m_windowedX = 0, m_windowedY = 0;  // the client position when full screen began
};

}  // namespace velmora
