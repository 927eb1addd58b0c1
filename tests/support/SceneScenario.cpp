// Scenario runs with a scene attached to the interpreter.
#include "support/SceneScenario.h"

#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/LayerTags.h"
#include "TEXT/CMessageLayers.h"

namespace velmora::test {

LayerResult RunLayers(const LayerRun& run)
{
    LayerResult out;
    out.tweens = std::make_unique<CTweenRegistry>();
    out.files = std::make_unique<CFileFactory>();
    out.scene = std::make_unique<CMainScreen>(*out.files, *out.tweens, 64u << 20);
    CMainScreen& scene = *out.scene;
    if (run.prepare)
        run.prepare(scene);
    std::unique_ptr<CLayerTags> layerTags;  // outlives the interpreter's last step
    std::unique_ptr<CMessageLayers> messageLayers;  // outlives the interpreter
    ScenarioRun scenario;
    scenario.folder = run.game->Folder();
    scenario.frames = run.frames;
    scenario.logLevel = run.logLevel;
    scenario.input = run.input;
    scenario.setup = [&](CMainScript& script) {
        layerTags = AttachScene(script, scene);
        if (run.messageLayers)
            messageLayers = AttachMessageLayers(script, scene, *out.files);
        if (run.setup)
            run.setup(script);
    };
    scenario.afterFrame = [&](CMainScript& script, int frame) {
        script.GetVariables().ForEach([&](const std::string& name, const CVariant&) { out.first.emplace(name, frame); });
        if (run.observe)
            run.observe(script, scene, frame);
        // What the next frame does before its step (its first sweep is frame 0's: empty).
        out.tweens->Advance(FrameTime(frame + 1));
        scene.Update();
    };
    out.result = RunScenario(scenario);
    messageLayers.reset();
    // The interpreter is gone: no leftover tween may call back into it.
    out.tweens->Clear();
    return out;
}

CMessageLayers& MessageLayers(CMainScript& script) { return dynamic_cast<CMessageLayers&>(script.GetTextOutput()); }

}  // namespace velmora::test
