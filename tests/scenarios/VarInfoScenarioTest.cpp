// get_layer_info, get_message_tags and get_font against a scene and message layers that the
// script builds.
#include "support/SceneScenario.h"

#include "GRAPHICS/SceneLayerInfo.h"
#include "SCRIPT/VarFunctions.h"
#include "TEXT/CMessageLayers.h"
#include "TEXT/MessageLayerInfo.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

TEST(VarInfoScenario, LayerInfoMessageTagsAndFonts)
{
    Game game = Game::Script(
        "[lyc id=bg.img file=img]\n[lyc id=bg.face file=img]\n"
        "[lyprop id=bg.img alpha=128 xscale=150 yscale=50 rotate=30]\n[lyprop id=bg.face visible=0 left=3 top=4]\n"
        "[var name=f.ly system=get_layer_info]\n[var name=f.map system=get_layer_info style=map]\n"
        "[chgmsg id=m]\n[font size=20]\n[rp]\n[font size=30]\nHello, you[font color=0xff0000]!\n"
        "[var name=f.m system=get_message_tags id=m]\n"
        "[var name=f.all system=get_message_tags id=m allfont=1]\n"
        "[var name=f.none system=get_message_tags id=nosuchlayer]\n"
        "[var name=f.fonts system=get_font]\n[var name=f.vfonts system=get_font vertical=1]\n"
        "[stop]\n");
    game.Image("img", 6, 5);
    LayerRun run;
    run.game = &game;
    run.frames = 3;
    run.messageLayers = true;
    CMainScreen* scene = nullptr;
    std::unique_ptr<CSceneLayerInfo> layerInfo;
    std::unique_ptr<CMessageLayerInfo> messageInfo;
    run.prepare = [&](CMainScreen& s) { scene = &s; };
    run.setup = [&](CMainScript& script) {
        layerInfo = std::make_unique<CSceneLayerInfo>(*scene);
        messageInfo = std::make_unique<CMessageLayerInfo>(MessageLayers(script), kEncodingUtf8);
        script.GetVarFunctions().SetLayerInfo(layerInfo.get());
        script.GetVarFunctions().SetMessageInfo(messageInfo.get());
    };
    LayerResult result = RunLayers(run);
    const ScenarioResult& r = result.result;
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        // The container bg, then its children in name order.
        {"f.ly.size", "3"}, {"f.ly.0.id", "bg"}, {"f.ly.0.visible", "1"},
        {"f.ly.1.id", "bg.face"}, {"f.ly.1.left", "3"}, {"f.ly.1.top", "4"}, {"f.ly.1.visible", "0"},
        {"f.ly.2.id", "bg.img"}, {"f.ly.2.width", "6"}, {"f.ly.2.height", "5"}, {"f.ly.2.alpha", "128"},
        {"f.ly.2.xscale", "150"}, {"f.ly.2.yscale", "50"}, {"f.ly.2.rotate", "30"}, {"f.ly.2.visible", "1"},
        {"f.map.size", "3"}, {"f.map.bg.face.left", "3"}, {"f.map.bg.img.alpha", "128"},
        // The page history holds the font tags met on the page, in order with the text.
        {"f.m.size", "4"}, {"f.m.0", "font,size,30"}, {"f.m.1", "\\,Hello, you"},
        {"f.m.2", "font,color,0xff0000"}, {"f.m.3", "\\,!"},
        {"f.none.size", "<unset>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Var(c.name), c.value) << c.name;
    // First the font stack the page began with, then the same four blocks.
    // The stack holds the layer's first font and the size 20 one, each in full.
    EXPECT_EQ(r.Var("f.all.size"), "6");
    EXPECT_EQ(r.Var("f.all.0").rfind("font,", 0), 0u);
    EXPECT_NE(r.Var("f.all.1").find(",size,20,"), std::string::npos);
    EXPECT_EQ(r.Var("f.all.2"), "font,size,30");
    EXPECT_EQ(r.Var("f.all.5"), "\\,!");
    // The installed Japanese fonts (fonts-ipaexfont), none vertical unless asked for.
    int fonts = std::atoi(r.Var("f.fonts.size").c_str());
    EXPECT_GT(fonts, 0);
    for (int i = 0; i < fonts; ++i)
        EXPECT_NE(r.Var("f.fonts." + std::to_string(i)).rfind("@", 0), 0u);
    int vertical = std::atoi(r.Var("f.vfonts.size").c_str());
    for (int i = 0; i < vertical; ++i)
        EXPECT_EQ(r.Var("f.vfonts." + std::to_string(i)).rfind("@", 0), 0u);
}

}  // namespace
}  // namespace velmora::test
