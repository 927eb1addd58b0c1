// Font and message tags through the interpreter on real message layers: the font stack, layer
// switching, the page history, ruby groups, overflow onto a new page, the click-wait indicator
// and the characters' appearance at a click wait.
#include "support/SceneScenario.h"

#include "TEXT/CMessageLayers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora::test {
namespace {

// A game whose script runs on message layers, with a `probe` tag that notes what a test asks.
struct MessageRun {
    explicit MessageRun(const std::string& script) : game(Game::Script(script))
    {
        run.game = &game;
        run.frames = 60;
        run.logLevel = 3;
        run.messageLayers = true;
        run.setup = [this](CMainScript& script) {
            script.GetTags().Register("probe", [this](CMainScript& s, const CScriptBlock&, bool) {
                probes.push_back(probe ? probe(MessageLayers(s)) : std::string());
                return false;
            });
        };
    }
    LayerResult Run() { return RunLayers(run); }

    Game game;
    LayerRun run;
    std::function<std::string(CMessageLayers&)> probe;
    std::vector<std::string> probes;
};

// The current layer's font as "layer size=.. style=.. color=.. stack=..".
std::string FontState(CMessageLayers& layers)
{
    const CTextRenderer::CProperty& p = layers.Current().getProperty();
    std::ostringstream out;
    out << "'" << layers.CurrentName() << "' size=" << int(p.size) << " style=" << p.style << " color=" << std::hex
        << p.color << std::dec << " stack=" << layers.CurrentLayer().fonts.size();
    return out.str();
}

// The blocks of a page history as tag text, "; " between them (lines as the page shows them).
std::string History(const CMessageLayers::PageHistory& blocks)
{
    std::string text;
    for (const CScriptBlock& block : blocks) {
        if (!text.empty())
            text += "; ";
        text += block.text;
        for (const auto& [name, value] : block.attributes)
            text += " " + name + "=" + value;
    }
    return text;
}

std::vector<std::string> LogLines(const ScenarioResult& result)
{
    std::vector<std::string> lines;
    for (const std::string& line : result.log)
        lines.push_back(line.substr(line.find_first_not_of(' ')));
    return lines;
}

TEST(MessageScenario, FontTagsKeepAStackPerLayer)
{
    MessageRun game("[chgmsg id=m]\n"
                    "[font size=300][probe]\n"
                    "[font size=-1 style=bold][probe]\n"
                    "[font style=italic color=0xFF8000][probe]\n"
                    "[/font][probe]\n"
                    "[fontinit][probe]\n"
                    "[font color=ff0000 stack=0][/font][probe]\n"
                    "[font stack=no color=#00ff00][probe]\n"
                    "[fontdefault size=32][probe]\n"
                    "[chgmsg id=n][probe]\n"
                    "[/chgmsg][probe]\n"
                    "[fontinit][probe]\n"
                    "[stop]\n");
    game.probe = FontState;
    LayerResult result = game.Run();
    EXPECT_EQ(game.probes, (std::vector<std::string>{
                               "'m' size=44 style=0 color=ffffff stack=2",      // 300 cut to 8 bits
                               "'m' size=255 style=8 color=ffffff stack=3",     // -1 too
                               "'m' size=255 style=24 color=ff8000 stack=4",    // styles add up
                               "'m' size=255 style=8 color=ffffff stack=3",     // /font returns
                               "'m' size=24 style=0 color=ffffff stack=1",      // fontinit: the default
                               "'m' size=24 style=0 color=ff0000 stack=1",      // stack=0 replaced the base
                               "'m' size=24 style=0 color=0 stack=2",           // "#" stops the hex digits
                               "'m' size=24 style=0 color=0 stack=2",           // fontdefault: later layers only
                               "'n' size=32 style=0 color=ffffff stack=1",
                               "'m' size=24 style=0 color=0 stack=2",
                               "'m' size=32 style=0 color=ffffff stack=1",
                           }));
    EXPECT_EQ(LogLines(result.result),
              (std::vector<std::string>{"main.iet(2): [chgmsg] メッセージレイヤが m に変更されました。",
                                        "main.iet(8): [/font] 対になるfontタグが見つかりません。",
                                        "main.iet(11): [chgmsg] メッセージレイヤが n に変更されました。",
                                        "main.iet(12): [/chgmsg] メッセージレイヤが m に変更されました。"}));
}

TEST(MessageScenario, ChgmsgSelectsLayersAndSlashChgmsgReturns)
{
    MessageRun game("[chgmsg id=a]あ\n"
                    "[chgmsg id=b stack=0]い\n"
                    "[/chgmsg]う[var name=f.after_return data=$s.current_message_layer]\n"
                    "[/chgmsg]え[probe]\n"
                    "[chgmsg][probe][chgmsg][probe]\n"
                    "[stop]\n");
    game.run.logLevel = 2;
    game.probe = [](CMessageLayers& layers) { return layers.CurrentName(); };
    std::map<std::string, std::string> histories;
    game.run.observe = [&](CMainScript& script, CMainScreen&, int) {
        for (const auto& [name, layer] : MessageLayers(script).Layers())
            histories[name] = History(MessageLayers(script).Shown(layer.history));
    };
    LayerResult result = game.Run();
    // b was chosen without remembering a: the first /chgmsg goes back to "", the second finds
    // nothing left to return to.
    EXPECT_EQ(result.result.Var("f.after_return"), "");
    EXPECT_EQ(histories["a"], "あ");
    EXPECT_EQ(histories["b"], "い");
    EXPECT_EQ(histories[""], "う; え");
    ASSERT_EQ(game.probes.size(), 3u);
    EXPECT_EQ(game.probes[0], "");
    // Unnamed layers get a number of their own each.
    EXPECT_NE(game.probes[1], game.probes[2]);
    for (const std::string& name : {game.probes[1], game.probes[2]})
        EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    EXPECT_EQ(result.result.Var("s.current_message_layer"), game.probes[2]);
    EXPECT_TRUE(result.scene->FindMessageLayer(game.probes[1]));
    EXPECT_TRUE(result.scene->FindMessageLayer("backlog"));
}

TEST(MessageScenario, UnpairedChgmsgOnlyLogs)
{
    MessageRun game("[/chgmsg]\n[stop]\n");
    LayerResult result = game.Run();
    EXPECT_EQ(LogLines(result.result),
              (std::vector<std::string>{
                  "main.iet(2): [/chgmsg] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤは  です。"}));
}

TEST(MessageScenario, PageHistoryRecordsThePageUntilRp)
{
    MessageRun game("[chgmsg id=m]\n"
                    "あ[rt][ruby text=かん]漢[/ruby][font size=30]い[/font][prohibit head=あ][probe]\n"
                    "[rp][probe]\n"
                    "[font size=20]う[rp backlog=0][probe]\n"
                    "[stop]\n");
    game.probe = [](CMessageLayers& layers) {
        std::string starts;
        for (const CFontProperty& font : layers.FindLayer("m")->pageStartFonts)
            starts += std::to_string(font.size) + " ";
        return History(layers.Shown(layers.FindLayer("m")->history)) + " | " + starts;
    };
    game.run.logLevel = 2;
    LayerResult result = game.Run();
    EXPECT_EQ(result.result.LogText(), "");
    EXPECT_EQ(game.probes, (std::vector<std::string>{
                               "あ; rt; ruby text=かん; 漢; /ruby; font size=30; い; /font; prohibit head=あ | ",
                               " | 24 ",
                               " | 24 20 ",
                           }));
}

TEST(MessageScenario, RubyGroupsShowAtTheirEndAndDoNotNest)
{
    MessageRun game("[chgmsg id=m]\n"
                    "[ruby text=かん]漢[probe][ruby text=x]字[/ruby][probe]\n"
                    "[/ruby]\n"
                    "[stop]\n");
    game.probe = [](CMessageLayers& layers) { return std::to_string(layers.Current().getCharCount()); };
    game.run.logLevel = 2;
    LayerResult result = game.Run();
    // Nothing shows while collecting; the group keeps its first reading and all its text.
    EXPECT_EQ(game.probes, (std::vector<std::string>{"0", "4"}));
    EXPECT_EQ(LogLines(result.result),
              (std::vector<std::string>{"main.iet(3): [ruby] rubyタグは二重にできません。",
                                        "main.iet(4): [/ruby] 対になるrubyタグが見つかりません。"}));
}

// Full-width characters at size 24 take at most 24 pixels: the layer holds two lines of four
// (a line is 32 high with the room for ruby).
const char* const kSmallLayer = "[chgmsg id=m][font width=96 height=70]\n";

// Text that overflows the page, and a text block that finds the page already full (nothing of
// it placed), both wait for a click and go on on the next page: the block goes there whole.
TEST(MessageScenario, TextWithoutRoomContinuesOnANewPageAfterAClick)
{
    for (const char* text : {"あいうえかきくけさしすせ[var name=f.done data=1]\n",
                             "あいうえかきくけ[var name=f.between data=1]さしすせ[var name=f.done data=1]\n"}) {
        SCOPED_TRACE(text);
        MessageRun game(std::string(kSmallLayer) + text + "[stop]\n");
        game.run.input = "20 click 5 5\n";
        std::vector<std::string> pages;
        game.run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
            CMessageLayers& layers = MessageLayers(script);
            if (frame == 10 || frame == 30)
                pages.push_back(History(layers.Shown(layers.FindLayer("m")->history)) + " @" +
                                std::to_string(script.GetState()));
        };
        LayerResult result = game.Run();
        EXPECT_EQ(LogLines(result.result),
                  (std::vector<std::string>{"main.iet(2): [chgmsg] メッセージレイヤが m に変更されました。",
                                            "main.iet(3): メッセージレイヤがあふれました。(さしすせ)"}));
        EXPECT_EQ(result.result.Var("s.overflowed"), "1");
        EXPECT_EQ(result.result.Var("f.done"), "1");
        EXPECT_EQ(pages, (std::vector<std::string>{"font height=70 width=96; あいうえかきくけ @1", "さしすせ @3"}));
    }
}

