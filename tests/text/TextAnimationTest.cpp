// Text animation: the appear rules' staggered timing in frame time, ruby and whole-block rules,
// appending to a page, random delays, and the disappearing page.
#include "TextLayoutFixtures.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CTweenRegistry.h"

namespace velmora {
namespace {

using test::TextLayoutTest;
using CTweenInfo = CTextRenderer::CTweenInfo;

// Lays out short texts in the fixture's renderer, starts rules on them, and moves time by hand
// through the shared tween registry, reading an alpha or a top after each step. Starting a rule
// puts the affected objects at their starting values at once and registers tweens that move only
// when the registry advances. The first advance fixes a tween's time zero, so the tests go to
// kStart first and to kStart plus an offset afterwards. The steps of a test therefore have to run
// in rising time.
constexpr uint32_t kStart = 1000;  // frame time of the first advance after the rules start
const char kFiveKana[] = "\x82\xA0\x82\xA0\x82\xA0\x82\xA0\x82\xA0";

// The diff is the starting offset from the resting alpha: 255 - 255 = 0, which then runs back up
// to 255 over msec. With msec 0 the character jumps instead, and the jump shows 1 ms after its
// delay has passed. With isOut set, the same numbers run from 255 down to 0.
CTweenInfo FadeIn(int32_t msec, int32_t delay)
{
    CTweenInfo rule;
    rule.param = 2;
    rule.diff = -255;
    rule.msec = msec;
    rule.delay = delay;
    return rule;
}

// Flattens the page in text order and leaves ruby out. The returned pointers share ownership, so a
// test can go on reading characters after their page was dropped.
std::vector<CTextRenderer::CharPtr> BodyChars(const std::vector<std::shared_ptr<CTextRenderer::COneLine>>& lines)
{
    std::vector<CTextRenderer::CharPtr> out;
    for (const auto& line : lines)
        for (const auto& block : line->blocks())
            for (const auto& c : block->body())
                out.push_back(c);
    return out;
}


TEST_F(TextLayoutTest, CharactersAppearOneAfterAnother)
{
    // Ten characters, 30 ms apart, each fading in over 100 ms: the last is done at 370 ms.
    renderer->addText((std::string(kFiveKana) + kFiveKana).c_str());
    // With false the rules take in the whole page; true would limit them to the characters added
    // since the last start.
    renderer->startTweens({FadeIn(100, 30)}, false);
    const auto chars = BodyChars(renderer->getLines());
    ASSERT_EQ(chars.size(), 10u);
    // Checked before any advance: a character shown at full alpha until the first frame would
    // flash.
    for (const auto& c : chars)
        EXPECT_EQ(c->getAlpha(), 0) << "hidden from the start";

    struct Sample {
        uint32_t at;
        size_t index;
        int32_t alpha;
        bool finished;
    };
    // Character i starts at 30 * i ms. At 100 ms, character 3 has run for 10 ms, 255 * 10 / 100 =
    // 25 after truncation, while character 4 waits until 120. At 369 ms, character 9 is 99 ms in,
    // which gives 252.
    const Sample samples[] = {
        {0, 0, 0, false},     {50, 0, 127, false},   {100, 0, 255, false}, {100, 3, 25, false},
        {100, 4, 0, false},   {369, 9, 252, false},  {370, 9, 255, true},
    };
    for (const Sample& s : samples) {
        tweens.Advance(kStart + s.at);
        EXPECT_EQ(chars[s.index]->getAlpha(), s.alpha) << "character " << s.index << " at " << s.at;
        EXPECT_EQ(renderer->isAppearFinished(), s.finished) << "at " << s.at;
    }
}

TEST_F(TextLayoutTest, RubyAppearsAlongWithItsBase)
{
    // Two body characters 30 ms apart take 60 ms; four ruby characters share them 15 ms apart.
    renderer->getProperty().rubysize = 12;
    renderer->addGroup("\x82\xA0\x82\xA0", "\x82\xA0\x82\xA0\x82\xA0\x82\xA0");
    // A duration of 0 leaves just the alphas 0 and 255, so each sample shows exactly which
    // characters have started.
    renderer->startTweens({FadeIn(0, 30)}, false);
    const auto& block = *renderer->getLines()[0]->blocks()[0];
    struct Sample {
        uint32_t at;
        std::vector<int32_t> body, ruby;
    };
    // Body starts fall at 0 and 30 ms, ruby starts at 0, 15, 30 and 45. Each later sample lies 1
    // ms past a start, where the jump has become visible.
    const Sample samples[] = {
        {0, {0, 0}, {0, 0, 0, 0}},
        {1, {255, 0}, {255, 0, 0, 0}},
        {16, {255, 0}, {255, 255, 0, 0}},
        {31, {255, 255}, {255, 255, 255, 0}},
        {46, {255, 255}, {255, 255, 255, 255}},
    };
    for (const Sample& s : samples) {
        tweens.Advance(kStart + s.at);
        std::vector<int32_t> body, ruby;
        for (const auto& c : block.body())
            body.push_back(c->getAlpha());
        for (const auto& c : block.ruby())
            ruby.push_back(c->getAlpha());
        EXPECT_EQ(body, s.body) << "at " << s.at;
        EXPECT_EQ(ruby, s.ruby) << "at " << s.at;
    }
}

TEST_F(TextLayoutTest, WholeBlockRulesMoveGroupsAndCountTheirCharacters)
{
    // With entire set, the rule moves the block and not its characters: it begins 10 pixels below
    // its resting top and returns there. The delay still counts characters, so a block starts
    // after 30 ms for each character before it.
    CTweenInfo drop;
    drop.param = 1;  // top
    drop.entire = true;
    drop.diff = 10;
    drop.delay = 30;
    renderer->addGroup("\x82\xA0\x82\xA0", "");
    renderer->addText("\x82\xA0");
    renderer->startTweens({drop}, false);
    const auto& blocks = renderer->getLines()[0]->blocks();
    // blockY is the resting place that layout gave the block, while getTop includes the tween's
    // offset.
    const int32_t y = blocks[0]->blockY();
    EXPECT_EQ(blocks[0]->getTop(), y + 10);
    EXPECT_EQ(blocks[1]->getTop(), y + 10);
    tweens.Advance(kStart);
    tweens.Advance(kStart + 1);
    EXPECT_EQ(blocks[0]->getTop(), y);
    EXPECT_EQ(blocks[1]->getTop(), y + 10) << "the second block waits for both characters of the first";
    // The first block holds two characters, so the second starts at 2 * 30 = 60 ms.
    tweens.Advance(kStart + 61);
    EXPECT_EQ(blocks[1]->getTop(), y);
}

TEST_F(TextLayoutTest, AppendingAnimatesOnlyTheNewCharacters)
{
    renderer->addText("\x82\xA0\x82\xA0");
    renderer->startTweens({FadeIn(100, 0)}, false);
    // Jumps to the end values without an advance, so the first two characters rest at 255 before
    // more text arrives.
    renderer->finishAppearTweens();
    EXPECT_TRUE(renderer->isAppearFinished());
    renderer->addText("\x82\xA0\x82\xA0");
    // Passing true leaves the finished characters alone; with false they would drop back to 0 as
    // well.
    renderer->startTweens({FadeIn(100, 0)}, true);
    std::vector<int32_t> alphas;
    for (const auto& c : BodyChars(renderer->getLines()))
        alphas.push_back(c->getAlpha());
    EXPECT_EQ(alphas, (std::vector<int32_t>{255, 255, 0, 0}));
    EXPECT_FALSE(renderer->isAppearFinished());
}

TEST_F(TextLayoutTest, RandomDelaysStayBelowTheStagger)
{
    struct Case {
        int32_t delay;
        uint32_t allShownAt;
    };
    // A delay of 0 leaves no range to draw from and has to behave as no delay. With 50 the longest
    // possible wait is 49 ms, so at 50 ms every character is shown, whatever was drawn.
    for (const Case& c : {Case{0, 1}, Case{50, 50}}) {
        SCOPED_TRACE(c.delay);
        auto text = Make(kEncodingShiftJis);
        text->addText(kFiveKana);
        CTweenInfo rule = FadeIn(0, c.delay);
        rule.randomdelay = true;
        text->startTweens({rule}, false);
        tweens.Advance(kStart);
        tweens.Advance(kStart + c.allShownAt);
        for (const auto& ch : BodyChars(text->getLines()))
            EXPECT_EQ(ch->getAlpha(), 255);
        EXPECT_TRUE(text->isAppearFinished());
        // The registry is shared by both cases, and the next one starts again at kStart, so tweens
        // left over here must not meet an earlier frame time.
        tweens.Clear();
    }
}

TEST_F(TextLayoutTest, CharactersWithoutImagesKeepTheBeatButGetNoTween)
{
    // The first character has no glyph in the fixed rasteriser and so no image to animate.
    renderer->addText("\x81\xA1\x82\xA0");  // ■あ
    const size_t before = tweens.Size();
    CTweenInfo none = FadeIn(0, 30);
    none.param = 6;
    renderer->startTweens({none}, false);
    EXPECT_EQ(tweens.Size(), before) << "param 6 animates nothing";

    renderer->startTweens({FadeIn(0, 30)}, false);
    // One tween for two characters: the one without an image adds none.
    EXPECT_EQ(tweens.Size(), before + 1);
    const auto chars = BodyChars(renderer->getLines());
    tweens.Advance(kStart);
    tweens.Advance(kStart + 1);
    // The second character still waits its 30 ms, since the first one uses up its place in the
    // stagger.
    EXPECT_EQ(chars[1]->getAlpha(), 0);
    tweens.Advance(kStart + 31);
    EXPECT_EQ(chars[1]->getAlpha(), 255);
}

TEST_F(TextLayoutTest, OldPagesFadeOutWhileTheNextOneStarts)
{
    renderer->addText("\x82\xA0\x82\xA0");
    renderer->startTweens({FadeIn(100, 30)}, false);
    CTweenInfo out = FadeIn(100, 0);
    out.isOut = true;
    // The rules passed here animate the page that leaves. Its lines move to the retiring list,
    // while getLines starts over with one empty line.
    renderer->clearPage({out});
    EXPECT_TRUE(renderer->isAppearFinished()) << "clearing completes the appearance first";
    ASSERT_EQ(renderer->getRetiringLines().size(), 1u);
    EXPECT_EQ(renderer->getLines().size(), 1u);
    EXPECT_EQ(renderer->getCharCount(), 0);
    const auto old = BodyChars(renderer->getRetiringLines());
    ASSERT_EQ(old.size(), 2u);
    EXPECT_EQ(old[1]->getAlpha(), 255);

    tweens.Advance(kStart);
    tweens.Advance(kStart + 50);
    EXPECT_EQ(old[1]->getAlpha(), 127);
    EXPECT_FALSE(renderer->isDisappearFinished());

    renderer->clearPage();  // an untouched page: not even the fading stops
    EXPECT_EQ(renderer->getRetiringLines().size(), 1u);
    tweens.Advance(kStart + 100);
    EXPECT_EQ(old[1]->getAlpha(), 0);
    EXPECT_TRUE(renderer->isDisappearFinished());

    renderer->addText("\x82\xA0");
    renderer->clearPage();
    EXPECT_TRUE(renderer->getRetiringLines().empty()) << "the next clear lets the old page go";
}

TEST_F(TextLayoutTest, ClearingWithoutRulesDropsThePageAtOnce)
{
    renderer->addText("\x82\xA0");
    renderer->startTweens({FadeIn(100, 0)}, false);
    const auto chars = BodyChars(renderer->getLines());
    // The type is spelled out to pass an empty list, which must act like a call without rules and
    // not keep a page waiting for tweens that never come.
    renderer->clearPage(std::vector<CTweenInfo>{});
    EXPECT_TRUE(renderer->getRetiringLines().empty()) << "an empty list is no list";
    EXPECT_EQ(chars[0]->getAlpha(), 255) << "appearing characters were completed";
    EXPECT_EQ(renderer->currentLineIndex(), 0);
    EXPECT_EQ(renderer->currentLineBlockCount(), 0);
}

TEST_F(TextLayoutTest, TweensOutliveTheirRendererHarmlessly)
{
    renderer->addText(kFiveKana);
    renderer->startTweens({FadeIn(100, 30)}, false);
    // The tweens are still registered when their characters go. The next advances must cope with
    // that and empty the registry.
    renderer.reset();
    tweens.Advance(kStart);
    tweens.Advance(kStart + 1000);
    EXPECT_EQ(tweens.Size(), 0u);
}

// Blocks and characters live in their renderer's memory, which must stay while any of them
// does: a caller may keep one after the renderer is gone (its tweens stop with the renderer).
TEST_F(TextLayoutTest, CharactersKeptBeyondTheirRendererStayWhole)
{
    renderer->addText(kFiveKana);
    renderer->startTweens({FadeIn(100, 0)}, false);
    tweens.Advance(kStart);
    tweens.Advance(kStart + 50);
    // Each kana is a block of its own, so block 2 holds the character with index 2. From here on
    // the block is the sole owner that the test keeps.
    const auto block = renderer->getLines()[0]->blocks()[2];
    // A weak pointer, so that watching the character does not itself keep it alive.
    const std::weak_ptr<CTextRenderer::COneLine::COneBlock::COneChar> watched = block->body()[0];
    renderer.reset();
    auto next = Make(kEncodingShiftJis);  // a new renderer's memory is its own
    // Ten characters are laid out to overwrite the kept block's memory, had it been handed out
    // again.
    next->addText((std::string(kFiveKana) + kFiveKana).c_str());
    next.reset();

    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(block->body()[0]->index(), 2);
    EXPECT_EQ(block->blockWidth(), 24);
    EXPECT_EQ(block->body()[0]->getAlpha(), 127) << "where its tween stopped";
    tweens.Advance(kStart + 100);
    EXPECT_EQ(block->body()[0]->getAlpha(), 127);
    EXPECT_EQ(tweens.Size(), 0u);
}

// A renderer class of its own makes its own kind of character in the renderer's memory; the
// characters of each page reuse what the page before them gave back.
class CMarkedTextRenderer final : public CTextRenderer {
public:
    class CMarkedChar final : public COneLine::COneBlock::COneChar {
    public:
        int32_t mark = 0;
        char padding[72] = {};  // another size than the renderer's own objects
    };
    using CTextRenderer::CTextRenderer;
    CharPtr createChar(uint16_t code, bool isRuby) override
    {
        // makeObject takes the memory from the renderer, and buildChar then fills in what the base
        // class needs. An override has to do both before it returns the character.
        auto c = makeObject<CMarkedChar>();
        buildChar(*c, code, isRuby);
        c->mark = ++made;
        return c;
    }
    // Runs on across pages, so a mark tells the page as well as the place on it.
    int32_t made = 0;
};

TEST_F(TextLayoutTest, DerivedRenderersMakeTheirCharactersInTheRenderersMemory)
{
    auto text = std::make_shared<CMarkedTextRenderer>(tweens, renderer->getGlyphRenderer(), renderer->getSpriteFactory());
    text->setEncoding(kEncodingShiftJis);
    std::shared_ptr<CMarkedTextRenderer::CMarkedChar> kept;
    // The local pointers end with each round, so the next clearPage can give the page's memory
    // back for reuse, except for the character held in kept.
    for (int page = 0; page < 3; ++page) {
        text->clearPage();
        text->addText(kFiveKana);
        const auto chars = BodyChars(text->getLines());
        ASSERT_EQ(chars.size(), 5u);
        for (size_t i = 0; i < chars.size(); ++i) {
            auto marked = std::dynamic_pointer_cast<CMarkedTextRenderer::CMarkedChar>(chars[i]);
            ASSERT_TRUE(marked);
            // On page 1 the fifth character gets 1 * 5 + 4 + 1 = 10, the mark that is looked for
            // again after the renderer is gone.
            EXPECT_EQ(marked->mark, page * 5 + int32_t(i) + 1);
            EXPECT_EQ(marked->charX(), 0);
            EXPECT_TRUE(marked->sprite());
        }
        if (page == 1)
            kept = std::dynamic_pointer_cast<CMarkedTextRenderer::CMarkedChar>(chars[4]);
    }
    text.reset();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->mark, 10);
    EXPECT_EQ(kept->index(), 4);
}

}  // namespace
}  // namespace velmora
