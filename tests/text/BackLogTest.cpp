// The backlog's pages: what is stored at a new page, how a stored page is laid out again, scrolling.
#include "text/TextLayoutFixtures.h"

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/LayerPointer.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CBackLog.h"

#include <set>

namespace velmora::test {
namespace {

// The keys pressed in this frame; each press is seen once.
class PressedKeys final : public IInput {
public:
    std::set<int> pressed;
    bool isDownEdge(int key) override { return pressed.erase(key) != 0; }
    bool isDown(int key) override { return pressed.count(key) != 0; }
    bool isPush(int key) override { return isDown(key); }
    bool isUpEdge(int) override { return false; }
};

// A text block as the script parser would hand it over; the text itself is what FirstText reads
// back.
CScriptBlock Text(const std::string& text) { return CScriptBlock(CScriptBlock::kText, 1, text); }

// A tag block. The attributes are optional, so tags such as /font and rt are built from the name
// alone.
CScriptBlock Tag(const std::string& name, CScriptBlock::Attributes attributes = {})
{
    CScriptBlock block(CScriptBlock::kTag, 1, name);
    block.attributes = std::move(attributes);
    return block;
}

// A font entry for a page's font stack. Fields other than size and left keep their defaults; left
// is given only where a test must show that the view's box does not follow the stored font.
CFontProperty Font(uint8_t size, int32_t left = 0)
{
    CFontProperty font;
    font.size = size;
    font.left = left;
    return font;
}

// Holds one empty backlog and one key source for each test. Pages go in through addPage or
// AddPages, and a view from MakeView is then opened on them; what the backlog did is read from
// Pages(), currentPage() and the view's font property.
class BackLogTest : public TextLayoutTest {
protected:
    // Builds a fresh view over the fixed rasteriser. Its left of 300 and size of 16 differ from
    // the fonts the tests store, so a value read back tells whether it came from the view or from
    // a page.
    std::shared_ptr<CLinkableTextRenderer> MakeView()
    {
        auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files,
                                                      std::make_shared<CFixedRasterizer>());
        auto view = std::make_shared<CLinkableTextRenderer>(tweens, glyphs, MakeLayerSpriteFactory(std::make_shared<CLayerFactory>()));
        view->getProperty().left = 300;  // the view's own box
        view->getProperty().size = 16;
        return view;
    }
    // Stores `count` pages "0", "1", ...
    void AddPages(int count)
    {
        // Numbering starts at 0 on each call, so a second call repeats the texts of the first.
        for (int i = 0; i < count; ++i)
            backlog.addPage({}, {Text(std::to_string(i))}, true, "");
    }
    // Needs an existing page with at least one block, since neither the index nor front() is
    // checked. Page 0 is the oldest.
    std::string FirstText(size_t page) const { return backlog.Pages()[page].blocks.front().text; }