// A layer lower than one line of its font holds nothing on any page: the text (or the ruby
// group) is dropped at once, with the layer's height and the line's, and no click is waited for.
TEST(MessageScenario, ALayerLowerThanALineSaysHowHighALineIs)
{
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        // A line of size 24 with the 8-pixel ruby row is 32 high.
        {"[chgmsg id=m][font height=31]\nあい[var name=f.done data=1]\n[stop]\n",
         "main.iet(3): the message layer is 31 px high; a line of this font needs 32 px (あい)"},
        // After text in a smaller font: a new page would not help either.
        {"[chgmsg id=m][font height=31 size=16]\nあ[font size=24]い[var name=f.done data=1]\n[stop]\n",
         "main.iet(3): the message layer is 31 px high; a line of this font needs 32 px (い)"},
        {"[chgmsg id=m][font height=40 rubysize=20]\n[ruby text=かん]漢[/ruby][var name=f.done data=1]\n[stop]\n",
         "main.iet(3): the message layer is 40 px high; a line of this font needs 44 px (漢)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        MessageRun game(c.script);
        game.run.logLevel = 2;
        LayerResult result = game.Run();
        EXPECT_EQ(LogLines(result.result), std::vector<std::string>{c.message});
        EXPECT_EQ(result.result.Var("f.done"), "1");
        EXPECT_EQ(result.result.Var("s.overflowed"), "<unset>");
    }
}

