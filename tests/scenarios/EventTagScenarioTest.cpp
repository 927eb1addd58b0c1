// The system-event and key-binding tags through the interpreter with the scene attached.
#include "support/SceneScenario.h"

#include "GRAPHICS/LayerEventTags.h"
#include "SCRIPT/CPlayModes.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

// Each seton tag fills its event's block; a mode change runs it; the delon tag empties it.
TEST(EventTagScenario, SystemEventTagsFillTheBlocksTheModeChangesRun)
{
    // In frame 0 the script reaches [stop] with both automode blocks and the hide block filled,
    // while the direction block and the binding of key 65 are filled and emptied again before it.
    // The lines after *out lie past [stop], so f.out can be set only by the jump of the out
    // handler.
    Game game = Game::Script("[setonautomodein handler=var name=f.in data=1]\n"
                             "[setonautomodeout label=out]\n"
                             "[setonhidein handler=var name=f.hidden data=1]\n"
                             "[setondirchg handler=var name=f.turned data=1][delondirchg]\n"
                             "[setonpush key=65 handler=var name=f.a data=1][delonpush key=65]\n"
                             "[stop]\n*out\n[var name=f.out data=1][stop]\n");
    std::unique_ptr<CLayerEventTags> events;  // outlives the run's last step
    CMainScreen* scene = nullptr;
    LayerRun run;
    run.game = &game;
    run.frames = 3;
    // The setup step dereferences this pointer, so prepare has to run before it and hand the scene
    // over.
    run.prepare = [&](CMainScreen& s) { scene = &s; };
    run.setup = [&](CMainScript& script) { events = AttachLayerEvents(script, *scene); };
    run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
        // The modes are switched once, in frame 0; the two frames left let the script run on from
        // *out after the jump.
        if (frame != 0)
            return;
        EXPECT_EQ(script.GetState(), CMainScript::STOP);
        EXPECT_EQ(script.GetHandler(CMainScript::EVENT_DIRECTION_CHANGE).text, "") << "delondirchg empties it";
        EXPECT_TRUE(script.GetKeyBindings().empty());
        EXPECT_EQ(script.GetHandler(CMainScript::EVENT_AUTOMODE_OUT).GetAttribute("file"), "main.iet")
            << "a label jumps within the file that set it";
        EXPECT_FALSE(script.GetHandler(CMainScript::EVENT_AUTOMODE_IN).HasAttribute("file"))
            << "a tag-only handler must not jump";
        script.GetPlayModes().SetAutomodeAllowed(true);
        script.GetPlayModes().SetAutomode(true);
        EXPECT_EQ(script.GetVariables().GetString("f.in"), "1") << "run at once in STOP";
        EXPECT_EQ(script.GetState(), CMainScript::STOP);
        // The state is still RUN after this call, so the [stop] behind *out has not been executed
        // yet. That is why f.out is checked after RunLayers and not here.
        script.GetPlayModes().SetAutomode(false);
        EXPECT_EQ(script.GetState(), CMainScript::RUN) << "the out handler jumped";
    };
    LayerResult result = RunLayers(run);
    EXPECT_EQ(result.result.Var("f.out"), "1");
    EXPECT_EQ(result.result.Var("f.turned"), "<unset>");
    EXPECT_EQ(result.result.LogText(), "");
}

}  // namespace
}  // namespace velmora::test
