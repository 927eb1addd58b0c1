// Stand-ins for the clock, the window system and the input source in application tests.
#pragma once

#include "APPLICATION/CInput.h"
#include "APPLICATION/CTimer.h"
#include "APPLICATION/WindowSystem.h"
#include "GRAPHICS/Geometry.h"
#include "GRAPHICS/ISurface.h"

#include <deque>
#include <memory>
#include <vector>

namespace velmora::test {

// A millisecond clock that moves only when told to, or when slept on.
class FakeClock final : public IClock {
public:
    explicit FakeClock(uint32_t start = 5000) : m_now(start) {}
    uint32_t now() const override { return m_now; }
    void sleep(uint32_t ms) override
    {
        // The requested time is recorded, not the time that passed: with an oversleep of 1,
        // sleep(16) records 16 and moves the clock by 17.
        m_slept.push_back(ms);
        m_now += ms + m_oversleep;
    }
    // Stands for work done between sleeps, so it leaves no entry in Slept().
    void Advance(uint32_t ms) { m_now += ms; }
    // Applies to every later sleep until it is set again.
    void SetOversleep(uint32_t ms) { m_oversleep = ms; }
    const std::vector<uint32_t>& Slept() const { return m_slept; }

private:
    uint32_t m_now;
    uint32_t m_oversleep = 0;
    std::vector<uint32_t> m_slept;
};

// What a fake native window was last told.
struct FakeWindowState {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t windowStyle = 0;
    bool topMost = false;
    bool fullScreen = false;
    bool visible = false;
    int showCommand = 0;
    std::string title;
    int blanks = 0;
    // The last picture ShowPixels was given, as 0xAARRGGBB words row by row, and how many.
    int32_t shownWidth = 0, shownHeight = 0;
    std::vector<uint32_t> shown;
    int shows = 0;
    // Valid only after a ShowPixels call and for a point inside that picture, as nothing is
    // checked. With a width of 4, point (1, 2) is word 2 * 4 + 1 = 9.
    uint32_t ShownPixel(int32_t x, int32_t y) const { return shown[size_t(y) * size_t(shownWidth) + size_t(x)]; }
};

// Every call is written into a state object shared with the test, which can still read it after
// the window has been destroyed.
class FakeNativeWindow final : public INativeWindow {
public:
    FakeNativeWindow(uint32_t id, std::shared_ptr<FakeWindowState> state, WindowSize desktop = {})
        : m_id(id), m_state(std::move(state)), m_desktop(desktop)
    {
    }
    uint32_t GetId() const override { return m_id; }
    void SetTitle(const std::string& utf8) override { m_state->title = utf8; }
    void SetBounds(int32_t x, int32_t y, int32_t width, int32_t height) override
    {
        m_state->x = x;
        m_state->y = y;
        m_state->width = width;
        m_state->height = height;
    }
    void SetStyle(uint32_t windowStyle) override { m_state->windowStyle = windowStyle; }
    void SetTopMost(bool topMost) override { m_state->topMost = topMost; }
    // As a window manager does: the whole desktop while full screen.
    void SetFullScreen(bool fullScreen) override
    {
        m_state->fullScreen = fullScreen;
        // Leaving full screen does not bring the old bounds back; the caller has to set them
        // again.
        if (fullScreen)
            SetBounds(0, 0, m_desktop.width, m_desktop.height);
    }
    void Show(int showCommand) override
    {
        // Any command other than kHide counts as visible, minimised ones included.
        m_state->visible = showCommand != show::kHide;
        m_state->showCommand = showCommand;
    }
    // showCommand keeps its last value, so after Hide() only `visible` tells the truth.
    void Hide() override { m_state->visible = false; }
    // No frame is subtracted: the bounds last set are taken as the client size.
    WindowSize GetClientSize() const override { return WindowSize{m_state->width, m_state->height}; }
    void ShowBlank() override { ++m_state->blanks; }
    void ShowPixels(ISurface& pixels) override
    {
        ++m_state->shows;
        m_state->shownWidth = pixels.getWidth();
        m_state->shownHeight = pixels.getHeight();
        // Replaces the previous picture entirely, so a smaller one leaves no old pixels behind.
        m_state->shown.assign(size_t(pixels.getWidth()) * size_t(pixels.getHeight()), 0);
        // The pixels are read between lock and unlock and copied out, so later changes to the
        // surface do not alter what the test sees.
        pixels.lock();
        for (int32_t y = 0; y < pixels.getHeight(); ++y) {
            for (int32_t x = 0; x < pixels.getWidth(); ++x)
                m_state->shown[size_t(y) * size_t(pixels.getWidth()) + size_t(x)] =
                    uint32_t(pixels.getPixel(CPoint(x, y)));
        }
        pixels.unlock();
    }

private:
    uint32_t m_id;
    std::shared_ptr<FakeWindowState> m_state;
    WindowSize m_desktop;
};

// A desktop of a given size whose framed windows have a given frame.
class FakeWindowSystem final : public IWindowSystem {
public:
    FakeWindowSystem(WindowSize desktop, WindowSize frame) : m_desktop(desktop), m_frame(frame) {}
    WindowSize GetDesktopSize() const override { return m_desktop; }
    WindowSize GetFrameSize(uint32_t windowStyle) const override
    {
        // Popup windows have no frame; any other style gets the same one, whatever its remaining
        // bits.
        return (windowStyle & style::kPopup) ? WindowSize{} : m_frame;
    }
    std::unique_ptr<INativeWindow> CreateNativeWindow(const NativeWindowParams& p) override
    {
        auto state = std::make_shared<FakeWindowState>();
        state->x = p.x;
        state->y = p.y;
        state->width = p.width;
        state->height = p.height;
        state->windowStyle = p.windowStyle;
        state->title = p.title;
        state->visible = p.showCommand != show::kHide;
        state->showCommand = p.showCommand;
        // The list and the window share one state, so the test can follow a window that the code
        // under test owns.
        windows.push_back(state);
        // Ids are raised before use, so the first window gets 101.
        return std::make_unique<FakeNativeWindow>(++m_nextId, state, m_desktop);
    }
    bool PeekMessage(WindowMessage& out) override
    {
        // On an empty queue `out` is left untouched, and the call returns at once instead of
        // waiting.
        if (queue.empty())
            return false;
        out = queue.front();
        queue.pop_front();
        return true;
    }
    // Messages come out in the order they were posted. Nothing is delivered until PeekMessage is
    // called.
    void PostMessage(const WindowMessage& message) override { queue.push_back(message); }

    std::vector<std::shared_ptr<FakeWindowState>> windows;  // every window created, in order
    std::deque<WindowMessage> queue;

private:
    WindowSize m_desktop;
    WindowSize m_frame;
    uint32_t m_nextId = 100;
};

// Keys and a pointer set by the test.
class FakeInputSource final : public IInputSource {
public:
    // The range check comes first so that a code outside the array reads as "not down" instead of
    // reaching past its end.
    bool IsKeyDown(int key) const override { return key >= 0 && key < vk::kCount && keys[key]; }
    void GetPointer(int32_t& x, int32_t& y) const override
    {
        x = pointerX;
        y = pointerY;
    }
    WindowSize GetClientSize() const override { return client; }
    bool HasFocus() const override { return focus; }
    bool ButtonsSwapped() const override { return swapped; }

    bool keys[vk::kCount] = {};
    int32_t pointerX = 10, pointerY = 10;
    // Set apart from any fake window: resizing one does not change this size, so a test has to
    // update both.
    WindowSize client{800, 600};
    bool focus = true;
    bool swapped = false;
};

}  // namespace velmora::test
