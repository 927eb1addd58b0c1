// The log window: a small always-on-top window that collects the scenario's log lines.
#pragma once

#include "APPLICATION/CWindow.h"
#include "SCRIPT/ScriptServices.h"

#include <deque>
#include <memory>
#include <string>

namespace velmora {

// One per process, created on first use and released at the end of the entry. The window
// opens with the first line; closing it destroys only the window, and the next line opens
// a new one. Lines are kept in the game's text encoding, unchanged.
class CLogWindow final : public CWindow, public ILogWindow {
public:
    static constexpr int32_t kLineHeight = 12;   // the client height is a multiple of it
    static constexpr size_t kMaxLines = 5000;    // older lines scroll away for good
    static constexpr size_t kMaxLineBytes = 1023;

    static CLogWindow& Instance(IWindowSystem& system);
    static CLogWindow* Existing();
    static void Release();

    explicit CLogWindow(IWindowSystem& system) : CWindow(system) {}

    void AppendLine(const std::string& line) override;
    void SetTitle(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool onMessage(WindowMessage& message, int64_t& result) override;

    bool IsOpen() const { return getHandle() != nullptr; }
    const std::deque<std::string>& GetLines() const { return m_lines; }

private:
    bool Open();

    std::deque<std::string> m_lines;
    std::string m_title;
};

}  // namespace velmora
