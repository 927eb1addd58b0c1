// The interpreter's log: levels, the debug mode's routing and the stderr mirror.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/ScriptServices.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace velmora {

// Levels: 0 debugprint without level, 1 errors, 2 warnings, 3 the execution trace.
// A line is routed twice, independently:
//  - by the debug mode the scenario chose with `debug`: 0 nowhere, 1 the log window,
//    2 the debug channel, 3 nowhere (the debug server takes no log text), and only when its
//    level is at or below the scenario's threshold;
//  - to the mirror (stderr for `-log LEVEL`, or a test's collector) when its level is at or
//    below the mirror level, whatever the debug mode says. The trace is produced only while
//    the debug mode is not 0, so `-log 3` shows it once a scenario says [debug mode=1].
// Lines are byte strings in the game's encoding: engine message texts, written in UTF-8 in the
// source, are converted once to that encoding before use, so a line never mixes encodings.
// The mirror receives UTF-8. Whatever a line quotes, it reaches every output with its control
// characters made '?' (ReplaceControlCharacters): one line stays one line.
class CScriptLog final {
public:
    using Mirror = std::function<void(const std::string& utf8Line)>;
    // Largest formatted message; longer ones are cut.
    static constexpr size_t kBufferSize = 10240;

    CScriptLog();
    ~CScriptLog();

    // 0 Shift_JIS (converted as CP932), 2 UTF-8.
    void SetEncodingKind(EncodingKind kind);
    EncodingKind GetEncodingKind() const { return m_encodingKind; }

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetThreshold(int level) { m_threshold = level; }
    int GetThreshold() const { return m_threshold; }
    // Not owned; until one is set, the lines of mode 1 go nowhere.
    void SetWindow(ILogWindow& window);
    // Not owned; until one is set, the lines of mode 2 go nowhere. The frame step and the
    // debug tag reach the channel and the server through it.
    void SetDebug(IScriptDebug& debug) { m_debug = &debug; }
    IScriptDebug& GetDebug() const { return *m_debug; }

    // Lines at or below `level` also go to `mirror` (null: standard error). Level 0 or less
    // mirrors nothing but debugprint's level-0 lines; a negative level mirrors nothing.
    void SetMirror(int level, Mirror mirror = nullptr);
    int GetMirrorLevel() const { return m_mirrorLevel; }
    // When on, a mirrored line that holds a known Japanese message gets its English gloss
    // after " -- "; the log window and the debug channel keep the exact line.
    void SetGlosses(bool on) { m_glosses = on; }
    // Told of every level-1 line as it is written (UTF-8), wherever the line goes: a debugger
    // that stops on script errors.
    void SetErrorListener(Mirror listener) { m_errorListener = std::move(listener); }

    // Whether a line of `level` would go anywhere; callers skip building costly lines.
    bool Wants(int level) const
    {
        return level <= m_mirrorLevel || (m_mode != 0 && level <= m_threshold);
    }

    // Formats `format` (engine text in UTF-8, converted) with `arguments` (game encoding) and
    // routes the line, indented by two spaces per `depth`.
    void Write(int level, int depth, const char* format, va_list arguments);

    // Ends the frame's run of repeated lines: a line equal to the one just written (same
    // level) is counted instead of written, and the count follows as one line when another
    // line comes, the frame ends or the log goes.
    void EndFrame();
    // `utf8` in the game's encoding (cached per text).
    const std::string& EngineText(const char* utf8);
    // `text` (game encoding) in UTF-8; bytes that do not convert become '?'.
    std::string ToUtf8(const std::string& text) const;

private:
    void Route(int level, const std::string& line);
    void FlushRepeats();

    std::string m_lastLine;  // the frame's last line written, and its level
    int m_lastLevel = -1;
    uint32_t m_repeats = 0;  // how often it came again since
    EncodingKind m_encodingKind = kEncodingShiftJis;
    int m_mode = 0;
    int m_threshold = 3;
    int m_mirrorLevel = -1;
    bool m_glosses = false;
    Mirror m_mirror;
    Mirror m_errorListener;
    CNoLogWindow m_noWindow;
    CNoDebug m_noDebug;
    ILogWindow* m_window = &m_noWindow;  // never null
    IScriptDebug* m_debug = &m_noDebug;  // never null
    std::unordered_map<std::string, std::string> m_engineTexts;
};

}  // namespace velmora
