// The log window: a small always-on-top window that collects and shows the scenario's log lines.
#pragma once

#include "BASE/Encoding.h"
#include "APPLICATION/CWindow.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "SCRIPT/ScriptServices.h"

#include <deque>
#include <memory>
#include <string>

namespace velmora {

class CFontRenderer;

// One per process, created on first use and released at the end of the entry. The window
// opens with the first line; closing it destroys only the window, and the next line opens
// a new one. Lines are kept in the game's text encoding, unchanged.
//
// The window shows the last lines that fit, the newest at the bottom, drawn into a memory
// surface with the engine's glyphs and copied to the window. Drawing waits for Refresh, which
// the frame loop calls once a frame, so a burst of lines costs one picture; a resized or
// exposed window is drawn again at once.
class CLogWindow final : public CWindow, public ILogWindow {
public:
    static constexpr int32_t kLineHeight = 12;   // the client height is a multiple of it
    static constexpr size_t kMaxLines = 5000;    // older lines scroll away for good
    static constexpr size_t kMaxLineBytes = 1023;
    static constexpr uint8_t kFontSize = 12;
    static constexpr int32_t kMargin = 2;              // left of every line
    static constexpr uint32_t kBackground = 0xFF1E1E1E;  // ARGB
    static constexpr uint32_t kTextColor = 0xE0E0E0;     // RGB

    static CLogWindow& Instance(IWindowSystem& system);
    static CLogWindow* Existing();
    static void Release();

    explicit CLogWindow(IWindowSystem& system);
    ~CLogWindow() override;

    void AppendLine(const std::string& line) override;
    void SetEncodingKind(EncodingKind kind) override;
    // Draws and shows the lines when they changed since they were last shown.
    void Refresh();
    void SetTitle(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool onMessage(WindowMessage& message, int64_t& result) override;

    bool IsOpen() const { return getHandle() != nullptr; }
    const std::deque<std::string>& GetLines() const { return m_lines; }
    EncodingKind GetEncodingKind() const { return m_encoding; }

private:
    bool Open();
    void Draw();
    void Compose(int32_t width, int32_t height);
    // One line with its glyph cells' tops at y, clipped to the view.
    void DrawLine(const std::string& line, int32_t y);
    bool SelectFont();

    std::deque<std::string> m_lines;
    std::string m_title;
    EncodingKind m_encoding = kEncodingShiftJis;
    bool m_dirty = false;
    CFileFactory m_files;                  // the glyph renderer reads no font files
    std::unique_ptr<CFontRenderer> m_font;  // made on the first drawing, for m_encoding
    bool m_fontTried = false;
    CSurface m_view;                       // the window's picture, ARGB32
};

}  // namespace velmora
