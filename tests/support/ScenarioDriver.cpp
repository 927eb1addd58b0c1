// Runs a scenario folder through the interpreter with a fixed frame clock and scripted input.
#include "support/ScenarioDriver.h"

#include "APPLICATION/Automation.h"
#include "FILE/Folders.h"
#include "APPLICATION/Boot.h"
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTextRecorder.h"
#include "support/ScriptedInput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora::test {

// The marker keeps a variable that was never set apart from one that holds empty text.
std::string ScenarioResult::Var(const std::string& name) const
{
    auto found = variables.find(name);
    return found != variables.end() ? found->second : "<unset>";
}

bool ScenarioResult::Logged(const std::string& text) const
{
    for (const std::string& line : log) {
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::string ScenarioResult::LogText() const
{
    std::string text;
    for (const std::string& line : log)
        text += line + "\n";
    return text;
}

// Computed from the frame number, so rounding does not add up: frame 1 is 1016 and frame 60 is
// 1999. The 64-bit product matters from frame 125835 on, where 32 bits would overflow.
uint32_t FrameTime(int frame)
{
    return 1000 + static_cast<uint32_t>(static_cast<int64_t>(frame) * 17066 / 1024);
}

std::string ScenarioFolder(const std::string& name)
{
    return std::string(VELMORA_TEST_DATA) + "/scenarios/" + name;
}

ScenarioResult RunScenario(const ScenarioRun& run)
{
    ScenarioResult result;
    CScriptedInput input;
    std::string error;
    // Parse returns true on a bad line. The failure is non-fatal because gtest's fatal macros need
    // a void function; the caller gets a default result.
    if (input.Parse(run.input, error)) {
        ADD_FAILURE() << "bad input line: " << error;
        return result;
    }

    TempDir saves;
    ScopedCurrentDir inGame(run.folder);
    // The registry is shared by the whole process. It is released before and after the run so that
    // no setting passes from one scenario to the next.
    CDynamicVariables::Release();
    CDynamicVariables& registry = CDynamicVariables::Instance();
    registry.Set("GameDataPath", run.folder);
    registry.Set("SaveDataPath", saves.Path());
    SetSaveFolder(saves.Path());
    CFileFactory files;
    ReadConfiguration(files);

    {
        AutomationOptions options;
        options.seed = run.seed;
        options.fixedStep = true;
        ScriptStart start = GameSettings::FromRegistry().ScriptStartFor(options);
        start.frameRunBudget = run.frameRunBudget;
        start.runClock = run.runClock;
        CMainScript script(files, start);
        script.SetInput(input);
        script.GetLog().SetMirror(run.logLevel, [&result](const std::string& line) {
            result.log.push_back(line);
        });
        if (run.textOutput)
            script.SetTextOutput(*run.textOutput);
        if (run.setup)
            run.setup(script);
        // True means the boot failed. No frame is stepped then, but state and variables are still
        // collected below.
        if (script.Init()) {
            result.bootFailed = true;
        } else {
            for (int frame = 0; frame < run.frames; ++frame) {
                // A close event ends the run before the frame is stepped: it is not counted, and
                // `exited` stays false.
                if (input.CloseAt(frame))
                    break;
                if (run.tweens)
                    run.tweens->Advance(FrameTime(frame));
                input.Update(frame);
                script.Step(FrameTime(frame));
                result.frames = frame + 1;
                if (run.afterFrame)
                    run.afterFrame(script, frame);
                // Checked after the callback, which therefore also sees the frame that exits.
                if (script.GetState() == CMainScript::EXIT) {
                    result.exited = true;
                    result.exitFrame = frame;
                    break;
                }
            }
        }
        result.state = script.GetState();
        script.GetVariables().ForEach([&result](const std::string& name, const CVariant& value) {
            result.variables[name] = value.ToString();
        });
        // Also finds a recorder passed in by the caller; with another kind of output `printed`
        // stays empty.
        if (auto* recorder = dynamic_cast<CTextRecorder*>(&script.GetTextOutput()))
            result.printed = recorder->Printed();
    }
    // Comes after the block above, so the interpreter is destroyed while the registry still
    // exists.
    CDynamicVariables::Release();
    return result;
}

}  // namespace velmora::test
