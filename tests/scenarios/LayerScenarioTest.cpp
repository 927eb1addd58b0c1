// Scenarios of layers and tweens run through the interpreter with the scene, and through the
// engine executable: generations and flip, paths, properties, the layer history, failures.
#include "support/SceneScenario.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/LayerTags.h"
#include "GRAPHICS/PNG/CPng.h"
#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

namespace velmora::test {
namespace {

// Linear value of a run from `from` to `to` over [start, end] at `now`, truncated.
int32_t Linear(uint32_t now, uint32_t start, uint32_t end, double from, double to)
{
    // The times are unsigned, so this test must come first: with now below start, now - start
    // would wrap to a huge number instead of going negative.
    if (now <= start)
        return static_cast<int32_t>(from);
    // Also covers an empty run. When start equals end, a later now returns here, so the division
    // below has a divisor above zero.
    if (now >= end)
        return static_cast<int32_t>(to);
    // The factor to - from is a double, which keeps the whole expression in floating point.
    // Integer arithmetic would lose the fraction of a step before the final cast.
    return static_cast<int32_t>(from + (to - from) * (now - start) / (end - start));
}

// Names come in the iteration order of the child container, and the expected lists in the tests
// are written in that order. Back children are left out, so a layer that has not been flipped in
// does not appear.
std::vector<std::string> FrontNames(const CKelLayer& node)
{
    std::vector<std::string> names;
    for (const auto& entry : node.getFrontChildren())
        names.push_back(entry.first);
    return names;
}

// The front generation below `node`, one line per node with everything a tag can set.
void Dump(const CKelLayer& node, const std::string& path, std::ostringstream& out)
{
    // Placement values are read from the front object, not from the node, so an edit that still
    // waits for flip leaves the text unchanged. Kind, threshold and draggable come from the node
    // itself.
    const IDisplayObject& o = *node.getFrontObject();
    const CRect& clip = o.getClip();
    out << path << " kind=" << node.getKind() << " left=" << o.getLeft() << " top=" << o.getTop()
        << " alpha=" << o.getAlpha() << " anchor=" << o.getAnchorX() << "," << o.getAnchorY()
        << " scale=" << o.getXScale() << "," << o.getYScale() << " rotate=" << o.getRotate()
        << " reverse=" << o.getReverseX() << o.getReverseY() << " visible=" << o.getVisible() << " clip="
        << clip.getLeft() << "," << clip.getTop() << "," << clip.getWidth() << "," << clip.getHeight()
        << " mode=" << o.getLayerMode() << " threshold=" << node.getClickableThreshold()
        << " draggable=" << node.getDraggable() << " size=" << o.getWidth() << "x" << o.getHeight() << "\n";
    // The path grows by one name for each level, as in "/ch/face". The cast to a reference throws
    // std::bad_cast if a child is of another type, so such a child fails the test loudly instead
    // of being skipped.
    for (const auto& [name, child] : node.getFrontChildren())
        Dump(dynamic_cast<const CKelLayer&>(*child), path + "/" + name, out);
}

// Starts at the root with an empty path, which is why the root's line in the expected texts begins
// with a space and its children with a slash.
std::string Dump(const CMainScreen& scene)
{
    std::ostringstream out;
    Dump(*scene.GetRoot(), "", out);
    return out.str();
}

// The history as "path: tag attr=value ...; tag ..." lines.
std::string History(const CMainScreen& scene)
{
    std::ostringstream out;
    // The const_cast lets this helper take a const scene like Dump does; the loop itself only
    // reads the records. The expected strings list attributes by key and not as the script wrote
    // them: "[lyc id=a file=img]" comes out as "lyc file=img id=a".
    for (const auto& [path, blocks] : const_cast<CMainScreen&>(scene).GetLayerHistory().GetRecords()) {
        out << path << ":";
        for (const CScriptBlock& block : blocks) {
            out << " " << block.text;
            for (const auto& [key, value] : block.attributes)
                out << " " << key << "=" << value;
            out << ";";
        }
        out << "\n";
    }
    return out.str();
}

class LayerScenario : public testing::Test {};

// Follows one script through numbered steps. The script publishes its progress in f.step, and the
// observer compares the front and back generations at each step, so a change that reaches the
// picture too early is caught as well as one that never arrives.
TEST_F(LayerScenario, ChangesShowOnlyAfterFlip)
{
    Game game = Game::Copy("layers");
    game.Image("bg", 8, 6).Image("face", 5, 3);
    std::map<std::string, int> steps;
    LayerRun run;
    run.game = &game;
    run.observe = [&](CMainScript& script, CMainScreen& scene, int frame) {
        const std::string step = script.GetVariables().GetString("f.step");
        // A step can last several frames. emplace fails for a step already seen, so its checks run
        // once, in the first frame where it is observed. The map also serves after the run to
        // prove that step 5 was reached.
        if (!steps.emplace(step, frame).second)
            return;
        const CKelLayer& root = *scene.GetRoot();
        SCOPED_TRACE("step " + step);
        if (step == "1") {
            EXPECT_TRUE(root.getFrontChildren().empty()) << "nothing shows before flip";
            // findLayerRaw finds bg although the root has no front children yet, so it looks among
            // the back children. Step 3 shows the reverse: ch is still in front but is no longer
            // found.
            CKelLayer::Ptr bg = root.findLayerRaw("bg");
            // A failing ASSERT inside this lambda returns from the lambda alone. It protects the
            // dereferences below, while the run and the later steps go on.
            ASSERT_NE(bg, nullptr);
            EXPECT_EQ(bg->getBackObject()->getLeft(), 10);
            EXPECT_EQ(bg->getLeft(), 0) << "lyprop edits the back generation";
        } else if (step == "2") {
            EXPECT_EQ(FrontNames(root), std::vector<std::string>{"bg"});
            const IDisplayObject& bg = *root.getFrontChildren().at("bg");
            EXPECT_EQ(bg.getLeft(), 10);
            EXPECT_EQ(bg.getTop(), 20);
            // The image is 8 by 6, so half of each side gives the anchor 4,3.
            EXPECT_EQ(bg.getAnchorX(), 4) << "a new layer turns about its centre";
            EXPECT_EQ(bg.getAnchorY(), 3);
            CKelLayer::Ptr face = root.findLayerRaw("ch.face");
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->getClickableThreshold(), 40) << "threshold and dragging act at once";
            EXPECT_TRUE(face->getDraggable());
        } else if (step == "3") {
            EXPECT_EQ(FrontNames(root), (std::vector<std::string>{"bg", "ch"})) << "deleted, but shown until flip";
            EXPECT_EQ(root.findLayerRaw("ch"), nullptr);
            EXPECT_EQ(root.getLeft(), 0);
            EXPECT_EQ(root.getBackObject()->getLeft(), 5);
        } else if (step == "4") {
            EXPECT_EQ(FrontNames(root), std::vector<std::string>{"bg"});
            EXPECT_EQ(root.getLeft(), 5) << "lyprop id=! moves the whole tree";
        }
    };
    LayerResult result = RunLayers(run);
    EXPECT_EQ(steps.count("5"), 1u);
    EXPECT_EQ(result.result.LogText(),
              "main.iet(27): [lyc id=\"ch.hand\"] レイヤー ch は画像のレイヤーなので、その下にレイヤーは置けません。\n");
    // The picture after the last flip. The ch shown here is a new image layer made from bg, so it
    // has size 8x6 and no face below it. Scale 65536 stands for 100%, and a clip of all zeros
    // means that the whole image is shown.
    EXPECT_EQ(Dump(*result.scene),
              " kind=0 left=5 top=0 alpha=255 anchor=0,0 scale=65536,65536 rotate=0 reverse=00 visible=1 "
              "clip=0,0,0,0 mode=0 threshold=0 draggable=0 size=0x0\n"
              "/bg kind=2 left=10 top=20 alpha=255 anchor=4,3 scale=65536,65536 rotate=0 reverse=00 visible=1 "
              "clip=0,0,0,0 mode=0 threshold=0 draggable=0 size=8x6\n"
              "/ch kind=2 left=0 top=0 alpha=255 anchor=4,3 scale=65536,65536 rotate=0 reverse=00 visible=1 "
              "clip=0,0,0,0 mode=0 threshold=0 draggable=0 size=8x6\n");
    // Nothing remains of the first ch and its face: deleting them removed their records, so ch has
    // just the lyc that made it again.
    EXPECT_EQ(History(*result.scene),
              "!: lyprop id=! left=5;\n"
              "bg: lyc file=bg id=bg; lyprop id=bg left=10 top=20;\n"
              "ch: lyc file=bg id=ch;\n");
}

// Runs a table of attribute texts in a single script. Each case gets a layer of its own, so no
// value can leak from one case into the next, and a failing check is traced by its attribute text.
TEST_F(LayerScenario, EveryLypropAttributeIsReadAsLayersReadIt)
{
    struct Case {
        const char* attributes;
        std::function<void(const CKelLayer&)> check;
    };
    // Expected scales are the percentage times 65536 / 100, truncated: 150 gives 98304, 1 gives
    // 655.36 and so 655, and -50 gives -32768. Rotation keeps the remainder by 360 with its sign:
    // 450 becomes 90, while -30 stays. An attribute given twice takes the last value, as the
    // layermode pair shows.
    const std::vector<Case> cases = {
        {"left=12", [](const CKelLayer& l) { EXPECT_EQ(l.getLeft(), 12); }},
        {"left=\" -7px\"", [](const CKelLayer& l) { EXPECT_EQ(l.getLeft(), -7); }},
        {"top=abc", [](const CKelLayer& l) { EXPECT_EQ(l.getTop(), 0); }},
        {"top=33", [](const CKelLayer& l) { EXPECT_EQ(l.getTop(), 33); }},
        {"alpha=128", [](const CKelLayer& l) { EXPECT_EQ(l.getAlpha(), 128); EXPECT_EQ(l.getShownAlpha(), 128); }},
        {"alpha=300", [](const CKelLayer& l) { EXPECT_EQ(l.getAlpha(), 300) << "not clamped"; }},
        {"left=1", [](const CKelLayer& l) { EXPECT_EQ(l.getShownAlpha(), 255) << "no alpha given"; }},
        {"anchorx=9 anchory=-2", [](const CKelLayer& l) { EXPECT_EQ(l.getAnchorX(), 9); EXPECT_EQ(l.getAnchorY(), -2); }},
        {"rotate=450", [](const CKelLayer& l) { EXPECT_EQ(l.getRotate(), 90); }},
        {"rotate=-30", [](const CKelLayer& l) { EXPECT_EQ(l.getRotate(), -30); }},
        {"rotate=360", [](const CKelLayer& l) { EXPECT_EQ(l.getRotate(), 0); }},
        {"xscale=150", [](const CKelLayer& l) { EXPECT_EQ(l.getXScale(), 98304); }},
        {"xscale=100", [](const CKelLayer& l) { EXPECT_EQ(l.getXScale(), 65536); }},
        {"xscale=1", [](const CKelLayer& l) { EXPECT_EQ(l.getXScale(), 655); }},
        {"yscale=-50", [](const CKelLayer& l) { EXPECT_EQ(l.getYScale(), -32768); }},
        {"reversex=1", [](const CKelLayer& l) { EXPECT_TRUE(l.getReverseX()); }},
        {"reversex=no", [](const CKelLayer& l) { EXPECT_TRUE(l.getReverseX()) << "on unless exactly 0"; }},
        {"reversex=0", [](const CKelLayer& l) { EXPECT_FALSE(l.getReverseX()); }},
        {"reversey=00", [](const CKelLayer& l) { EXPECT_TRUE(l.getReverseY()); }},
        {"visible=0", [](const CKelLayer& l) { EXPECT_FALSE(l.getVisible()); }},
        {"visible=1", [](const CKelLayer& l) { EXPECT_TRUE(l.getVisible()); }},
        {"clip=\"1,2,3,2\"",
         [](const CKelLayer& l) {
             EXPECT_EQ(l.getClip(), CRect(1, 2, 3, 2, true));
             // The size follows the clip and not the 5 by 3 image: the fields are left, top,
             // width, height, so 3 and 2 are reported.
             EXPECT_EQ(l.getWidth(), 3);
             EXPECT_EQ(l.getHeight(), 2);
         }},
        {"clip=\"1,2,3\"", [](const CKelLayer& l) { EXPECT_EQ(l.getClip().getWidth(), 0) << "three fields: no change"; }},
        {"clip=\"1,2,3,4,5\"", [](const CKelLayer& l) { EXPECT_EQ(l.getClip().getWidth(), 0); }},
        {"clip=\"0,0,0,100\"", [](const CKelLayer& l) { EXPECT_EQ(l.getWidth(), 5) << "no width: the whole image"; }},
        {"layermode=add", [](const CKelLayer& l) { EXPECT_EQ(l.getLayerMode(), LAYERMODE_ADD); }},
        {"layermode=multiply", [](const CKelLayer& l) { EXPECT_EQ(l.getLayerMode(), LAYERMODE_MULTIPLY); }},
        {"layermode=screen", [](const CKelLayer& l) { EXPECT_EQ(l.getLayerMode(), LAYERMODE_SCREEN); }},
        {"layermode=add layermode=normal", [](const CKelLayer& l) { EXPECT_EQ(l.getLayerMode(), LAYERMODE_NORMAL); }},
        {"layermode=ADD", [](const CKelLayer& l) { EXPECT_EQ(l.getLayerMode(), LAYERMODE_NORMAL) << "unknown word"; }},
        {"clickablethreshold=40", [](const CKelLayer& l) { EXPECT_EQ(l.getClickableThreshold(), 40); }},
        {"draggable=1", [](const CKelLayer& l) { EXPECT_TRUE(l.getDraggable()); }},
        {"draggable=0", [](const CKelLayer& l) { EXPECT_FALSE(l.getDraggable()); }},
        {"left=$f.x", [](const CKelLayer& l) { EXPECT_EQ(l.getLeft(), 64) << "a $ value is the variable's"; }},
    };
    // The variable must exist before the lyprop lines run, since the last case reads $f.x and
    // expects 64.
    std::string script = "[var name=f.x data=64]\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        script += "[lyc id=l" + std::to_string(i) + " file=img]\n";
        script += "[lyprop id=l" + std::to_string(i) + " " + cases[i].attributes + "]\n";
    }
    // The checks call getters on the layer itself, which answer for the front generation. Without
    // this flip they would see the values from before lyprop.
    script += "[flip]\n[stop]\n";
    Game game = Game::Script(script);
    game.Image("img", 5, 3);
    LayerRun run;
    run.game = &game;
    run.frames = 2;
    LayerResult result = RunLayers(run);
    // Malformed values such as top=abc or a clip with three fields are ignored silently. A message
    // for any of them would fail here.
    EXPECT_EQ(result.result.LogText(), "");
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].attributes);
        // The name is built from the same index as in the script above, which ties each layer to
        // its case. Reordering the table is therefore harmless, but both loops must use the same
        // scheme.
        CKelLayer::Ptr layer = result.scene->GetRoot()->findLayerRaw("l" + std::to_string(i));
        ASSERT_NE(layer, nullptr);
        cases[i].check(*layer);
    }
}

