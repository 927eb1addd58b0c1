// A top-level window of the engine: creation centred on the desktop, restyling, listeners.
#pragma once

#include "APPLICATION/WindowSystem.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora {

class CWindow {
public:
    // A position coordinate with this value centres the window on the desktop.
    static constexpr int32_t kCentred = 2147483647;

    // Returns true to let the message go on to the next listener and the default handling.
    using Listener = std::function<bool(CWindow& window, WindowMessage& message, int64_t& result)>;

    explicit CWindow(IWindowSystem& system);
    virtual ~CWindow();
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Opens the window with the given client size (0 x 0: desktop-sized) and style. Returns
    // true on failure: the window would not fit on the desktop, or the system refused it.
    virtual bool Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                        const std::string& className, const std::string& title, uint32_t windowStyle,
                        int showCommand, CWindow* parent);
    virtual void Restyle(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight,
                         uint32_t windowStyle);
    virtual void DestroyWindow();

    virtual int32_t getX() const { return m_x; }
    virtual int32_t getY() const { return m_y; }
    virtual int32_t getClientWidth() const { return m_clientWidth; }
    virtual int32_t getClientHeight() const { return m_clientHeight; }
    virtual float getAspect() const { return m_aspect; }
    virtual const std::string& getClassName() const { return m_className; }
    virtual uint32_t getStyle() const { return m_style; }
    virtual int getShowCommand() const { return m_showCommand; }
    virtual CWindow* getParent() const { return m_parent; }
    virtual int32_t getScreenWidth() const { return m_screenWidth; }
    virtual int32_t getScreenHeight() const { return m_screenHeight; }
    virtual INativeWindow* getHandle() const { return m_native.get(); }
    virtual void addListener(int32_t id, Listener listener) { m_listeners[id] = std::move(listener); }
    virtual void removeListener(int32_t id) { m_listeners.erase(id); }
    // The window's own message hook; returns true when the message was not handled.
    virtual bool onMessage(WindowMessage& message, int64_t& result) { return true; }

    void SetTitle(const std::string& utf8);
    int32_t getFrameWidth() const { return m_frameWidth; }
    int32_t getFrameHeight() const { return m_frameHeight; }
    IWindowSystem& GetWindowSystem() const { return m_system; }

    // The window procedure: finds the window the message is for among the process's
    // top-level windows and runs its hook, then its listeners in id order, then the default
    // handling, stopping at the first that handles it. Returns false for unknown windows.
    static bool Dispatch(WindowMessage& message);
    static CWindow* FromId(uint32_t id);

protected:
    // What happens to a message nobody handled: closing destroys the window.
    virtual void DefaultHandling(WindowMessage& message);
    void ApplyBounds(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);

    IWindowSystem& m_system;
    int32_t m_x = 0, m_y = 0;  // outer top-left corner
    int32_t m_clientWidth = 0, m_clientHeight = 0;
    float m_aspect = 1.0f;     // client width / client height
    std::string m_className;
    uint32_t m_style = 0;
    int m_showCommand = show::kNormal;
    bool m_openGl = true;  // the native window is made for the hardware renderer
    CWindow* m_parent = nullptr;
    int32_t m_screenWidth = 0, m_screenHeight = 0;  // the desktop at creation
    int32_t m_frameWidth = 0, m_frameHeight = 0;    // outer size minus client size
    std::map<int32_t, Listener> m_listeners;
    std::unique_ptr<INativeWindow> m_native;

private:
    void Proc(WindowMessage& message);
};

}  // namespace velmora
