// Windows: centred and fitted creation, restyling, full screen, aspect lock, listeners.
#include "APPLICATION/CGameWindow.h"
#include "APPLICATION/CLogWindow.h"
#include "BASE/Encoding.h"
#include "TEXT/CFontRenderer.h"
#include "application/FakePlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Runs CWindow, CGameWindow and CLogWindow against a fake window system and compares what the
// window objects report with what the fake recorded. The create calls return true on failure, so
// success is checked with ASSERT_FALSE. Events are WindowMessage values handed to the static
// CWindow::Dispatch, which finds the window by its id and may correct the message's rectangle in
// place. The log window tests go on to the picture: lines are appended, Refresh draws them, and
// bands of pixels are compared with those of a second log window showing a single line.
constexpr uint32_t kFramed = style::kCaption | style::kSysMenu | style::kMinimizeBox;
// What a framed window adds around its client area: a client of 800 by 600 takes up 816 by 639 on
// the desktop.
constexpr WindowSize kFrame{16, 39};

// Passes the result of CreateFitted on unchanged, so true means that no window was made.
bool CreateGame(CGameWindow& window, int32_t width, int32_t height, uint32_t windowStyle = kFramed)
{
    return window.CreateFitted(CWindow::kCentred, CWindow::kCentred, width, height, 0, "Velmora", "",
                               windowStyle, show::kNormal, nullptr);
}

