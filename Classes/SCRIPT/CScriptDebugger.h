// The stepping debugger's engine side: breakpoints, pauses and steps, the stack and variables.
#pragma once

#include "SCRIPT/ScriptServices.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {

class CMainScript;

// Holds the interpreter before a block when a breakpoint, a step or a pause asks, and answers
// what a debugger shows while it holds. Script names are those the engine opens ("main.iet",
// "sub/scene.iet"), relative to the game folder. It holds from its creation until Start, so
// breakpoints can be set before the first block runs.
class CScriptDebugger final : public IScriptWatch {
public:
    struct Breakpoint {
        int32_t line = 0;
        std::string condition;  // an expression; empty: always
    };
    // One entry of the stack, innermost first: the caret, then every call (of a file, a macro
    // or a handler) with the line of the block that made it.
    struct Frame {
        std::string file;
        int32_t line = 0;
        std::string name;  // the nearest label before the line ("*scene"), else the file
        size_t depth = 0;  // the call depth the frame runs at (0: no call)
    };
    // What the variables of a frame are shown as: the call's parameters, then the four name
    // spaces.
    enum Scope { kParameters, kGame, kGlobal, kSystem, kTemporary, kScopeCount };
    struct Stop {
        std::string reason;  // "breakpoint", "step", "pause", "exception", "entry"
        std::string text;    // the error line of an "exception"
    };

    explicit CScriptDebugger(CMainScript& script);
    ~CScriptDebugger() override;

    // Replaces the breakpoints of `file`; the lines they stand on (a line without a block
    // moves to the next one that has one, in a file already loaded).
    std::vector<int32_t> SetBreakpoints(const std::string& file, const std::vector<Breakpoint>& breakpoints);
    // Whether a script error (a level-1 log line) pauses before the next block.
    void SetStopOnErrors(bool on) { m_stopOnErrors = on; }
    // The first block may run: configuration is done.
    void Start();

    void Continue();
    void StepIn();    // to the next line, into calls, macros and handlers
    void StepOver();  // to the next line at this call depth or outside it
    void StepOut();   // to the next line outside this call
    // Pauses before the next block, or at once while the script waits (a click, a time).
    void Pause();

    bool IsPaused() const { return m_paused; }
    // The stop made since the last call, once.
    std::optional<Stop> TakeStop();

    std::vector<Frame> Frames() const;
    // Sorted name-value pairs of one scope, as the frame at `depth` sees it.
    std::vector<std::pair<std::string, std::string>> Variables(Scope scope, size_t depth) const;
    // Sets a variable of that scope (a whole number stays a number); the value it now has.
    std::string SetVariable(Scope scope, size_t depth, const std::string& name, const std::string& value);
    // The value of an engine expression as the innermost call sees it.
    std::string Evaluate(const std::string& expression);

    bool HoldBefore(uint32_t index) override;
    bool IsHolding() const override { return m_paused || !m_started; }

private:
    enum class Step { kNone, kIn, kOver, kOut };
    struct Place {
        std::string file;
        int32_t line = -1;
        size_t depth = 0;
    };

    void Resume(Step step);
    bool BreakpointAt(const std::string& file, int32_t line);
    void Hold(const std::string& reason, const std::string& text, Place place);
    // Tells the interpreter whether blocks need asking about (a breakpoint, a step, a pause).
    void Refresh();

    CMainScript& m_script;
    std::map<std::string, std::vector<Breakpoint>> m_breakpoints;  // by script name
    bool m_started = false;
    bool m_paused = false;
    bool m_stopOnErrors = false;
    bool m_pauseRequested = false;
    std::string m_pauseReason, m_pauseText;
    Step m_step = Step::kNone;
    // Where the last stop was; the blocks that follow on its line run without stopping again.
    Place m_held;
    std::optional<Stop> m_stop;
};

}  // namespace velmora