// Compares several tweens with computed values in every frame from 0 to 30, then checks what the
// whole run leaves behind: the script's waits, the final tree and the history.
TEST_F(LayerScenario, TweensMoveLayersOnBothGenerationsInFrameTime)
{
    Game game = Game::Copy("layertweens");
    game.Image("img", 4, 4);
    // The tweens start in frame 0's step; their first advance, in frame 1, fixes their runs.
    const uint32_t t1 = FrameTime(1);
    int checked = 0;
    LayerRun run;
    run.game = &game;
    run.frames = 120;
    run.observe = [&](CMainScript& script, CMainScreen& scene, int frame) {
        CKelLayer::Ptr a = scene.GetRoot()->findLayerRaw("a");
        CKelLayer::Ptr c = scene.GetRoot()->findLayerRaw("c");
        // Frames without a or c are skipped instead of failing here; the count after the run
        // notices if that ever happens. Later frames are left to the checks on the final state.
        if (!a || !c || frame > 30)
            return;
        SCOPED_TRACE("frame " + std::to_string(frame));
        // In frame 0 the tweens have not advanced, so the layers hold their start values. Using t1
        // for that frame makes the formulas below yield exactly those.
        const uint32_t now = frame == 0 ? t1 : FrameTime(frame);
        EXPECT_EQ(a->getLeft(), Linear(now, t1, t1 + 500, 0, 100));
        EXPECT_EQ(a->getBackObject()->getLeft(), a->getLeft()) << "tweens act on both generations";
        EXPECT_EQ(a->getAnchorX(), 2) << "while lyprop's edit waits for flip";
        EXPECT_EQ(a->getBackObject()->getAnchorX(), 1);
        // This tween waits 200 ms and then runs for 300 ms with a squared curve. At t1 + 350 the
        // progress is 0.5, its square 0.25, and alpha is 255 - 63.75, truncated to 191. The
        // comparison comes before the subtraction because the unsigned difference would wrap
        // during the delay.
        const double quad = now <= t1 + 200 ? 0.0 : std::min(1.0, (now - t1 - 200) / 300.0);
        EXPECT_EQ(a->getAlpha(), static_cast<int32_t>(255 - 255 * quad * quad));
        // One trip out and one back, 400 ms each, between 32768 (50%) and 98304 (150%). The halves
        // are separate linear runs, so the turning point at t1 + 400 gives 98304 from either side.
        const int32_t scale = now <= t1 + 400 ? Linear(now, t1, t1 + 400, 32768, 98304)
                                              : Linear(now, t1 + 400, t1 + 800, 98304, 32768);
        EXPECT_EQ(a->getXScale(), scale) << "50% to 150% and back";
        // The set: left runs first; top keeps lyprop's 77 until its turn comes.
        EXPECT_EQ(c->getLeft(), frame == 0 ? 0 : Linear(now, t1, t1 + 100, 0, 10));
        const uint32_t topStart = FrameTime(7);  // the first frame at or past t1 + 100
        // The second tween's run is counted from the frame that starts it, not from the exact end
        // of the first one, so its formula uses topStart and not t1 + 100.
        EXPECT_EQ(c->getTop(), now < topStart ? 77 : Linear(now, topStart, topStart + 100, 0, 20));
        EXPECT_EQ(scene.GetRoot()->getTop(), Linear(now, t1, t1 + 200, 0, 50));
        // b fades and is deleted from the back generation; it shows until flip.
        const bool bGone = now >= t1 + 100;
        // A null result means that the back generation has lost b, while the next check still
        // finds it among the front children.
        EXPECT_EQ(scene.GetRoot()->findLayerRaw("b") == nullptr, bGone);
        EXPECT_EQ(scene.GetRoot()->getFrontChildren().count("b"), 1u);
        ++checked;
    };
    LayerResult result = RunLayers(run);
    // Frames 0 to 30 make 31 checks. Without this count an observer that returned early each time
    // would let the test pass with nothing compared.
    EXPECT_EQ(checked, 31);
    EXPECT_EQ(result.result.LogText(), "");
    // sync: the script waits in WAIT until the root's tween ends (frame 13 reaches t1 + 200).
    ASSERT_GE(FrameTime(13), t1 + 200);
    ASSERT_LT(FrameTime(12), t1 + 200);
    EXPECT_EQ(result.At("f.started"), 0);
    EXPECT_EQ(result.At("f.synced"), 13);
    EXPECT_EQ(result.At("f.finished"), 104);
    const CKelLayer& root = *result.scene->GetRoot();
    EXPECT_EQ(FrontNames(root), (std::vector<std::string>{"a", "c"}));
    CKelLayer::Ptr a = root.findLayerRaw("a");
    EXPECT_EQ(a->getRotate(), 90) << "lytweendel ends even an endless tween at its end";
    // The trip ends where it began, at 50%, and not at the 150% it reached halfway.
    EXPECT_EQ(a->getXScale(), 32768);
    // A tween that ran out is recorded as the lyprop of its final value: left=100, alpha=0,
    // xscale=50. The endless rotation has no such end, so its lytween stays, followed by the
    // lytweendel that stopped it; replaying both gives 90 again. Nothing is left of b, which its
    // fade deleted.
    EXPECT_EQ(History(*result.scene),
              "!: lyprop id=! top=50;\n"
              "a: lyc file=img id=a; lyprop anchorx=1 id=a; lyprop id=a left=100; lyprop alpha=0 id=a; "
              "lyprop id=a xscale=50; lytween from=0 id=a msec=1000 param=rotate repeat=-1 to=90; "
              "lytweendel id=a;\n"
              "c: lyc file=img id=c; lyprop id=c top=77; lyprop id=c left=10; lyprop id=c top=20;\n");
}

