// The log window: a small always-on-top window that collects and shows the scenario's log lines.
#include "APPLICATION/CLogWindow.h"

#include "BASE/Encoding.h"
#include "TEXT/CFontRenderer.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace velmora {

namespace {
std::unique_ptr<CLogWindow>& Slot()
{
    static std::unique_ptr<CLogWindow> instance;
    return instance;
}

// The Japanese desktop's gothic face, named in the renderer's encoding; fontconfig finds the
// installed face that stands in for it.
const char* GothicFace(EncodingKind encoding)
{
    switch (encoding) {
    case kEncodingUtf8: return "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";
    case kEncodingEucJp: return "\xA3\xCD\xA3\xD3 \xA5\xB4\xA5\xB7\xA5\xC3\xA5\xAF";
    default: return "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E";
    }
}

// dst := src over dst for straight alpha, one channel.
inline uint8_t Over(uint8_t src, uint8_t dst, uint32_t alpha)
{
    return static_cast<uint8_t>((src * alpha + dst * (255 - alpha) + 127) / 255);
}
}  // namespace

CLogWindow::CLogWindow(IWindowSystem& system) : CWindow(system) {}

CLogWindow::~CLogWindow() = default;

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
    m_dirty = true;
}

void CLogWindow::SetEncodingKind(EncodingKind kind)
{
    if (kind == m_encoding)
        return;
    m_encoding = kind;
    m_font.reset();  // its face name and glyph codes belong to the old encoding
    m_fontTried = false;
    m_dirty = true;
}

void CLogWindow::Refresh()
{
    if (m_dirty)
        Draw();
}

void CLogWindow::Draw()
{
    if (!IsOpen())
        return;  // the next line opens the window and draws it
    m_dirty = false;
    WindowSize client = m_native->GetClientSize();
    if (client.width < 1 || client.height < 1)
        return;
    Compose(client.width, client.height);
    m_native->ShowPixels(m_view);
}

bool CLogWindow::SelectFont()
{
    if (!m_fontTried) {
        m_fontTried = true;
        m_font = std::make_unique<CFontRenderer>(std::make_shared<CSurfaceFactory>(), nullptr, m_files);
        m_font->setEncoding(m_encoding);
        // A face that cannot be had leaves only the background; the lines stay kept.
        if (m_font->setFont(false, GothicFace(m_encoding), kFontSize, false, false, false, false))
            m_font.reset();
    }
    return m_font != nullptr;
}

void CLogWindow::Compose(int32_t width, int32_t height)
{
    if (m_view.getWidth() != width || m_view.getHeight() != height) {
        if (m_view.create(width, height, ISurface::PIXEL_ARGB32))
            return;
    }
    m_view.fill(kBackground);
    if (!SelectFont())
        return;
    // Bottom up: the newest line's cells end at the bottom edge; a partly visible line on top
    // is drawn clipped.
    int32_t y = height - kLineHeight;
    for (auto line = m_lines.rbegin(); line != m_lines.rend() && y > -kLineHeight; ++line, y -= kLineHeight)
        DrawLine(*line, y);
}

void CLogWindow::DrawLine(const std::string& line, int32_t y)
{
    const int32_t width = m_view.getWidth(), height = m_view.getHeight();
    int32_t x = kMargin;
    for (size_t pos = 0; pos < line.size() && x < width;) {
        size_t length = CharacterLength(line.data(), pos, line.size(), m_encoding);
        std::string character = line.substr(pos, length);
        pos += length;
        if (character == "\t")
            character = " ";
        const CFontRenderer::CClippedSurface glyph = m_font->getGlyph(m_font->charCode(character), kTextColor, 0, 0);
        if (glyph.isEmpty()) {
            x += m_font->getAverageWidth();  // a character the face lacks keeps its place
            continue;
        }
        const CRect& cell = glyph.getRect();
        ISurface& atlas = *glyph.getSurface();
        atlas.lock();
        const int32_t rows = std::min(cell.getHeight(), height - y);
        const int32_t columns = std::min(cell.getWidth(), width - x);
        for (int32_t row = std::max(0, -y); row < rows; ++row) {
            const uint8_t* src = atlas.getRow(cell.getTop() + row) + 4 * cell.getLeft();
            uint8_t* dst = m_view.getRow(y + row) + 4 * x;
            for (int32_t column = 0; column < columns; ++column, src += 4, dst += 4) {
                const uint32_t alpha = src[3];
                if (alpha == 0)
                    continue;
                dst[0] = Over(src[0], dst[0], alpha);
                dst[1] = Over(src[1], dst[1], alpha);
                dst[2] = Over(src[2], dst[2], alpha);
            }
        }
        atlas.unlock();
        x += cell.getWidth();
    }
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
    } else if (message.type == MessageType::kSize || message.type == MessageType::kExpose) {
        Draw();
    }
    return true;
}

}  // namespace velmora
