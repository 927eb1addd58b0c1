// The dialog box's layout on screens of every size, and its keys and mouse.
#include "FILE/CFile.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CTextRenderer.h"
#include "UI/CDialogBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace velmora {
namespace {

// Keys pressed in this frame, the left button's edges and the pointer.
struct FakeInput final : IInput {
    // Holds key codes other than the left button. That button has its own two flags, so a
    // vk::kLButton put in here is never looked up.
    std::set<int> pressed;
    // Nothing resets these between polls. A test must clear an edge by hand before the frame that
    // should no longer see it.
    bool buttonDown = false, buttonUp = false;
    int32_t x = 0, y = 0;
    bool isDownEdge(int key) override { return key == vk::kLButton ? buttonDown : pressed.count(key) != 0; }
    // No held state is kept: a key counts as down only while it stands in the set, the same as its
    // edge.
    bool isDown(int key) override { return isDownEdge(key); }
    bool isPush(int key) override { return isDownEdge(key); }
    bool isUpEdge(int key) override { return key == vk::kLButton && buttonUp; }
    void GetGameMouseXY(int32_t& outX, int32_t& outY) override
    {
        outX = x;
        outY = y;
    }
};

class DialogBoxTest : public ::testing::Test {
protected:
    // The text renderer is built inside a callback that captures the fixture and uses its tweens,
    // loaders and files, so a box must not outlive the test that made it.
    CDialogBox Make(int32_t width, int32_t height)
    {
        return CDialogBox(
            [this] {
                auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), loaders, files);
                auto text = std::make_shared<CTextRenderer>(tweens, glyphs,
                                                            MakeLayerSpriteFactory(std::make_shared<CLayerFactory>()));
                text->setEncoding(kEncodingUtf8);
                return text;
            },
            std::make_shared<CLayerFactory>(), width, height);
    }
    // Edges are compared inclusively, so a rectangle that touches the outer border, or equals it,
    // still counts as inside.
    static bool Within(const CRect& inner, const CRect& outer)
    {
        return inner.getLeft() >= outer.getLeft() && inner.getTop() >= outer.getTop() &&
               inner.getRight() <= outer.getRight() && inner.getBottom() <= outer.getBottom();
    }

    CTweenRegistry tweens;
    CFileFactory files;
    // Must stay below files: members are initialised in declaration order, and this initialiser
    // already uses files.
    std::shared_ptr<CGraphicLoaders> loaders = std::make_shared<CGraphicLoaders>(files);
};

TEST_F(DialogBoxTest, TheBoxAndItsButtonsStayOnTheScreen)
{
    // One unbroken word, so the message offers no space at which a line could be split.
    const std::string longText(600, 'w');
    struct Case {
        int32_t width, height;
        std::string title, message;
        bool yesNo;
    } cases[] = {
        {640, 480, "確認", "セーブしますか？", true},
        {640, 480, "", "", false},
        {320, 240, "A title longer than the little screen is wide, far longer", longText, true},
        {1920, 1080, "Info", "Line one\nLine two\n\nLine four", false},
        {200, 120, "t", "m", true},
    };
    for (const Case& c : cases) {
        CDialogBox box = Make(c.width, c.height);
        box.Open(c.title, c.message, c.yesNo);
        const CRect screen(0, 0, c.width, c.height, true);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.title;
        EXPECT_TRUE(Within(box.GetBox(), screen)) << what;
        // An ASSERT because the checks below index buttons by this count; with a wrong count,
        // GetButton(1) might not exist.
        ASSERT_EQ(box.GetButtonCount(), c.yesNo ? 2u : 1u) << what;
        for (size_t i = 0; i < box.GetButtonCount(); ++i)
            EXPECT_TRUE(Within(box.GetButton(i), box.GetBox())) << what << " button " << i;
        if (c.yesNo) {
            // Strictly less, so Yes lies to the left of No and the two share no column.
            EXPECT_LT(box.GetButton(0).getRight(), box.GetButton(1).getLeft()) << what;
        }
        // Centred.
        EXPECT_LE(std::abs(box.GetBox().getLeft() - (c.width - box.GetBox().getRight() - 1)), 1) << what;
    }
}