TEST(MessageScenario, TextWiderThanALineIsDropped)
{
    MessageRun game("[chgmsg id=m][font width=10]\nあ[probe]\n[stop]\n");
    game.run.logLevel = 2;
    game.probe = [](CMessageLayers& layers) {
        return History(layers.Shown(layers.FindLayer("m")->history)) + "|" + std::to_string(layers.Current().getCharCount());
    };
    LayerResult result = game.Run();
    EXPECT_EQ(LogLines(result.result),
              (std::vector<std::string>{"main.iet(3): このシナリオブロックは単体で一行に収まらないため無視されます。(あ)"}));
    EXPECT_EQ(game.probes, (std::vector<std::string>{"font width=10|0"}));
    EXPECT_EQ(result.result.Var("s.overflowed"), "<unset>");
}

TEST(MessageScenario, RubyGroupThatOverflowsMovesToTheNextPage)
{
    MessageRun game(std::string(kSmallLayer) +
                    "あいうえかきく[ruby text=かんじ]漢字[/ruby][probe]\n"
                    "[chgmsg id=w][font width=30][ruby text=x]漢字[/ruby][probe]\n"
                    "[stop]\n");
    game.run.input = "20 click 5 5\n";
    game.probe = [](CMessageLayers& layers) {
        return History(layers.Shown(layers.CurrentLayer().history)) + "|" + std::to_string(layers.IsCollectingRuby());
    };
    LayerResult result = game.Run();
    EXPECT_EQ(result.result.Var("s.overflowed"), "1");
    // The group moved whole: the old page's history ends before it, the new page holds it.
    EXPECT_EQ(game.probes, (std::vector<std::string>{"ruby text=かんじ; 漢字; /ruby|0", "font width=30|0"}));
    EXPECT_TRUE(result.result.Logged("main.iet(3): メッセージレイヤがあふれました。(漢字)"));
    EXPECT_TRUE(result.result.Logged("main.iet(4): このシナリオブロックは単体で一行に収まらないため無視されます。(漢字)"));
}

TEST(MessageScenario, ProhibitWithOnlyHeadRestoresTheFootDefaults)
{
    MessageRun game("[prohibit head=あ foot=い][probe][prohibit head=う][probe]\n[stop]\n");
    game.probe = [](CMessageLayers& layers) {
        const CTextRenderer& r = layers.Current();
        return std::to_string(r.getHeadProhibit().size()) + " " + std::to_string(r.getFootProhibit().size()) + " " +
               std::to_string(r.getHeadProhibit().count("う")) + std::to_string(r.getFootProhibit().count("い"));
    };
    game.run.logLevel = 2;
    LayerResult result = game.Run();
    ASSERT_EQ(game.probes.size(), 2u);
    EXPECT_EQ(game.probes[0], "1 1 01");
    auto fresh = std::dynamic_pointer_cast<CTextRenderer>(result.scene->FindMessageLayer("backlog"));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(game.probes[1], "1 " + std::to_string(fresh->getFootProhibit().size()) + " 10");
}