// The history holds what rebuilds the tree: replaying it into a fresh scene, as loading a
// game does, gives the same picture.
TEST_F(LayerScenario, ReplayingTheHistoryRebuildsTheTree)
{
    for (const char* name : {"layers", "layertweens"}) {
        SCOPED_TRACE(name);
        Game game = Game::Copy(name);
        game.Image("bg", 8, 6).Image("face", 5, 3).Image("img", 4, 4);
        LayerRun run;
        run.game = &game;
        run.frames = 120;
        LayerResult played = RunLayers(run);
        // Taken as a value, so the replay works from its own set of records and does not depend on
        // the played scene's history. The observer holds a reference to it, which is valid because
        // RunLayers(load) returns within this loop body.
        const CLayerHistory::Records records = played.scene->GetLayerHistory().GetRecords();

        Game loader = Game::Script("[stop]\n");
        // The replayed lyc tags load their images again, so this second game needs the same files
        // as the first, although its own script uses none.
        loader.Image("bg", 8, 6).Image("face", 5, 3).Image("img", 4, 4);
        LayerRun load;
        load.game = &loader;
        // The observer replays in every frame it is called for, so the run is limited to a single
        // one.
        load.frames = 1;
        load.observe = [&records](CMainScript& script, CMainScreen& scene, int) {
            ReplayLayerHistory(script, records);
            // Replaying edits the back generation, while Dump reads the front. Without this flip
            // the comparison would see an empty tree.
            scene.Flip();
            EXPECT_EQ(scene.GetLayerHistory().GetRecords().size(), 0u) << "replaying records nothing";
        };
        LayerResult loaded = RunLayers(load);
        EXPECT_EQ(Dump(*loaded.scene), Dump(*played.scene));
    }
}