TEST_F(DialogBoxTest, KeysAndTheMouseAnswer)
{
    struct Case {
        const char* what;
        std::set<int> keys;
        // The answers expected from the same keys in a two-button box and in a one-button box.
        // Confirming the single OK button also reports kYes, and there Escape does too, while Y
        // and N leave it open.
        CDialogBox::Answer yesNo, ok;
    } cases[] = {
        {"nothing", {}, CDialogBox::kOpen, CDialogBox::kOpen},
        {"Enter", {vk::kReturn}, CDialogBox::kYes, CDialogBox::kYes},
        {"Space", {vk::kSpace}, CDialogBox::kYes, CDialogBox::kYes},
        {"Escape", {vk::kEscape}, CDialogBox::kNo, CDialogBox::kYes},
        {"Y", {'Y'}, CDialogBox::kYes, CDialogBox::kOpen},
        {"N", {'N'}, CDialogBox::kNo, CDialogBox::kOpen},
        {"Right and Enter", {vk::kRight, vk::kReturn}, CDialogBox::kNo, CDialogBox::kYes},
        {"Left and Enter (the focus wraps)", {vk::kLeft, vk::kReturn}, CDialogBox::kNo, CDialogBox::kYes},
        {"an unrelated key", {'Q'}, CDialogBox::kOpen, CDialogBox::kOpen},
    };
    for (const Case& c : cases) {
        for (bool yesNo : {true, false}) {
            // A fresh box for each run, since a poll can move the focus and the next case expects
            // it on the first button.
            CDialogBox box = Make(640, 480);
            box.Open("t", "m", yesNo);
            FakeInput input;
            // All keys of a case arrive in one frame. Right with Enter therefore gives kNo only if
            // the arrow moves the focus from 0 to 1 before Enter reads it.
            input.pressed = c.keys;
            EXPECT_EQ(box.Poll(input), yesNo ? c.yesNo : c.ok) << c.what << (yesNo ? " (Yes/No)" : " (OK)");
        }
    }

    // The mouse: a press and a release on the same button; moving onto a button focuses it.
    CDialogBox box = Make(640, 480);
    box.Open("t", "m", true);
    const CRect no = box.GetButton(1), yes = box.GetButton(0);
    FakeInput input;
    // Three pixels in from the corner, so the one-pixel step below still ends on the same button.
    input.x = no.getLeft() + 3;
    input.y = no.getTop() + 3;
    // Resting on No when the box opens: the focus stays on Yes until the pointer moves.
    EXPECT_EQ(box.Poll(input), CDialogBox::kOpen);
    EXPECT_EQ(box.GetFocus(), 0u);
    // A single pixel is enough to count as movement and hand the focus to No.
    input.x += 1;
    EXPECT_EQ(box.Poll(input), CDialogBox::kOpen);
    EXPECT_EQ(box.GetFocus(), 1u);
    // The press alone does not answer; the box stays open until the release.
    input.buttonDown = true;
    EXPECT_EQ(box.Poll(input), CDialogBox::kOpen);
    input.buttonDown = false;
    input.x = yes.getLeft() + 3;  // let go on the other button: nothing
    input.buttonUp = true;
    EXPECT_EQ(box.Poll(input), CDialogBox::kOpen);
    // Cleared first, or the next poll would see a press and a release in the same frame.
    input.buttonUp = false;
    // The pointer is already on Yes, so this starts a new pair there. The earlier press on No must
    // not carry over.
    input.buttonDown = true;
    EXPECT_EQ(box.Poll(input), CDialogBox::kOpen);
    input.buttonDown = false;
    input.buttonUp = true;
    EXPECT_EQ(box.Poll(input), CDialogBox::kYes);
}

// The buttons speak the desktop's language: the first of LC_ALL, LC_MESSAGES and LANG that is
// set decides.
TEST(DialogBoxLabels, FollowTheDesktopsLanguage)
{
    struct Case {
        // A null pointer means the variable is unset, which differs from the empty string in the
        // last case.
        const char *all, *messages, *lang;
        // Compared byte for byte. The eucJP case expects the same bytes as the UTF-8 ones, so the
        // label's encoding does not follow the locale's charset.
        const char* yes;
    } cases[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", "\xE3\x81\xAF\xE3\x81\x84"},
        {nullptr, nullptr, "en_GB.UTF-8", "Yes"},
        {nullptr, nullptr, nullptr, "Yes"},
        {"C", nullptr, "ja_JP.UTF-8", "Yes"},
        {nullptr, "ja_JP.eucJP", "en_US.UTF-8", "\xE3\x81\xAF\xE3\x81\x84"},
        {"", nullptr, "ja_JP.UTF-8", "\xE3\x81\xAF\xE3\x81\x84"},  // set but empty: the next decides
    };
    // The environment belongs to the whole process, so it is put back for later tests. The
    // optional keeps a variable that was unset apart from one set to nothing.
    std::map<std::string, std::optional<std::string>> saved;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
        const char* value = std::getenv(name);
        saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    // No case sets this one, so a value inherited from the shell must not influence the labels.
    unsetenv("LANGUAGE");
    for (const Case& c : cases) {
        // All three are written or removed for every case. Otherwise the "C" in LC_ALL from the
        // fourth case would still decide the fifth.
        const std::pair<const char*, const char*> values[] = {{"LC_ALL", c.all}, {"LC_MESSAGES", c.messages},
                                                              {"LANG", c.lang}};
        for (const auto& [name, value] : values) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        const CDialogBox::Labels labels = CDialogBox::DesktopLabels();
        EXPECT_EQ(labels.yes, c.yes) << (c.lang ? c.lang : "-");
        EXPECT_EQ(labels.ok, "OK");
    }
    // Reached even when a label is wrong, because EXPECT records the failure and carries on.
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

}  // namespace
}  // namespace velmora