// The outer size, client plus frame, decides whether a window fits. 1904 + 16 = 1920 and 1041 + 39
// = 1080 fill the desktop exactly, and one client pixel more on either axis makes Create fail.
TEST(Window, CreateCentresTheOuterWindowAndFailsWhenItDoesNotFit)
{
    struct Case {
        int32_t width, height;
        bool fails;
        int32_t x, y;
    } cases[] = {
        {800, 600, false, (1920 - 816) / 2, (1080 - 639) / 2},
        {1904, 1041, false, 0, 0},      // exactly the desktop with its frame
        {1905, 600, true, 0, 0},
        {800, 1042, true, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh system for each row keeps windows[0] the window of that row and lets an empty
        // list prove that none was made.
        test::FakeWindowSystem system({1920, 1080}, kFrame);
        CWindow window(system);
        bool failed = window.Create(CWindow::kCentred, CWindow::kCentred, c.width, c.height, 0, "Velmora", "t",
                                    kFramed, show::kNormal, nullptr);
        EXPECT_EQ(failed, c.fails) << c.width << "x" << c.height;
        // A failed Create must leave no native window behind. The x and y of these rows are never
        // read.
        if (c.fails) {
            EXPECT_TRUE(system.windows.empty());
            continue;
        }
        EXPECT_EQ(window.getX(), c.x);
        EXPECT_EQ(window.getY(), c.y);
        EXPECT_EQ(window.getClientWidth(), c.width);
        // Create adds kClipChildren to the style it is given.
        EXPECT_EQ(window.getStyle(), kFramed | style::kClipChildren);
        EXPECT_EQ(window.getScreenWidth(), 1920);
        // The fake records the client size, without the frame.
        EXPECT_EQ(system.windows[0]->width, c.width);
        EXPECT_EQ(system.windows[0]->title, "t");
        EXPECT_EQ(CWindow::FromId(window.getHandle()->GetId()), &window);
    }
}

// The free area is the desktop less the frame: 1024 - 16 = 1008 by 768 - 39 = 729. A 1280 by 720
// request becomes 1008 wide and 1008 * 720 / 1280 = 567 high; 600 by 1000 becomes 729 high and 729
// * 0.6 = 437 wide, rounded down. A shrunk window is centred by its client size, one that fits by
// its outer size, here 1296 by 759.
TEST(Window, CreateFittedOpensTheLargestWindowOfTheSameShape)
{
    struct Case {
        WindowSize desktop;
        int32_t width, height;
        FittedPlacement expected;
    } cases[] = {
        // Wider than the desktop's free area: full width, centred vertically.
        {{1024, 768}, 1280, 720, {0, (768 - 567) / 2, 1008, 567}},
        // Taller: full height, centred horizontally.
        {{1024, 768}, 600, 1000, {(1024 - 437) / 2, 0, 437, 729}},
        // It fits: nothing changes.
        {{1920, 1080}, 1280, 720, {(1920 - 1296) / 2, (1080 - 759) / 2, 1280, 720}},
    };
    for (const Case& c : cases) {
        test::FakeWindowSystem system(c.desktop, kFrame);
        CGameWindow window(system);
        // A failed ASSERT leaves the whole test, so the rows after it do not run.
        ASSERT_FALSE(CreateGame(window, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_EQ(window.getX(), c.expected.x);
        EXPECT_EQ(window.getY(), c.expected.y);
        EXPECT_EQ(window.getClientWidth(), c.expected.clientWidth);
        EXPECT_EQ(window.getClientHeight(), c.expected.clientHeight);
        EXPECT_EQ(system.windows.size(), 1u);
    }
    // A frameless window of the desktop's shape fills the desktop.
    FittedPlacement p = CGameWindow::FitToDesktop(4.0f / 3.0f, {1024, 768}, {0, 0});
    // 4/3 has no exact float value, yet the result must not lose a pixel to rounding.
    EXPECT_EQ(p.clientWidth, 1024);
    EXPECT_EQ(p.clientHeight, 768);
}

// The start is 800 by 600, so the lock holds 4:3. Dragging the right edge to 1000 gives a height
// of 750, and dragging the bottom to 750 gives a width of 1000. In the corner rows the height
// follows the width: top left proposes 1000 by 700 and gets 1000 by 750.
TEST(Window, AspectLockedSizingFollowsTheDraggedEdge)
{
    struct Case {
        int edge;
        // In screen coordinates, so a negative value moves a left or top edge outwards.
        int dx, dy;  // how far the proposal moves the dragged edge(s)
        int32_t clientWidth, clientHeight;  // what the window becomes
        bool topMoves, leftMoves;
    } cases[] = {
        {sizing::kRight, 200, 0, 1000, 750, false, false},
        {sizing::kBottom, 0, 150, 1000, 750, false, false},
        {sizing::kLeft, -200, 0, 1000, 750, false, true},
        {sizing::kTopLeft, -200, -100, 1000, 750, true, true},
        {sizing::kTopRight, 200, -10, 1000, 750, true, false},
        {sizing::kBottomLeft, -200, 100, 1000, 750, false, true},
    };
    for (const Case& c : cases) {
        test::FakeWindowSystem system({1920, 1080}, kFrame);
        CGameWindow window(system);
        ASSERT_FALSE(CreateGame(window, 800, 600, style::kOverlappedWindow));
        window.setFixedAspectRatio(true);
        WindowRect start = window.GetCurrentRect();
        WindowMessage m;
        m.window = window.getHandle()->GetId();
        m.type = MessageType::kSizing;
        m.first = c.edge;
        // The message carries the outer rectangle, which is why the frame is subtracted again
        // before comparing.
        m.rect = start;
        // Picks which side of the rectangle each offset is added to. An edge that is not dragged
        // has an offset of 0, so the right or bottom side chosen by default then stays put.
        bool left = c.edge == sizing::kLeft || c.edge == sizing::kTopLeft || c.edge == sizing::kBottomLeft;
        bool top = c.edge == sizing::kTop || c.edge == sizing::kTopLeft || c.edge == sizing::kTopRight;
        (left ? m.rect.left : m.rect.right) += c.dx;
        (top ? m.rect.top : m.rect.bottom) += c.dy;
        ASSERT_TRUE(CWindow::Dispatch(m));
        EXPECT_EQ(m.rect.Width() - kFrame.width, c.clientWidth) << "edge " << c.edge;
        EXPECT_EQ(m.rect.Height() - kFrame.height, c.clientHeight) << "edge " << c.edge;
        // The added size goes to the side opposite the anchored one: a right edge drag grows the
        // bottom, and the top moves only when the top itself is dragged.
        EXPECT_EQ(m.rect.top != start.top, c.topMoves) << "edge " << c.edge;
        EXPECT_EQ(m.rect.left != start.left, c.leftMoves) << "edge " << c.edge;
        // The corrected rectangle reached the native window.
        EXPECT_EQ(system.windows[0]->width, c.clientWidth) << "edge " << c.edge;
        EXPECT_EQ(system.windows[0]->height, c.clientHeight) << "edge " << c.edge;
    }
}

// The proposal is 923 by 600, no longer 4:3, so any correction would show in the right or bottom
// edge.
TEST(Window, SizingWithoutTheLockChangesNothing)
{
    test::FakeWindowSystem system({1920, 1080}, kFrame);
    CGameWindow window(system);
    ASSERT_FALSE(CreateGame(window, 800, 600, style::kOverlappedWindow));
    WindowMessage m;
    m.window = window.getHandle()->GetId();
    m.type = MessageType::kSizing;
    m.first = sizing::kRight;
    m.rect = window.GetCurrentRect();
    m.rect.right += 123;
    WindowRect proposed = m.rect;
    CWindow::Dispatch(m);
    EXPECT_EQ(m.rect.right, proposed.right);
    EXPECT_EQ(m.rect.bottom, proposed.bottom);
}

TEST(Window, FullScreenCoversTheDesktopAndLeavingRestoresTheWindow)
{
    test::FakeWindowSystem system({1920, 1080}, kFrame);
    CGameWindow window(system);
    ASSERT_FALSE(CreateGame(window, 800, 600));
    // A copy, because the toggles change the recorded state in place.
    const test::FakeWindowState before = *system.windows[0];
    window.ToggleFullScreen();
    EXPECT_TRUE(window.isFullScreen());
    EXPECT_EQ(window.getX(), 0);
    EXPECT_EQ(window.getY(), 0);
    // A reference, so the checks after the second toggle read the restored state through it.
    const test::FakeWindowState& now = *system.windows[0];
    EXPECT_EQ(now.width, 1920);
    EXPECT_EQ(now.height, 1080);
    EXPECT_TRUE(now.fullScreen);
    window.ToggleFullScreen();
    EXPECT_FALSE(window.isFullScreen());
    EXPECT_EQ(now.x, before.x);
    EXPECT_EQ(now.y, before.y);
    EXPECT_EQ(now.width, 800);
    // Compared with the recorded style, not kFramed, since creation adds to the style.
    EXPECT_EQ(now.windowStyle, before.windowStyle);
    EXPECT_FALSE(now.fullScreen);
    EXPECT_TRUE(now.visible);
}

// The client size stays the same but a popup has no frame here, so the centre moves from (552,
// 220) to (560, 240). Centring with the old frame would give the first pair.
TEST(Window, RestyleRecentresWithTheNewFrame)
{
    test::FakeWindowSystem system({1920, 1080}, kFrame);
    CWindow window(system);
    ASSERT_FALSE(window.Create(CWindow::kCentred, CWindow::kCentred, 800, 600, 0, "c", "", kFramed,
                               show::kNormal, nullptr));
    window.Restyle(CWindow::kCentred, CWindow::kCentred, 800, 600, style::kPopup);
    EXPECT_EQ(window.getX(), (1920 - 800) / 2);
    EXPECT_EQ(window.getY(), (1080 - 600) / 2);
    EXPECT_EQ(window.getFrameWidth(), 0);
    EXPECT_EQ(system.windows[0]->windowStyle, style::kPopup);
}

// A listener returns true to let the message go on and false to mark it handled, which ends the
// chain.
TEST(Window, MessagesGoToTheHookThenListenersInIdOrderThenTheDefault)
{
    test::FakeWindowSystem system({1920, 1080}, kFrame);
    CWindow window(system);
    ASSERT_FALSE(window.Create(0, 0, 100, 100, 0, "c", "", kFramed, show::kNormal, nullptr));
    std::string order;
    // Listeners are added as 7, 3, 5 but must run by ascending id; calling them in the order they
    // were added would give another string.
    window.addListener(7, [&](CWindow&, WindowMessage&, int64_t&) { order += "7"; return true; });
    window.addListener(3, [&](CWindow&, WindowMessage&, int64_t&) { order += "3"; return true; });
    WindowMessage close;
    close.window = window.getHandle()->GetId();
    close.type = MessageType::kClose;
    // A listener that handles the close keeps the window open.
    window.addListener(5, [&](CWindow&, WindowMessage&, int64_t&) { order += "5"; return false; });
    // Listener 5 stops the message, so neither listener 7 nor the default close runs.
    CWindow::Dispatch(close);
    EXPECT_EQ(order, "35");
    EXPECT_NE(window.getHandle(), nullptr);
    // Without it the default handling closes the window, which leaves the window list.
    window.removeListener(5);
    order.clear();
    // Taken before the close, because getHandle() returns null afterwards.
    uint32_t id = window.getHandle()->GetId();
    CWindow::Dispatch(close);
    EXPECT_EQ(order, "37");
    EXPECT_EQ(window.getHandle(), nullptr);
    EXPECT_EQ(CWindow::FromId(id), nullptr);
    // The message still names the closed window's id, which is no longer listed, so Dispatch
    // reports that nobody received it.
    EXPECT_FALSE(CWindow::Dispatch(close));
}

TEST(LogWindow, OpensWithTheFirstLineAndAgainAfterBeingClosed)
{
    test::FakeWindowSystem system({1920, 1080}, kFrame);
    CLogWindow log(system);
    EXPECT_FALSE(log.IsOpen());
    // The percent sign must come through as plain text and not be read as a format; the stored
    // line is compared further down.
    log.AppendLine("a 100% line");
    ASSERT_TRUE(log.IsOpen());
    ASSERT_EQ(system.windows.size(), 1u);
    EXPECT_EQ(system.windows[0]->height % CLogWindow::kLineHeight, 0);
    EXPECT_TRUE(system.windows[0]->topMost);
    EXPECT_EQ(system.windows[0]->showCommand, show::kNoActivate);
    EXPECT_EQ(log.getClassName(), "CLogWindow Instant");

    // Resizing keeps whole lines.
    WindowMessage sizing;
    sizing.window = log.getHandle()->GetId();
    sizing.type = MessageType::kSizing;
    sizing.first = sizing::kBottom;
    // Proposes a client height of 100, which is rounded down to 96, a whole number of lines.
    sizing.rect = WindowRect{10, 10, 10 + 320 + kFrame.width, 10 + 100 + kFrame.height};
    CWindow::Dispatch(sizing);
    EXPECT_EQ(sizing.rect.Height() - kFrame.height, 96);

    WindowMessage close;
    close.window = log.getHandle()->GetId();
    close.type = MessageType::kClose;
    CWindow::Dispatch(close);
    EXPECT_FALSE(log.IsOpen());
    // Appending after a close opens a second native window. The earlier line is kept, and the 2000
    // bytes are cut to kMaxLineBytes.
    log.AppendLine(std::string(2000, 'x'));
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(system.windows.size(), 2u);
    ASSERT_EQ(log.GetLines().size(), 2u);
    EXPECT_EQ(log.GetLines()[0], "a 100% line");
    EXPECT_EQ(log.GetLines()[1].size(), CLogWindow::kMaxLineBytes);
}


// Band `fromBottom` (0: the bottom one) of the log window's last picture: kLineHeight rows.
std::vector<uint32_t> Band(const test::FakeWindowState& window, int32_t fromBottom)
{
    std::vector<uint32_t> band;
    // Counted from the bottom up: band 0 starts one line height above the lower edge. With a
    // height of whole lines, the last band starts at row 0.
    const int32_t top = window.shownHeight - (fromBottom + 1) * CLogWindow::kLineHeight;
    for (int32_t y = top; y < top + CLogWindow::kLineHeight; ++y) {
        for (int32_t x = 0; x < window.shownWidth; ++x)
            band.push_back(window.ShownPixel(x, y));
    }
    return band;
}

bool HasText(const std::vector<uint32_t>& band)
{
    return std::any_of(band.begin(), band.end(), [](uint32_t p) { return p != CLogWindow::kBackground; });
}

// The bottom band of a fresh log window showing only `line`, in encoding `kind`.
std::vector<uint32_t> LoneLine(test::FakeWindowSystem& system, EncodingKind kind, const std::string& line)
{
    // Opens in the caller's system, so its window is the last in the list. The pixels are copied
    // out before the log window goes away.
    CLogWindow log(system);
    log.SetEncodingKind(kind);
    log.AppendLine(line);
    log.Refresh();
    return Band(*system.windows.back(), 0);
}

class LogWindowView : public ::testing::Test {
protected:
    // Runs after the test body, when the log windows local to it are already destroyed and no
    // longer need the shared font tables.
    void TearDown() override { CFontRenderer::releaseSharedTables(); }
    test::FakeWindowSystem system{{1920, 1080}, kFrame};
};

TEST_F(LogWindowView, ShowsTheNewestLineAtTheBottomAndScrollsOldOnesOff)
{
    CLogWindow log(system);
    // Takes the log window's client height to be 480.
    const int32_t rows = 480 / CLogWindow::kLineHeight;
    for (int i = 0; i < 2; ++i)
        log.AppendLine("LINE " + std::to_string(i));
    log.Refresh();
    // The list holds pointers, so this reference stays good while LoneLine adds more windows.
    const test::FakeWindowState& window = *system.windows[0];
    ASSERT_EQ(window.shows, 1);
    ASSERT_EQ(window.shownWidth, window.width);
    ASSERT_EQ(window.shownHeight, window.height);
    EXPECT_EQ(Band(window, 0), LoneLine(system, kEncodingShiftJis, "LINE 1"));
    EXPECT_EQ(Band(window, 1), LoneLine(system, kEncodingShiftJis, "LINE 0"));
    EXPECT_FALSE(HasText(Band(window, 2)));
    EXPECT_FALSE(HasText(Band(window, rows - 1)));

    for (int i = 2; i < rows + 5; ++i)
        log.AppendLine("LINE " + std::to_string(i));
    log.Refresh();
    const std::vector<uint32_t> newest = LoneLine(system, kEncodingShiftJis, "LINE " + std::to_string(rows + 4));
    const std::vector<uint32_t> oldestShown = LoneLine(system, kEncodingShiftJis, "LINE 5");
    // Two blank or identical references would let the comparisons below pass without showing
    // anything.
    ASSERT_TRUE(HasText(newest));
    ASSERT_NE(newest, oldestShown);
    EXPECT_EQ(Band(window, 0), newest);
    EXPECT_EQ(Band(window, rows - 1), oldestShown);
    // An empty newest line leaves the bottom band empty and pushes the rest up.
    log.AppendLine("");
    log.Refresh();
    EXPECT_FALSE(HasText(Band(window, 0)));
    EXPECT_EQ(Band(window, 1), newest);
}

TEST_F(LogWindowView, DrawsOncePerRefreshAndAgainWhenResizedOrExposed)
{
    CLogWindow log(system);
    log.AppendLine("ONE");
    log.AppendLine("TWO");
    const test::FakeWindowState& window = *system.windows[0];
    EXPECT_EQ(window.shows, 0);  // lines wait for the frame
    log.Refresh();
    log.Refresh();
    EXPECT_EQ(window.shows, 1);  // nothing changed in between

    // Both messages must draw within Dispatch, with no Refresh. In the second pass the height is
    // already 240, so the expose alone causes the drawing.
    for (MessageType type : {MessageType::kSize, MessageType::kExpose}) {
        SCOPED_TRACE(int(type));
        system.windows[0]->height = 240;  // as the window system reports it after a resize
        WindowMessage message;
        message.window = log.getHandle()->GetId();
        message.type = type;
        const int before = window.shows;
        CWindow::Dispatch(message);
        EXPECT_EQ(window.shows, before + 1);
        EXPECT_EQ(window.shownHeight, 240);
        EXPECT_EQ(Band(window, 0), LoneLine(system, kEncodingShiftJis, "TWO"));
    }
}

TEST_F(LogWindowView, ReadsLinesInTheGamesEncoding)
{
    // "ア" and "Ａ" as Shift_JIS (CP932) and as UTF-8 lines: the same picture either way.
    const std::string utf8 = "\xE3\x82\xA2\xEF\xBC\xA1";
    // The second byte of each character, 0x41 or 0x60, is an ASCII code on its own, so the bytes
    // have to be read in pairs.
    const std::string cp932 = "\x83\x41\x82\x60";
    const std::vector<uint32_t> reference = LoneLine(system, kEncodingUtf8, utf8);
    ASSERT_TRUE(HasText(reference));
    EXPECT_EQ(LoneLine(system, kEncodingShiftJis, cp932), reference);
    // Read in the other encoding the bytes are other characters.
    EXPECT_NE(LoneLine(system, kEncodingUtf8, cp932), reference);
}

}  // namespace
}  // namespace velmora