// Lets one script make a series of mistakes and checks three things: the exact messages, that the
// script goes on to its end, and that tree, history and image uses are as if the failed tags had
// not been there.
TEST_F(LayerScenario, FailuresAreLoggedAndLeaveTheTreeAlone)
{
    Game game = Game::Copy("layererrors");
    game.Image("img", 3, 2);
    LayerRun run;
    run.game = &game;
    run.frames = 2;
    LayerResult result = RunLayers(run);
    EXPECT_EQ(result.result.LogText(),
              "main.iet(3): [lyc file=\"nosuchfile\"] 指定されたファイルは見つからないか、非対応形式です。\n"
              "main.iet(4): [lyc mask=\"nomask\"] 指定されたファイルは見つからないか、非対応形式です。\n"
              "main.iet(5): [lyprop id=\"ghost\"] 指定されたレイヤーが見つかりません。\n"
              "main.iet(6): [lytween id=\"ghost\"] 指定されたレイヤーが見つかりません。\n"
              "main.iet(7): [lyedit id=\"ghost\"] 指定されたレイヤーが見つかりません。\n"
              "main.iet(9): [lyedit id=\"box\"] このレイヤーにはサーフェイスがありません。\n"
              "main.iet(10): [lyprop id=\"~nomessage\"] 指定されたレイヤーが見つかりません。\n"
              "main.iet(14): [lyc id=\"pic.sub\"] レイヤー pic は画像のレイヤーなので、その下にレイヤーは置けません。\n"
              "main.iet(15): [lytween param=\"colour\"] 未知の値です。\n"
              "main.iet(16): [lyc id=\"pic.sub.deeper\"] レイヤー pic は画像のレイヤーなので、その下にレイヤーは置けません。\n");
    EXPECT_EQ(result.result.Var("f.done"), "1");
    std::vector<std::string> names;
    {
        // collectAll also lists container layers, with their full dotted paths. That is how the
        // check sees that neither pic.sub nor pic.sub.deeper was created on the way to the
        // failure.
        CKelLayer::LayerMap all;
        result.scene->GetRoot()->collectAll("", all);
        for (const auto& entry : all)
            names.push_back(entry.first);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"box", "box.x", "pic"})) << "a path through an image makes nothing";
    // box has no line of its own: it came into being as the parent of box.x, and replaying that
    // one lyc makes it again.
    EXPECT_EQ(History(*result.scene), "box.x: lyc file=img id=box.x;\npic: lyc file=img id=pic;\n");
    // The image of the failed mask went back: the two layers hold the only uses.
    CSurfaceManager& surfaces = *result.scene->GetSurfaceManager();
    result.scene->Reset();
    EXPECT_TRUE(surfaces.getActive().empty());
}

