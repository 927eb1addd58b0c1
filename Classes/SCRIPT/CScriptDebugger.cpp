// The stepping debugger's engine side: when to hold the interpreter, and what it shows then.
#include "SCRIPT/CScriptDebugger.h"

#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"

#include <algorithm>

namespace velmora {

namespace {

// An optional sign, then one to nine digits. The limit keeps the number within 32 bits: 999999999
// passes, a tenth digit makes the text count as a string, and so does a sign alone.
bool IsWholeNumber(const std::string& text)
{
    size_t i = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    return i < text.size() && text.size() - i <= 9 && text.find_first_not_of("0123456789", i) == std::string::npos;
}

// The name space a variable's name puts it in.
CScriptDebugger::Scope ScopeOf(const std::string& name)
{
    // Only a one-letter prefix counts: "g.flag" is global, while "flag", "x.flag" and "gg.flag"
    // all fall through to the game's variables.
    if (name.size() >= 2 && name[1] == '.') {
        switch (name[0]) {
        case 'g': return CScriptDebugger::kGlobal;
        case 's': return CScriptDebugger::kSystem;
        case 't': return CScriptDebugger::kTemporary;
        default: break;
        }
    }
    return CScriptDebugger::kGame;
}

}  // namespace

CScriptDebugger::CScriptDebugger(CMainScript& script) : m_script(script)
{
    m_script.SetWatch(this);
    // The listener runs when the error is logged, so it only asks for a pause; HoldBefore does the
    // holding at the next block that isn't a label. Errors logged while already paused are
    // ignored, or they would leave a second stop waiting for the resume.
    m_script.GetLog().SetErrorListener([this](const std::string& line) {
        if (!m_stopOnErrors || m_paused)
            return;
        m_pauseRequested = true;
        m_pauseReason = "exception";
        m_pauseText = line;
        Refresh();
    });
}

void CScriptDebugger::Start()
{
    m_started = true;
    Refresh();
}

// Turns the interpreter's per-block calls on only while HoldBefore could hold something. Before
// Start that is every block. Whoever changes one of these four conditions must call this
// afterwards, or stops are missed.
void CScriptDebugger::Refresh()
{
    m_script.SetWatchBlocks(!m_started || m_step != Step::kNone || m_pauseRequested || !m_breakpoints.empty());
}

// Both registrations hold a pointer to this object, so they have to go before it does.
CScriptDebugger::~CScriptDebugger()
{
    m_script.SetWatch(nullptr);
    m_script.GetLog().SetErrorListener(nullptr);
}

// Replaces the whole list of the file and returns the lines in the order given, after any move.
std::vector<int32_t> CScriptDebugger::SetBreakpoints(const std::string& file, const std::vector<Breakpoint>& breakpoints)
{
    std::vector<Breakpoint> placed = breakpoints;
    // A file the engine has read already tells where its blocks are; one not read yet is left
    // alone (reading it now would run its Lua blocks early).
    if (const CScriptCache::Blocks* blocks =
            m_script.GetScripts().Contains(file) ? m_script.GetScripts().FindBlocks(file) : nullptr) {
        for (Breakpoint& breakpoint : placed) {
            int32_t next = breakpoint.line;
            int32_t best = INT32_MAX;
            for (size_t i = 0; i < blocks->size(); ++i) {
                const int32_t line = blocks->Line(i);
                if (line >= next && line < best)
                    best = line;
            }
            if (best != INT32_MAX)
                breakpoint.line = best;
        }
    }
    std::vector<int32_t> lines;
    for (const Breakpoint& breakpoint : placed)
        lines.push_back(breakpoint.line);
    // An empty list is erased rather than stored, since Refresh takes any entry in the map as a
    // reason to keep watching.
    if (placed.empty())
        m_breakpoints.erase(file);
    else
        m_breakpoints[file] = std::move(placed);
    Refresh();
    return lines;
}

// m_held stays as it was: the step is measured from that place, and its breakpoint does not stop
// again before the line is left.
void CScriptDebugger::Resume(Step step)
{
    m_step = step;
    m_paused = false;
    m_started = true;
    Refresh();
}

void CScriptDebugger::Continue() { Resume(Step::kNone); }
void CScriptDebugger::StepIn() { Resume(Step::kIn); }
void CScriptDebugger::StepOver() { Resume(Step::kOver); }
void CScriptDebugger::StepOut() { Resume(Step::kOut); }

void CScriptDebugger::Pause()
{
    if (m_paused)
        return;
    // A script that waits runs no block the pause could stand before: it pauses where it is.
    if (m_started && m_script.GetState() != CMainScript::RUN) {
        // The first frame is the caret's own, and its depth is the call stack's size, just as
        // HoldBefore counts it, so a later step compares correctly.
        const auto frames = Frames();
        Hold("pause", "", {frames.front().file, frames.front().line, frames.front().depth});
        return;
    }
    m_pauseRequested = true;
    m_pauseReason = "pause";
    m_pauseText.clear();
    Refresh();
}

// The swap empties m_stop, so a stop is handed out once; later calls return nothing until the next
// Hold.
std::optional<CScriptDebugger::Stop> CScriptDebugger::TakeStop()
{
    std::optional<Stop> stop;
    stop.swap(m_stop);
    return stop;
}

// Clears the step and the pause request that led here, otherwise the next resume would stop again
// at once. Refresh comes last because it reads both.
void CScriptDebugger::Hold(const std::string& reason, const std::string& text, Place place)
{
    m_paused = true;
    m_step = Step::kNone;
    m_pauseRequested = false;
    m_held = std::move(place);
    m_stop = Stop{reason, text};
    Refresh();
}

bool CScriptDebugger::BreakpointAt(const std::string& file, int32_t line)
{
    auto found = m_breakpoints.find(file);
    if (found == m_breakpoints.end())
        return false;
    // The condition is evaluated only on a matching line, and one breakpoint that holds is enough
    // when several share the line.
    for (const Breakpoint& breakpoint : found->second) {
        if (breakpoint.line == line &&
            (breakpoint.condition.empty() || m_script.GetVariables().IsTrue(breakpoint.condition)))
            return true;
    }
    return false;
}

// Returns true to hold the interpreter before block `index`. A requested pause goes before a step,
// and a step before a breakpoint, which decides the reason reported.
bool CScriptDebugger::HoldBefore(uint32_t index)
{
    // Held without recording a stop, so TakeStop reports nothing for the wait before Start.
    if (!m_started)
        return true;
    if (m_step == Step::kNone && !m_pauseRequested && m_breakpoints.empty())
        return false;  // only until Refresh has told the interpreter
    const CScriptCache::Blocks* blocks = m_script.CurrentBlocks(index);
    if (!blocks || index >= blocks->size())
        return false;
    // A label does nothing: a call lands on the block after it.
    if (blocks->Type(index) == CScriptBlock::kLabel)
        return false;
    const int32_t line = blocks->Line(index);
    const size_t depth = m_script.GetCallStack().size();
    const std::string& file = m_script.GetCaret().file;
    // Several blocks can share a line; depth and file are compared too, so the same line number in
    // a called file counts as another place.
    const bool sameLine = line == m_held.line && depth == m_held.depth && file == m_held.file;
    if (!sameLine)
        m_held.line = -1;  // the held line is left: its breakpoint may stop again later
    if (m_pauseRequested) {
        Hold(m_pauseReason, m_pauseText, {file, line, depth});
        return true;
    }
    bool stop = false;
    switch (m_step) {
    case Step::kIn: stop = !sameLine; break;
    case Step::kOver: stop = !sameLine && depth <= m_held.depth; break;
    case Step::kOut: stop = depth < m_held.depth; break;
    case Step::kNone: break;
    }
    if (stop) {
        Hold("step", "", {file, line, depth});
        return true;
    }
    if (!sameLine && BreakpointAt(file, line)) {
        Hold("breakpoint", "", {file, line, depth});
        return true;
    }
    return false;
}

std::vector<CScriptDebugger::Frame> CScriptDebugger::Frames() const
{
    CScriptCache& scripts = m_script.GetScripts();
    auto frame = [&scripts](const std::string& file, int64_t index, size_t depth) {
        Frame out{file, 0, file, depth};
        const CScriptCache::Blocks* blocks = scripts.Contains(file) ? scripts.FindBlocks(file) : nullptr;
        if (!blocks || blocks->empty())
            return out;
        // The index may lie outside the file: a saved index of 0 arrives as -1 and becomes 0, and
        // one past the end becomes the last block.
        index = std::clamp<int64_t>(index, 0, static_cast<int64_t>(blocks->size()) - 1);
        out.line = blocks->Line(static_cast<size_t>(index));
        // The frame is named after the nearest label at or above the block, or after the file when
        // there is none.
        for (int64_t i = index; i >= 0; --i) {
            if (blocks->Type(static_cast<size_t>(i)) == CScriptBlock::kLabel) {
                out.name = "*" + std::string(blocks->Text(static_cast<size_t>(i)));
                break;
            }
        }
        return out;
    };
    // Innermost frame first. The caret's depth is the stack size and the entry at i has depth i,
    // the numbers Variables and SetVariable expect.
    const auto& stack = m_script.GetCallStack();
    const CMainScript::CCaret& caret = const_cast<CMainScript&>(m_script).GetCaret();
    std::vector<Frame> frames{frame(caret.file, caret.index, stack.size())};
    // A saved caret stands after the block that made the call.
    for (size_t i = stack.size(); i-- > 0;)
        frames.push_back(frame(stack[i].file, static_cast<int64_t>(stack[i].index) - 1, i));
    return frames;
}

std::vector<std::pair<std::string, std::string>> CScriptDebugger::Variables(Scope scope, size_t depth) const
{
    std::vector<std::pair<std::string, std::string>> out;
    CKelVariables& variables = m_script.GetVariables();
    if (scope == kParameters) {
        // Depth 0 is outside any call and has no parameters; depth 1 reads scope 0.
        if (CKelVariables* parameters = depth > 0 ? variables.ScopeAt(depth - 1) : nullptr)
            parameters->ForEach([&](const std::string& name, const CVariant& value) { out.emplace_back(name, value.ToString()); });
    } else {
        variables.ForEach([&](const std::string& name, const CVariant& value) {
            if (ScopeOf(name) == scope)
                out.emplace_back(name, value.ToString());
        });
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Returns the value as read back from the table, or an empty string when the frame has no
// parameters. Outside parameters, the name's own prefix picks the name space.
std::string CScriptDebugger::SetVariable(Scope scope, size_t depth, const std::string& name, const std::string& value)
{
    CKelVariables& variables = m_script.GetVariables();
    CVariables* table = &variables;
    if (scope == kParameters) {
        CKelVariables* parameters = depth > 0 ? variables.ScopeAt(depth - 1) : nullptr;
        if (!parameters)
            return std::string();
        table = parameters;
    }
    std::string text = value;
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    // Tests the text before its quotes were removed: 12 is stored as a number, "12" in quotes as a
    // string.
    if (IsWholeNumber(value))
        table->SetInt(name, StrToInt(value));
    else
        table->SetString(name, text);
    return table->GetString(name);
}

std::string CScriptDebugger::Evaluate(const std::string& expression)
{
    return m_script.GetVariables().Dereference(expression);
}

}  // namespace velmora