// The indicator at a click wait: a homing one leaves the tree and follows the text, then
// returns hidden; a plain one is shown in place.
TEST(MessageScenario, ClickWaitIndicatorShowsDuringTheWait)
{
    MessageRun game("[lyc id=mark file=mark][lyc id=page file=mark][flip]\n"
                    "[chgmsg id=m][glyph layer=mark left=2 top=3 homing=1 rplayer=page]\n"
                    "あい@[var name=f.line data=1]\n"
                    "う@\n[rp]\n"
                    "[stop]\n");
    game.game.Image("mark", 8, 8);
    game.run.input = "20 click 5 5\n40 click 5 5\n";
    std::vector<std::string> seen;
    game.run.observe = [&](CMainScript& script, CMainScreen& scene, int frame) {
        if (frame != 10 && frame != 30 && frame != 50)
            return;
        CMessageLayers& layers = MessageLayers(script);
        CKelLayer::Ptr mark = scene.GetRoot()->findLayerRaw("mark");
        CKelLayer::Ptr page = scene.GetRoot()->findLayerRaw("page");
        auto state = [](const CKelLayer::Ptr& node) { return !node ? "gone" : node->getVisible() ? "visible" : "hidden"; };
        std::ostringstream out;
        out << "shown=" << layers.ShownGlyph() << " mark=" << state(mark) << " page=" << state(page);
        // A homing indicator's holder sits right after the last block.
        const auto& blocks = layers.Current().getLines()[0]->blocks();
        if (!blocks.empty() && blocks.back()->glyph())
            out << " after=" << (blocks.back()->glyph()->getLeft() == blocks.back()->blockWidth());
        seen.push_back(out.str());
    };
    LayerResult result = game.Run();
    EXPECT_EQ(result.result.LogText().find("[ERROR]"), std::string::npos) << result.result.LogText();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], "shown=mark mark=gone page=hidden after=1");
    EXPECT_EQ(seen[1], "shown=page mark=hidden page=gone after=1");
    EXPECT_EQ(seen[2], "shown= mark=hidden page=hidden");
    CKelLayer::Ptr mark = result.scene->GetRoot()->findLayerRaw("mark");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->getLeft(), 2);
    EXPECT_EQ(mark->getTop(), 3);
}

// An in rule fading from transparent over 100 ms, 30 ms apart: ten characters appear one
// after another and the wait can end once the last has, 370 ms after it began.
TEST(MessageScenario, CharactersAppearOneAfterAnotherAtAClickWait)
{
    MessageRun game("[chgmsg id=m][lyc id=mark file=mark][flip][glyph layer=mark]\n"
                    "[wait time=1]あいうえおかきくけこ@\n"
                    "[stop]\n");
    game.game.Image("mark", 8, 8);
    game.run.frames = 40;
    std::vector<int32_t> first, last;
    int shownFrame = -1, waitFrame = -1;
    game.run.observe = [&](CMainScript& script, CMainScreen&, int frame) {
        CMessageLayers& layers = MessageLayers(script);
        if (frame == 0) {
            CTextRenderer::CTweenInfo rule;
            rule.param = 2, rule.diff = -255, rule.msec = 100, rule.delay = 30;
            layers.FindLayer("m")->animations.in.push_back(rule);
            return;
        }
        if (script.GetState() == CMainScript::CLICK && waitFrame < 0)
            waitFrame = frame;
        if (!layers.ShownGlyph().empty() && shownFrame < 0)
            shownFrame = frame;
        const auto& chars = layers.Current().getLines()[0]->blocks();
        if (chars.size() == 10) {
            first.push_back(chars.front()->body()[0]->getAlpha());
            last.push_back(chars.back()->body()[0]->getAlpha());
        }
    };
    LayerResult result = game.Run();
    ASSERT_GT(waitFrame, 0);
    ASSERT_GT(shownFrame, waitFrame);
    // The wait began at the frame time of waitFrame; the indicator needs 370 ms more.
    const uint32_t begin = FrameTime(waitFrame);
    EXPECT_GE(FrameTime(shownFrame) - begin, 370u);
    EXPECT_LT(FrameTime(shownFrame - 1) - begin, 370u + 17u);
    // The first character is fully shown long before the last starts to fade in.
    const size_t at = static_cast<size_t>(waitFrame) + 7 - 1;  // ~117 ms into the wait
    ASSERT_LT(at, first.size());
    EXPECT_EQ(first[at], 255);
    EXPECT_EQ(last[at], 0);
    EXPECT_EQ(last.back(), 255);
}

}  // namespace
}  // namespace velmora::test
