// The log window: a small always-on-top window that collects the scenario's log lines.
#include "APPLICATION/CLogWindow.h"

#include <cstdarg>
#include <cstdio>

namespace velmora {

namespace {
std::unique_ptr<CLogWindow>& Slot()
{
    static std::unique_ptr<CLogWindow> instance;
    return instance;
}
}  // namespace

CLogWindow& CLogWindow::Instance(IWindowSystem& system)
{
    if (!Slot())
        Slot() = std::make_unique<CLogWindow>(system);
    return *Slot();
}

CLogWindow* CLogWindow::Existing() { return Slot().get(); }

void CLogWindow::Release() { Slot().reset(); }

bool CLogWindow::Open()
{
    if (Create(10, 10, 320, 480 / kLineHeight * kLineHeight, 0, "CLogWindow Instant", m_title,
               style::kOverlappedWindow, show::kNoActivate, nullptr))
        return true;
    m_native->SetTopMost(true);
    return false;
}

void CLogWindow::AppendLine(const std::string& line)
{
    if (!IsOpen())
        Open();
    m_lines.push_back(line.size() > kMaxLineBytes ? line.substr(0, kMaxLineBytes) : line);
    while (m_lines.size() > kMaxLines)
        m_lines.pop_front();
}

void CLogWindow::SetTitle(const char* format, ...)
{
    char buffer[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    m_title = buffer;
    CWindow::SetTitle(m_title);
}

bool CLogWindow::onMessage(WindowMessage& message, int64_t& result)
{
    if (message.type == MessageType::kSizing) {
        // Whole lines only: a resize that leaves a partial line shrinks the window by it.
        int32_t client = message.rect.Height() - m_frameHeight;
        message.rect.bottom -= client % kLineHeight;
    }
    return true;
}

}  // namespace velmora