// The name boxes shares its first letters with box but is not below it. Its record must survive,
// so the subtree has to be matched by path parts and not by a plain text prefix. Deleting an
// unknown layer logs nothing.
TEST_F(LayerScenario, DeletingAContainerErasesTheHistoryOfItsSubtree)
{
    Game game = Game::Script(
        "[lyc id=box.a file=img]\n[lyc id=box.in.b file=img]\n[lyprop id=box left=4]\n[lyc id=boxes file=img]\n"
        "[lyc id=box.a.x file=img]\n[lydel id=box]\n[lydel id=nothing]\n[flip]\n[stop]\n");
    game.Image("img", 2, 2);
    LayerRun run;
    run.game = &game;
    run.frames = 2;
    LayerResult result = RunLayers(run);
    EXPECT_EQ(result.result.LogText(),
              "main.iet(6): [lyc id=\"box.a.x\"] レイヤー box.a は画像のレイヤーなので、その下にレイヤーは置けません。\n");
    EXPECT_EQ(History(*result.scene), "boxes: lyc file=img id=boxes;\n");
    EXPECT_EQ(FrontNames(*result.scene->GetRoot()), std::vector<std::string>{"boxes"});
}

TEST_F(LayerScenario, DeletingReportsTheImagesWhileTheTraceIsOn)
{
    Game game = Game::Script("[lyc id=a file=img]\n[lyc id=b file=other]\n[lydel id=a]\n[flip]\n"
                             "[debug mode=1]\n[lydel id=b]\n[flip]\n[lydel id=nothing]\n[stop]\n");
    game.Image("img", 16, 16).Image("other", 32, 32);
    LayerRun run;
    run.game = &game;
    run.frames = 2;
    run.logLevel = 3;
    LayerResult result = RunLayers(run);
    std::vector<std::string> report;
    for (const std::string& line : result.result.log) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that picks the report lines out of the other log output.
        if (line.rfind("Active", 0) == 0 || line.rfind("Cache", 0) == 0)
            report.push_back(line);
    }
    // b's deletion shows until flip: its image is still in use while it is reported.
    EXPECT_EQ(report, (std::vector<std::string>{
                          "Active(0.003906MB): other, ", "Cache (0.000977MB): img, ",
                          "Active(0.000000MB): ", "Cache (0.004883MB): img, other, "}));
}

