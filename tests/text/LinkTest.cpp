// Links of the message layers' text renderer: hit areas, highlights, clicks, page clears.
#include "text/TextLayoutFixtures.h"

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/LayerPointer.h"
#include "TEXT/CLinkableTextRenderer.h"

namespace velmora::test {
namespace {

using CLinkable = CLinkableTextRenderer;
using LinkChar = CLinkableTextRenderer::CLinkableOneChar;

// Every test builds its own renderer through MakeLinkable and steps it with PassOver, where one
// call stands for one frame. Hover, click and highlight changes come about inside update, so a
// test has to make a pass before it looks at their results.
class LinkTest : public TextLayoutTest {
protected:
    // The renderer gets the fixture's own tween registry, which is what lets the tests ask about
    // highlight tweens by id and move their clock with tweens.Advance.
    std::shared_ptr<CLinkable> MakeLinkable()
    {
        auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files,
                                                      std::make_shared<CFixedRasterizer>());
        return std::make_shared<CLinkable>(tweens, glyphs, MakeLayerSpriteFactory(std::make_shared<CLayerFactory>()));
    }
    // One update pass with the pointer at the centre of `c`'s hit area.
    static void PassOver(CLinkable& text, const LinkChar* c, bool pressed)
    {
        // Declared ahead of the scope below, so the pointer state outlives the scope that refers
        // to it during update.
        LayerPointer pointer;
        if (c) {
            // The reference cast throws std::bad_cast when the hit area is not a CLayer, so a
            // wrong type ends the test instead of yielding a null pointer.
            const CLayer& area = dynamic_cast<const CLayer&>(*c->hitArea());
            // The point lies 2 units in from the left edge and half-way down, in the area's own
            // coordinates. The world matrix turns it into pointer coordinates and is computed by
            // update, so a pass with a null character has to come first after a layout.
            area.getWorldMatrix().transformPoint(2.0f, static_cast<float>(area.getHeight()) / 2.0f, pointer.x,
                                                 pointer.y);
        } else {
            pointer.x = pointer.y = -100.0f;
        }
        pointer.pressed = pointer.held = pressed;
        CLayerPointerScope scope(pointer);
        text.update(CMatrix2D(), 255.0f);
    }
    // Links hold their characters weakly. The strong references returned here let a test go on
    // reading a character after the renderer has dropped it; an expired one would appear as null.
    static std::vector<std::shared_ptr<LinkChar>> Chars(const CLinkable::COneLink& link)
    {
        std::vector<std::shared_ptr<LinkChar>> out;
        for (const auto& weak : link.chars())
            out.push_back(weak.lock());
        return out;
    }
};

TEST_F(LinkTest, HoverLightsTheWholeWrappedLinkAndAClickDisablesEveryLink)
{
    auto text = MakeLinkable();
    text->getProperty().width = 60;  // "abcd efgh" wraps after the first word
    int first = 0, second = 0;
    text->beginLink([&first] { ++first; });
    text->addText("abcd efgh");
    text->endLink();
    text->beginLink([&second] { ++second; });
    text->addText("ij");
    text->endLink();
    text->addText("kl");  // not linked: no hit areas
    ASSERT_EQ(text->getLinks().size(), 2u);
    auto a = Chars(*text->getLinks()[0]);
    auto b = Chars(*text->getLinks()[1]);
    // 4 letters, 1 space and 4 letters make 9, so the wrap drops no character from the link.
    ASSERT_EQ(a.size(), 9u) << "the space between the words too";
    ASSERT_EQ(b.size(), 2u);
    ASSERT_GE(text->getLines().size(), 2u);
    PassOver(*text, nullptr, false);  // lays out, computes the hit areas' matrices
    // Different vertical offsets prove that the text really wrapped; without that the highlight
    // checks below would cover a single line.
    EXPECT_NE(a.front()->getWorldMatrix().ty, a.back()->getWorldMatrix().ty);
    PassOver(*text, a.back().get(), false);
    EXPECT_TRUE(text->getLinks()[0]->isHighlighted());
    EXPECT_FALSE(text->getLinks()[1]->isHighlighted());
    for (const auto& c : a)
        EXPECT_TRUE(tweens.IsRunning(c->highlightTween())) << "both lines light up";
    for (const auto& c : b)
        EXPECT_EQ(c->highlightTween(), LinkChar::kNoTween);
    // Moving to another character of the same link keeps the pulse running.
    const int32_t tween = a.front()->highlightTween();
    PassOver(*text, a.front().get(), false);
    EXPECT_EQ(a.front()->highlightTween(), tween);

    // One pass both moves the pointer to the other link and presses, so rollover and click are
    // handled in the same update.
    PassOver(*text, b.front().get(), true);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(first, 0);
    for (const auto* link : {&a, &b}) {
        for (const auto& c : *link) {
            EXPECT_EQ(c->highlightTween(), LinkChar::kNoTween);
            EXPECT_EQ(c->hitArea()->getAlpha(), 0);
            EXPECT_FALSE(c->hitArea()->getOnClick()) << "every link of the layer is off";
        }
    }
    // The pointer leaves between presses, so the next pass enters the character afresh with a new
    // press.
    PassOver(*text, nullptr, false);
    PassOver(*text, a.front().get(), true);
    EXPECT_EQ(first, 0) << "disabled until enabled again";
    text->enableLinks();
    PassOver(*text, nullptr, false);
    PassOver(*text, a.front().get(), true);
    EXPECT_EQ(first, 1);
}

TEST_F(LinkTest, ResumingGivesEachLinkItsOwnStateBack)
{
    auto text = MakeLinkable();
    int clicks = 0;
    text->beginLink([&clicks] { ++clicks; });
    text->addText("ab");
    text->endLink();
    PassOver(*text, nullptr, false);
    auto chars = Chars(*text->getLinks()[0]);

    text->suspendLinks();  // hidden while the links react
    EXPECT_FALSE(chars[0]->isLinkEnabled());
    PassOver(*text, chars[0].get(), true);
    EXPECT_EQ(clicks, 0);
    // The links were enabled when suspended, so resuming enables them and the next press counts.
    text->resumeLinks();
    PassOver(*text, nullptr, false);
    PassOver(*text, chars[0].get(), true);  // the click disables every link
    EXPECT_EQ(clicks, 1);

    text->suspendLinks();  // hidden after the click: showing must not make the choice twice
    text->resumeLinks();
    PassOver(*text, nullptr, false);
    PassOver(*text, chars[0].get(), true);
    // The click had already disabled the link before the second suspend, so resuming restores that
    // disabled state and the count stays at 1.
    EXPECT_EQ(clicks, 1);
    for (const auto& c : chars)
        EXPECT_FALSE(c->isLinkEnabled());
}

TEST_F(LinkTest, ClearingThePageLeavesNoHighlightTween)
{
    auto text = MakeLinkable();
    text->beginLink([] {});
    // No endLink follows: the link is still open when clearPage runs, which then has to close it
    // as well.
    text->addText("abc");
    PassOver(*text, nullptr, false);
    auto chars = Chars(*text->getLinks()[0]);
    PassOver(*text, chars[1].get(), false);
    // One tween for each of the three characters, although the pointer is over the middle one.
    EXPECT_EQ(tweens.Size(), 3u);
    text->clearPage();
    // The registry is checked after a long advance, so clearPage may leave ended tweens in it for
    // the next advance to remove.
    tweens.Advance(100000);
    EXPECT_EQ(tweens.Size(), 0u);
    EXPECT_TRUE(text->getLinks().empty());
    EXPECT_FALSE(text->isLinkOpen());
}

TEST_F(LinkTest, StopHighlightEndsThePulseAtAlphaZero)
{
    auto text = MakeLinkable();
    text->beginLink([] {});
    text->addText("a");
    PassOver(*text, nullptr, false);
    auto c = Chars(*text->getLinks()[0]).front();
    PassOver(*text, c.get(), false);
    tweens.Advance(0);    // the pulse's clock starts
    tweens.Advance(250);  // half-way up
    EXPECT_GT(c->hitArea()->getAlpha(), 0);
    PassOver(*text, nullptr, false);  // rollout: up to 128, then down to 0, then done
    tweens.Advance(500);
    tweens.Advance(1000);
    tweens.Advance(1600);
    EXPECT_EQ(c->hitArea()->getAlpha(), 0);
    // The registry is asked about the id, so a character may keep the id of a tween that has
    // ended.
    EXPECT_FALSE(tweens.IsRunning(c->highlightTween()));
}

TEST_F(LinkTest, RubyCharactersHaveHitAreasOverTheRubyRow)
{
    auto text = MakeLinkable();
    // Two different spacings show which row each one extends: spacemiddle reaches up from the body
    // (top -2, height size + 2), spacetop from the ruby (top -3, height rubysize + 3).
    text->getProperty().spacetop = 3;
    text->getProperty().spacemiddle = 2;
    text->beginLink([] {});
    ASSERT_GE(text->addGroup("AB", "xyz"), 0);
    const auto chars = Chars(*text->getLinks()[0]);
    ASSERT_EQ(chars.size(), 5u) << "body, then ruby";
    EXPECT_EQ(chars[0]->hitArea()->getTop(), -2);
    EXPECT_EQ(chars[0]->hitArea()->getHeight(), text->getProperty().size + 2);
    EXPECT_EQ(chars[4]->hitArea()->getTop(), -3);
    EXPECT_EQ(chars[4]->hitArea()->getHeight(), text->getProperty().rubysize + 3);
}

TEST_F(LinkTest, ALinkEndsAtTheFirstLayoutRefreshAfterText)
{
    auto text = MakeLinkable();
    // Refreshed before the link begins, so no earlier layout work is pending that could end it.
    text->refreshLayout();
    text->beginLink([] {});
    text->refreshLayout();
    EXPECT_TRUE(text->isLinkOpen()) << "nothing to lay out: the link stays open";
    text->addText("a");
    text->refreshLayout();
    EXPECT_FALSE(text->isLinkOpen());
    text->addText("b");
    // "b" came after the refresh that closed the link, so the link still holds just "a".
    EXPECT_EQ(text->getLinks()[0]->chars().size(), 1u);
    // A new link ends the open one.
    text->beginLink([] {});
    text->beginLink([] {});
    // The link around "a" plus the two begun here, the empty one included.
    EXPECT_EQ(text->getLinks().size(), 3u);
}

}  // namespace
}  // namespace velmora::test