    CBackLog backlog;
    PressedKeys keys;
};

TEST_F(BackLogTest, StoresPagesWithTextOnlyAndKeepsTheNewestHundredAndOne)
{
    // Neither the font stack nor the two tags make this worth storing; a page needs a text block.
    backlog.addPage({Font(30)}, {Tag("font", {{"size", "40"}}), Tag("rt")}, true, "");
    EXPECT_TRUE(backlog.Pages().empty());  // tags alone are no page

    // Exactly the limit: 101 pages fit and the first one is still there.
    AddPages(101);
    ASSERT_EQ(backlog.Pages().size(), 101u);
    EXPECT_EQ(FirstText(0), "0");
    AddPages(1);  // the 102nd page pushes out the oldest
    ASSERT_EQ(backlog.Pages().size(), 101u);
    EXPECT_EQ(FirstText(0), "1");
    // The newest page reads "0" again because AddPages restarted its numbering, while the front
    // has moved on to "1".
    EXPECT_EQ(FirstText(100), "0");
}

TEST_F(BackLogTest, FontsAndAnnotationFollowTheSwitches)
{
    // Six blocks, three of them about fonts. With fonts left out, fontinit, font and /font are
    // dropped and a, rt and b remain, which gives the 3 in the table below.
    const std::vector<CScriptBlock> blocks{Tag("fontinit"), Tag("font", {{"size", "40"}}), Text("a"), Tag("/font"),
                                           Tag("rt"), Text("b")};
    // The first four fields are the input. `blocks` and `fonts_kept` are the sizes expected in the
    // stored page.
    struct Case {
        const char* name;
        CBackLog::FontStack fonts;
        bool includeFonts;
        std::string annotation;
        size_t blocks;
        size_t fonts_kept;
    } cases[] = {
        {"fonts kept", {Font(24), Font(30)}, true, "", 6, 2},
        {"fonts left out", {Font(24), Font(30)}, false, "", 3, 0},
        {"annotation without fonts", {}, true, "Mio", 6, 0},
        {"annotation with fonts off", {Font(24)}, false, "Mio", 3, 0},
    };
    for (const Case& c : cases) {
        // A log of its own for each case, so the page under test is the only one and has index 0.
        CBackLog log;
        log.addPage(c.fonts, blocks, c.includeFonts, c.annotation);
        ASSERT_EQ(log.Pages().size(), 1u) << c.name;
        const CBackLog::Page& page = log.Pages()[0];
        EXPECT_EQ(page.blocks.size(), c.blocks) << c.name;
        EXPECT_EQ(page.fonts.size(), c.fonts_kept) << c.name;
        // The annotation belongs on text blocks alone, and only when it is not empty. The rt tag
        // survives in all four cases, so the tag branch is exercised each time.
        for (const CScriptBlock& block : page.blocks) {
            if (block.type != CScriptBlock::kText)
                EXPECT_FALSE(block.HasAttribute("annotation")) << c.name;
            else if (c.annotation.empty())
                EXPECT_FALSE(block.HasAttribute("annotation")) << c.name;
            else
                EXPECT_EQ(block.GetAttribute("annotation"), c.annotation) << c.name;
        }
    }
}

TEST_F(BackLogTest, APageStartsInItsFontInTheViewsBoxAndTheViewGetsItsOwnBackAtClose)
{
    auto view = MakeView();
    // Begun inside a font of 30 opened on an earlier page; closes it and opens 40.
    backlog.addPage({Font(24, 5), Font(30, 5)}, {Text("a"), Tag("/font"), Text("b"), Tag("font", {{"size", "40"}}), Text("c")},
                    true, "");
    // open returns false on success and lays out the newest page. The size goes from 30 at the
    // start to 24 after /font, then to 40 after the new font tag.
    ASSERT_FALSE(backlog.open(view));
    EXPECT_EQ(view->getProperty().size, 40);
    EXPECT_EQ(view->getProperty().left, 300);  // never the game layer's box

    // The page alone: the font in force at its start.
    backlog.renderPage(backlog.Pages()[0].fonts, {Text("a")}, *view);
    // The last entry of the stack is the font in force, so 30 wins over the 24 beneath it.
    EXPECT_EQ(view->getProperty().size, 30);
    // A stray /font with one entry changes nothing.
    backlog.renderPage({Font(22)}, {Tag("/font"), Text("a")}, *view);
    EXPECT_EQ(view->getProperty().size, 22);
    // No fonts kept: the view's own.
    backlog.renderPage({}, {Text("a")}, *view);
    // The page before left the view at 22. Getting 16 shows that each page starts from the view's
    // own font and not from the last page's.
    EXPECT_EQ(view->getProperty().size, 16);

    // Leaves the view at size 40 again, so that close has a change to undo.
    backlog.renderPage(backlog.Pages()[0].fonts, backlog.Pages()[0].blocks, *view);
    backlog.close();
    EXPECT_FALSE(backlog.isOpen());
    EXPECT_EQ(view->getProperty().size, 16);
    EXPECT_EQ(view->getProperty().left, 300);
}

TEST_F(BackLogTest, ScrollsBetweenTheOldestAndTheNewestAndLeavesPastTheNewest)
{
    auto view = MakeView();
    // The backlog gets a pointer to the fixture's keys, so each step below only has to change the
    // set.
    backlog.SetInput(&keys);
    EXPECT_TRUE(backlog.open(view));  // nothing stored
    AddPages(3);
    // Fails for want of a view, although three pages are now stored.
    EXPECT_TRUE(backlog.open(nullptr));
    ASSERT_FALSE(backlog.open(view));
    // Opening starts at the newest page, index 2 of 0 to 2.
    EXPECT_EQ(backlog.currentPage(), 2u);

    // The steps build on each other: each starts from the page the one before it left. `leave` is
    // the expected return value of navigate.
    struct Step {
        int key;
        size_t page;
        bool leave;
    } steps[] = {
        {vk::kWheelUp, 1, false}, {vk::kUp, 0, false},      {vk::kWheelUp, 0, false},  // the oldest stays
        {vk::kDown, 1, false},    {vk::kWheelDown, 2, false}, {vk::kDown, 2, true},      // past the newest
    };
    for (const Step& step : steps) {
        // Replaces the whole set, so no key of an earlier step can still be seen.
        keys.pressed = {step.key};
        // A true result only asks the caller to leave. The page stays at 2 on the last step, and
        // the view remains open until close is called.
        EXPECT_EQ(backlog.navigate(), step.leave) << step.key;
        EXPECT_EQ(backlog.currentPage(), step.page) << step.key;
    }
    keys.pressed.clear();
    EXPECT_FALSE(backlog.navigate());  // no input: the view stays
    backlog.close();
    EXPECT_TRUE(backlog.navigate());   // closed: leave
}

TEST_F(BackLogTest, AVoicedLineIsALinkThatPlaysTheVoiceAgainAndStaysPlayable)
{
    auto view = MakeView();
    std::vector<std::string> played;
    // Records the file of each voice tag the backlog hands back, in place of playing it.
    backlog.SetVoicePlayer([&played](const CScriptBlock& voice) { played.push_back(voice.GetAttribute("file")); });
    // The voice tag opens a font of 20 and /voice ends both the link and that font, so "after" is
    // plain text at the view's 16.
    backlog.addPage({}, {Tag("voice", {{"id", "v"}, {"file", "line1"}, {"size", "20"}}), Text("hello"), Tag("/voice"),
                         Text("after")},
                    true, "");
    ASSERT_FALSE(backlog.open(view));
    ASSERT_EQ(view->getLinks().size(), 1u);
    EXPECT_EQ(view->getProperty().size, 16);  // the voice's font ended with it

    // The character must have its hit area before it can be clicked, which the assertion below
    // makes sure of.
    Update(*view);
    // The link refers to its characters weakly, so the pointer is locked and checked before use.
    auto c = view->getLinks()[0]->chars().front().lock();
    ASSERT_TRUE(c && c->hitArea());
    // Two rounds, because a link that was used up by its first click would pass a single one.
    for (int click = 0; click < 2; ++click) {
        c->markClicked();
        view->getLinks()[0]->update();
        EXPECT_TRUE(c->isLinkEnabled()) << click;
    }
    // Comparing the whole list also shows that each click played the voice exactly once.
    EXPECT_EQ(played, (std::vector<std::string>{"line1", "line1"}));
}

TEST_F(BackLogTest, RestoringKeepsTheNewestPagesAndClosesTheView)
{
    auto view = MakeView();
    AddPages(2);
    // Opened first, so that Restore has a view to close.
    ASSERT_FALSE(backlog.open(view));
    // Two more than the limit. The pages are filled directly, without addPage, so Restore has to
    // do the trimming: 103 - 101 drops "0" and "1" and leaves "2" as the oldest.
    std::deque<CBackLog::Page> pages(103);
    for (size_t i = 0; i < pages.size(); ++i)
        pages[i].blocks.push_back(Text(std::to_string(i)));
    backlog.Restore(pages);
    EXPECT_FALSE(backlog.isOpen());
    ASSERT_EQ(backlog.Pages().size(), 101u);
    EXPECT_EQ(FirstText(0), "2");
}

}  // namespace
}  // namespace velmora::test