// Both layers use the same file, so inverting through a must be visible through b. The script has
// no flip; the surfaces are read from layers that were never brought to the front.
TEST_F(LayerScenario, LayerEditInvertsTheSharedImageAndKeepsAlpha)
{
    Game game = Game::Script("[lyc id=a file=img]\n[lyc id=b file=img]\n[lyedit id=a mode=negative]\n"
                             "[lyedit id=b mode=other]\n[stop]\n");
    game.Image("img", 3, 2, 0x80112233u);
    LayerRun run;
    run.game = &game;
    run.frames = 1;
    LayerResult result = RunLayers(run);
    EXPECT_EQ(result.result.LogText(), "");
    CKelLayer::Ptr a = result.scene->GetRoot()->findLayerRaw("a");
    CKelLayer::Ptr b = result.scene->GetRoot()->findLayerRaw("b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->getSurface(), b->getSurface()) << "one cached image";
    // Each colour byte becomes 255 minus itself, 0x11 to 0xEE, and the alpha 0x80 stays. The
    // second lyedit has an unknown mode and must leave the pixels alone: had it inverted them too,
    // the original 0x80112233 would be back.
    EXPECT_EQ(static_cast<uint32_t>(b->getSurface()->getPixel(CPoint(2, 1))), 0x80EEDDCCu);
    EXPECT_EQ(History(*result.scene), "a: lyc file=img id=a; lyedit id=a mode=negative;\n"
                                      "b: lyc file=img id=b; lyedit id=b mode=other;\n");
}

TEST_F(LayerScenario, MessageLayersAreReachedWithATilde)
{
    // Shared between the test and the scene, so its state can still be read here after the run.
    auto message = std::make_shared<CDisplayObject>();
    Game game = Game::Script("[lyprop id=~msg left=3 alpha=10]\n"
                             "[lytween id=~msg param=top from=0 to=40 msec=1000]\n"
                             "[wait time=100]\n[lytweendel id=~msg]\n[var name=f.done data=1]\n[stop]\n");
    LayerRun run;
    run.game = &game;
    run.frames = 20;
    // The object has to be registered before the script starts, because the first tag already
    // addresses it. The key has no tilde; that belongs to the id in the script.
    run.prepare = [&message](CMainScreen& scene) { scene.GetMessageLayers()["msg"] = message; };
    int seenMoving = 0;
    run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
        // Counts movement seen before lytweendel has run. After the wait of 100 ms the tween of
        // 1000 ms is only near 4 of 40, so the final 40 must come from lytweendel, and this
        // counter proves that the tween also advanced by itself.
        if (frame > 0 && script.GetVariables().GetString("f.done").empty() && message->getTop() > 0)
            ++seenMoving;
    };
    LayerResult result = RunLayers(run);
    EXPECT_EQ(result.result.LogText(), "");
    EXPECT_EQ(result.result.Var("f.done"), "1");
    EXPECT_GT(seenMoving, 0);
    EXPECT_EQ(message->getLeft(), 3) << "message layers have no back generation";
    EXPECT_EQ(message->getAlpha(), 10);
    EXPECT_EQ(message->getTop(), 40) << "lytweendel finished the tween";
    EXPECT_EQ(History(*result.scene), "~msg: lyprop alpha=10 id=~msg left=3; lyprop id=~msg top=40; "
                                      "lytweendel id=~msg;\n");
}

