// Runs a scenario folder through the interpreter with a fixed frame clock and scripted input.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora {
class CMainScript;
class CTweenRegistry;
class ITextOutput;
}  // namespace velmora

namespace velmora::test {

struct ScenarioRun {
    std::string folder;     // the game folder (system.ini, main.iet, ...)
    int frames = 600;       // at most this many frames
    std::string input;      // scripted input (ScriptedInput.h syntax)
    int logLevel = 3;       // log lines at or below it are collected
    uint32_t seed = 1;      // random generator seed
    // Replaces the text recorder (null: keep it); it must outlive the run.
    ITextOutput* textOutput = nullptr;
    // Runs after construction, before Init (extra tags, services).
    std::function<void(CMainScript&)> setup;
    // Runs after every frame's step, with the frame number.
    std::function<void(CMainScript&, int)> afterFrame;
    // Swept to the frame time before each step, as the engine's frame does (null: no tweens).
    CTweenRegistry* tweens = nullptr;
    // A frame's run of blocks ends after this many µs of `runClock` (0: on the block count
    // only, as in an engine run with -fixedstep: frames do not depend on the machine).
    uint32_t frameRunBudget = 0;
    std::function<uint64_t()> runClock;
};

struct ScenarioResult {
    bool bootFailed = false;
    bool exited = false;        // the interpreter reached EXIT
    int frames = 0;             // frames stepped
    int exitFrame = -1;         // frame in which EXIT was reached
    int state = 0;              // interpreter state after the last frame
    std::map<std::string, std::string> variables;  // the store's own table, as text
    std::vector<std::string> log;                  // UTF-8, indentation kept
    std::vector<std::string> printed;              // texts given to the text recorder

    // The variable's text; "<unset>" when absent.
    std::string Var(const std::string& name) const;
    // Whether some log line contains `text`.
    bool Logged(const std::string& text) const;
    std::string LogText() const;
};

// Frame times follow the engine's fixed step: 1000 ms + frame × 17066 / 1024 ms.
uint32_t FrameTime(int frame);

// The folder of a scenario under tests/scenarios.
std::string ScenarioFolder(const std::string& name);

// Boots the folder like the engine does (system.ini into the registry, game and save
// folders), then steps the interpreter once per frame until EXIT, a close event or the frame
// limit. The save folder is a fresh temporary folder.
ScenarioResult RunScenario(const ScenarioRun& run);

}  // namespace velmora::test
