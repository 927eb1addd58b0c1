// scetween, scein and sceout on real message layers: the rule lists they fill and play.
#include "support/SceneScenario.h"

#include "GRAPHICS/Easing.h"
#include "SCRIPT/CMainScript.h"
#include "TEXT/CLinkableTextRenderer.h"
#include "TEXT/CMessageLayers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora::test {
namespace {

// Flattens a rule list into one string, one bracketed entry per rule in list order, so a single
// comparison checks the number of rules, their order and every printed field. An empty list gives
// an empty string.
std::string Describe(const CMessageLayers::TweenList& list)
{
    std::ostringstream out;
    for (const CTextRenderer::CTweenInfo& r : list)
        out << "[" << r.param << (r.entire ? "e" : "") << " ease=" << r.ease << " diff=" << r.diff << " msec=" << r.msec
            << " delay=" << r.delay << (r.randomdelay ? " random" : "") << (r.isOut ? " out" : " in") << "]";
    return out.str();
}

// Each type fills its own list; init clears only the list it names; the backlog's lists are
// shared by every layer. Scales are given in percent and kept in 16.16.
TEST(SceneTween, FillsAndClearsTheNamedLists)
{
    // The tags cover valid rules as well as an unknown ease, param, type and mode. The
    // backlog_up_in list is filled from one layer and cleared after chgmsg has switched to
    // another.
    Game game = Game::Script(
        "[scetween mode=add type=in param=xscale diff=150 msec=300 delay=20 ease=easeout_quad]\n"
        "[scetween mode=add type=in param=entirealpha diff=-255 msec=200 ease=none randomdelay=1]\n"
        "[scetween mode=add type=out param=top diff=10 msec=100 ease=bogus randomdelay=0]\n"
        "[scetween mode=add type=hide param=entirerotate diff=90]\n"
        "[scetween mode=add type=show param=nosuch diff=5]\n"
        "[scetween mode=add type=nosuch param=left diff=5]\n"
        "[scetween mode=other type=show param=left diff=5]\n"
        "[scetween mode=add type=backlog_up_in param=left diff=5]\n"
        "[scetween mode=add type=backlog_down_out param=yscale diff=-50]\n"
        "[scetween mode=init type=hide]\n"
        "[chgmsg id=other][scetween mode=init type=backlog_up_in][/chgmsg]\n"
        "[stop]\n");
    LayerRun run;
    run.game = &game;
    run.frames = 3;
    run.messageLayers = true;
    std::string in, out, show, hide, backlog, other;
    // The lists are copied into strings once, at frame 1, because the expectations run only after
    // RunLayers has returned.
    run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
        if (frame != 1)
            return;
        CMessageLayers& layers = MessageLayers(script);
        const CMessageLayers::AnimationLists& lists = layers.FindLayer("")->animations;
        in = Describe(lists.in);
        out = Describe(lists.out);
        show = Describe(lists.show);
        hide = Describe(lists.hide);
        backlog = Describe(layers.BacklogAnimations().upIn) + "|" + Describe(layers.BacklogAnimations().downOut);
        if (const CMessageLayers::MessageLayer* layer = layers.FindLayer("other"))
            other = Describe(layer->animations.in);
    };
    RunLayers(run);
    // A scale of 150 percent becomes 150 * 65536 / 100 = 98304, while the alpha diff stays -255
    // unscaled. The omitted delay reads 0.
    EXPECT_EQ(in, "[3 ease=" + std::to_string(EaseFromName("easeout_quad")) +
                      " diff=98304 msec=300 delay=20 in][2e ease=0 diff=-255 msec=200 delay=0 random in]");
    // The unknown ease name gives 31, the same value the rules below get with no ease at all;
    // randomdelay=0 leaves the flag off.
    EXPECT_EQ(out, "[1 ease=31 diff=10 msec=100 delay=0 out]");
    EXPECT_EQ(show, "[6 ease=31 diff=5 msec=0 delay=0 in]") << "an unknown param still makes a rule";
    EXPECT_EQ(hide, "") << "init cleared it";
    // Left of the bar is the cleared upIn list, right of it downOut, where -50 percent becomes -50
    // * 65536 / 100 = -32768.
    EXPECT_EQ(backlog, "|[4 ease=31 diff=-32768 msec=0 delay=0 out]") << "cleared from another layer";
    EXPECT_EQ(other, "");
}

// scein finishes the characters still appearing and starts the show rules on the page;
// sceout the hide rules. Both go into the page's history; scetween does not.
TEST(SceneTween, SceneInAndOutPlayTheirListsAndAreRecorded)
{
    // Both lists are filled before the text and the two scene tags, so sceout and scein each have
    // a rule to play.
    Game game = Game::Script(
        "[scetween mode=add type=hide param=entirealpha diff=-255 msec=500]\n"
        "[scetween mode=add type=show param=entirealpha diff=-255 msec=500]\n"
        "Text[sceout][scein][stop]\n");
    LayerRun run;
    run.game = &game;
    run.frames = 4;
    run.messageLayers = true;
    std::vector<std::string> history;
    run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
        // Reading in one frame only keeps the entries from being appended again in later frames.
        if (frame != 2)
            return;
        for (const CScriptBlock& block : MessageLayers(script).FindLayer("")->history)
            history.push_back(block.text);
    };
    RunLayers(run);
    // This must stop the test on failure, since size() - 2 is unsigned and would wrap around for a
    // shorter history.
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2], "sceout");
    EXPECT_EQ(history.back(), "scein");
    for (const std::string& text : history)
        EXPECT_NE(text, "scetween");
}

}  // namespace
}  // namespace velmora::test