// The tween queue of a set the script waits for starts at /tweenset; waiting at the lytween
// inside the set would wait for a tween that never starts.
TEST_F(LayerScenario, ASyncTweenInASetWaitsFromTheEndOfTheSet)
{
    Game game = Game::Script("[lyc id=a file=img]\n[tweenset]\n[lytween id=a param=left from=0 to=10 msec=100]\n"
                             "[lytween id=a param=top from=0 to=10 msec=100 sync=1]\n[var name=f.inside data=1]\n"
                             "[/tweenset]\n[var name=f.after data=1]\n[stop]\n");
    game.Image("img", 2, 2);
    LayerRun run;
    run.game = &game;
    run.frames = 40;
    LayerResult result = RunLayers(run);
    // Set in the very first frame, so the sync=1 on the tag before it did not hold the script
    // inside the set.
    EXPECT_EQ(result.At("f.inside"), 0);
    // left runs over frames 1..7, top from frame 7 to frame 13.
    EXPECT_EQ(result.At("f.after"), 13);
}

// The wait of 200 ms outlasts the fade of 50 ms, so a has left the back generation by the time the
// second flip runs and that flip removes it from the picture.
TEST_F(LayerScenario, ATweenThatDeletesItsLayerTakesItsRecordsToo)
{
    Game game = Game::Script("[lyc id=a file=img]\n[lyc id=b file=img]\n[flip]\n"
                             "[lytween id=a param=alpha from=255 to=0 msec=50 delete=1]\n"
                             "[wait time=200]\n[flip]\n[stop]\n");
    game.Image("img", 2, 2);
    LayerRun run;
    run.game = &game;
    run.frames = 30;
    LayerResult result = RunLayers(run);
    EXPECT_EQ(FrontNames(*result.scene->GetRoot()), std::vector<std::string>{"b"});
    EXPECT_EQ(History(*result.scene), "b: lyc file=img id=b;\n") << "a save must not bring a back";
}

