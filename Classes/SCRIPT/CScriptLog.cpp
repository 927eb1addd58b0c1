// Formatting and routing of log lines, and the encoding conversions they need.
#include "SCRIPT/CScriptLog.h"

#include "SCRIPT/MessageGlosses.h"
#include "SCRIPT/ScriptServices.h"

#include <cstdio>

namespace velmora {

namespace {

// Bytes below 0x80 need no conversion, so callers use this to skip it for plain messages.
bool IsAscii(const char* text)
{
    for (; *text; ++text) {
        if (static_cast<unsigned char>(*text) & 0x80)
            return false;
    }
    return true;
}

void WriteToStandardError(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

CScriptLog::CScriptLog() = default;
CScriptLog::~CScriptLog()
{
    m_window = &m_noWindow;  // it may be gone already; the mirror still hears the count
    FlushRepeats();
}

void CScriptLog::SetEncodingKind(EncodingKind kind)
{
    if (kind != m_encodingKind)
        m_engineTexts.clear();
    m_encodingKind = kind;
    m_window->SetEncodingKind(kind);
}

void CScriptLog::SetWindow(ILogWindow& window)
{
    m_window = &window;
    m_window->SetEncodingKind(m_encodingKind);
}

void CScriptLog::SetMirror(int level, Mirror mirror)
{
    m_mirrorLevel = level;
    m_mirror = std::move(mirror);
}

const std::string& CScriptLog::EngineText(const char* utf8)
{
    // Looked up by content, not by pointer. Adding entries to an unordered_map leaves references
    // to existing ones valid, so a returned text lasts until the encoding changes.
    auto found = m_engineTexts.find(utf8);
    if (found != m_engineTexts.end())
        return found->second;
    std::string converted = m_encodingKind == kEncodingUtf8 ? std::string(utf8)
                                                : ConvertEncoding(utf8, "UTF-8", "CP932");
    return m_engineTexts.emplace(utf8, std::move(converted)).first->second;
}

std::string CScriptLog::ToUtf8(const std::string& text) const
{
    if (m_encodingKind == kEncodingUtf8 || IsAscii(text.c_str()))
        return text;
    return ConvertEncoding(text, "CP932", "UTF-8");
}

void CScriptLog::Write(int level, int depth, const char* format, va_list arguments)
{
    const char* localFormat =
        m_encodingKind == kEncodingUtf8 || IsAscii(format) ? format : EngineText(format).c_str();
    char buffer[kBufferSize];
    int length = std::vsnprintf(buffer, sizeof buffer, localFormat, arguments);
    if (length < 0)
        length = 0;
    // Text from called files and macros is indented by the call depth.
    size_t indent = std::min(static_cast<size_t>(depth > 0 ? depth : 0) * 2, kBufferSize);
    std::string line(indent, ' ');
    line.append(buffer, std::min(static_cast<size_t>(length), sizeof buffer - 1));

    if (level == 1 && m_errorListener)
        m_errorListener(ToUtf8(ReplaceControlCharacters(line, m_encodingKind)));
    // An error inside a tight loop would print the same line thousands of times a frame.
    if (level == m_lastLevel && line == m_lastLine) {
        ++m_repeats;
        return;
    }
    FlushRepeats();
    m_lastLine = line;
    m_lastLevel = level;
    Route(level, line);
}

void CScriptLog::EndFrame()
{
    FlushRepeats();
    // Forgetting the line makes the same message appear in full again in the next frame.
    m_lastLine.clear();
    m_lastLevel = -1;
}

void CScriptLog::FlushRepeats()
{
    if (m_repeats == 0)
        return;
    // The count lines up with the repeated line; one made only of spaces gives no indent. A line
    // that came five times was written once and is reported as repeated 4 more times.
    const size_t indent = m_lastLine.find_first_not_of(' ');
    std::string line(indent == std::string::npos ? 0 : indent, ' ');
    line += "(the line above repeated " + std::to_string(m_repeats) + " more time" + (m_repeats == 1 ? ")" : "s)");
    // Reset before routing, so a flush started from within the mirror finds nothing left to
    // report.
    m_repeats = 0;
    Route(m_lastLevel, line);
}

void CScriptLog::Route(int level, const std::string& rawLine)
{
    // A line may quote what a server or a file said: none of its bytes may steer the terminal
    // or the window it ends up in, or pass for a line end. (Converting a clean line to UTF-8
    // makes no control codes: no Shift_JIS character maps to one.)
    const bool mirrored = level <= m_mirrorLevel;
    const bool shown = (m_mode == 1 && m_window) || (m_mode == 2 && m_debug);
    if (!mirrored && !(shown && level <= m_threshold))
        return;
    const std::string line = ReplaceControlCharacters(rawLine, m_encodingKind);
    if (mirrored) {
        std::string utf8 = ToUtf8(line);
        if (const char* gloss = m_glosses ? EnglishGloss(utf8) : nullptr)
            utf8 += std::string(" -- ") + gloss;
        if (m_mirror)
            m_mirror(utf8);
        else
            WriteToStandardError(utf8);
    }
    if (m_mode == 1 && level <= m_threshold)
        m_window->AppendLine(line);
    else if (m_mode == 2 && level <= m_threshold)
        m_debug->AppendLine(line);
}

}  // namespace velmora