// Through the engine executable: the frame loop advances the tweens with the -fixedstep clock.
struct EngineRun {
    ProcessResult process;
    // Contents of the file written for -vars, one name=value line per variable, which the tests
    // search as text.
    std::string vars;
};

// Runs the executable in a temporary folder. The save folder and XDG_DATA_HOME both point into it,
// so a run neither reads nor leaves data in the user's own folders.
EngineRun RunEngine(const Game& game, int frames)
{
    TempDir work;
    EngineRun run;
    run.process = RunProcess(VELMORA_EXECUTABLE,
                             {game.Folder(), "-frames", std::to_string(frames), "-vars", work / "vars.txt", "-log",
                              "2", "-savedir", work / "save", "-fixedstep", "-headless"},
                             {"XDG_DATA_HOME=" + work.Path()});
    // Read here because work, and with it the folder, is local to this function; the caller
    // receives the text and not a path.
    run.vars = ReadFileBytes(work / "vars.txt");
    return run;
}

// Brackets the end of the wait with two runs, one frame apart: 13 frames end with frame 12, before
// the tween is over, and 14 include frame 13. Both must agree with the frame found by the
// in-process test of the same script.
TEST_F(LayerScenario, TheEngineWaitsForASyncTweenInFrameTime)
{
    Game game = Game::Copy("layertweens");
    game.Image("img", 4, 4);
    // Frames 0..N-1 run: the wait ends in frame 13.
    EngineRun before = RunEngine(game, 13);
    EXPECT_EQ(before.process.exitCode, 0) << before.process.err;
    EXPECT_NE(before.vars.find("f.started=1\n"), std::string::npos) << before.vars;
    EXPECT_EQ(before.vars.find("f.synced="), std::string::npos);
    EngineRun after = RunEngine(game, 14);
    EXPECT_NE(after.vars.find("f.synced=1\n"), std::string::npos) << after.vars;
    EXPECT_EQ(after.vars.find("f.finished="), std::string::npos);
    // Standard output has to stay empty; the engine's messages are looked for in the error stream,
    // as the next test does.
    EXPECT_EQ(after.process.out, "");
}

// Searches for parts of the error stream and does not compare it whole, so other lines the engine
// writes there do not matter. Failed tags do not end the run: the exit code stays 0 and the script
// still sets f.done.
TEST_F(LayerScenario, TheEngineReportsLayerFailures)
{
    Game game = Game::Copy("layererrors");
    game.Image("img", 3, 2);
    EngineRun run = RunEngine(game, 3);
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_NE(run.process.err.find(
                  "main.iet(3): [lyc file=\"nosuchfile\"] 指定されたファイルは見つからないか、非対応形式です。\n"
                  "main.iet(4): [lyc mask=\"nomask\"] 指定されたファイルは見つからないか、非対応形式です。\n"
                  "main.iet(5): [lyprop id=\"ghost\"] 指定されたレイヤーが見つかりません。\n"),
              std::string::npos)
        << run.process.err;
    EXPECT_NE(run.process.err.find(
                  "main.iet(14): [lyc id=\"pic.sub\"] レイヤー pic は画像のレイヤーなので、その下にレイヤーは置けません。\n"),
              std::string::npos)
        << run.process.err;
    EXPECT_NE(run.vars.find("f.done=1\n"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
