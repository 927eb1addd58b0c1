// The application object on a fake desktop: creation, the frame loop, the window messages.
#include "CONFIG/CDynamicVariables.h"
#include "FILE/Folders.h"
#include "APPLICATION/CLogWindow.h"
#include "APPLICATION/CVelmora.h"
#include "BASE/Encoding.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "SCRIPT/CMainScript.h"
#include "application/FakePlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Runs the application object through whole frames while the window system, input source and clock
// are fakes. Settings become a game folder, registry entries and a created application; a test
// then steps frames with Update or Run, or hands it window messages with Send. Results are read
// from the message queue, the script's variables and the shared CInput and CLogWindow instances.
// The creation result has to be checked before the window is used.
constexpr uint32_t kFramed = style::kCaption | style::kSysMenu | style::kMinimizeBox;

struct Settings {
    int32_t width = 800, height = 600;
    bool screenSaver = false;
    bool software = false;  // forced; otherwise OpenGL is named, as a machine with a graphics card chooses
    WindowSize desktop{1920, 1080};
    std::string script = "[&linetag allow=0]\nHello@\n[var name=f.clicked data=1]\n";
};

// A game folder, the registry as boot leaves it, and the application on a fake desktop.
class VelmoraFixture {
public:
    explicit VelmoraFixture(const Settings& s, AutomationOptions options = {})
        : system(s.desktop, {16, 39}), current(game.Path())
    {
        game.Write("main.iet", s.script);
        CDynamicVariables& registry = CDynamicVariables::Instance();
        registry.Set("ApplicationArguments", StringMap{{"headless", ""}});
        registry.Set("GameDataPath", game.Path());
        registry.Set("SaveDataPath", game.Path());
        SetSaveFolder(game.Path());
        registry.Set("ini.Boot", "main.iet");
        registry.Set("ini.Charset", "utf-8");
        registry.Set("ini.Width", s.width);
        registry.Set("ini.Height", s.height);
        registry.Set("ini.ScreenSaver", s.screenSaver);
        registry.Set("ini.FixedAspectRatio", false);
        registry.Set("ini.ForceSoftwareRender", s.software);
        registry.Set("ini.Renderer", std::string("opengl"));
        registry.Set("ini.SideCut", false);
        // Each Update runs its frame's script to the wait however busy the machine is: the
        // tests step frames one by one and look at where the script stands.
        options.fixedStep = true;
        app = std::make_unique<CVelmora>(system, source, clock, options);
        failed = app->Create(CWindow::kCentred, CWindow::kCentred, s.width, s.height, 0, "Velmora", "",
                             kFramed, show::kNormal, nullptr);
    }
    ~VelmoraFixture()
    {
        app.reset();
        CLogWindow::Release();  // it was made for this fixture's window system
        CInput::Release();
        CDynamicVariables::Release();
    }

    // Sends a message to the game window as the pump would.
    void Send(MessageType type, int32_t first = 0, int32_t second = 0)
    {
        // Dispatch delivers straight to the window and bypasses the fake's queue, so what the
        // application posts in reply stays there for Posted to collect.
        WindowMessage m;
        m.window = app->getHandle()->GetId();
        m.type = type;
        m.first = first;
        m.second = second;
        CWindow::Dispatch(m);
    }
    // The types of the messages the application posted, taken from the queue.
    std::vector<MessageType> Posted()
    {
        std::vector<MessageType> types;
        for (const WindowMessage& m : system.queue)
            types.push_back(m.type);
        // Emptying the queue makes the next call report only what was posted since, which is how a
        // test shows that a message is not repeated.
        system.queue.clear();
        return types;
    }

    test::TempDir game;
    test::FakeWindowSystem system;
    test::FakeInputSource source;
    test::FakeClock clock;
    test::ScopedCurrentDir current;
    std::unique_ptr<CVelmora> app;
    bool failed = true;
};

TEST(Velmora, RunsFramesUntilTheLimitThenTakesTheClosingPath)
{
    test::TempDir out;
    AutomationOptions options;
    options.frames = 5;
    options.varsFile = out / "vars.txt";
    VelmoraFixture f(Settings{}, options);
    ASSERT_FALSE(f.failed);
    EXPECT_EQ(f.app->Run(), 0);
    EXPECT_EQ(f.app->GetFrameCount(), 5u);
    EXPECT_EQ(f.app->GetScript()->GetState(), CMainScript::CLICK);
    EXPECT_NE(test::ReadFileBytes(out / "vars.txt").find("s.engineversion=1.40.0.1169\n"), std::string::npos);
    // Drawn by a renderer back end, at the window's client size.
    EXPECT_GE(f.app->GetSceneRenderer()->GetRenderer().getSelectedIndex(), 0);
    EXPECT_GT(f.app->GetSceneRenderer()->GetRenderer().getWidth(), 0);
}

TEST(Velmora, AClickEndsTheWaitAndTheEndOfTheScriptEndsTheGame)
{
    VelmoraFixture f(Settings{});
    ASSERT_FALSE(f.failed);
    // The first Update stops at the click wait and posts nothing. The pressed button lets the
    // second run the script to its end; it is still down in the third.
    f.app->Update();
    EXPECT_TRUE(f.Posted().empty());
    f.source.keys[vk::kLButton] = true;
    f.app->Update();
    EXPECT_EQ(f.app->GetScript()->GetState(), CMainScript::EXIT);
    EXPECT_EQ(f.Posted(), std::vector<MessageType>{MessageType::kDestroy});
    f.app->Update();
    EXPECT_TRUE(f.Posted().empty());  // the destroy message is posted once
}

TEST(Velmora, HoldingCtrlUnpacesTheFrames)
{
    VelmoraFixture f(Settings{});
    ASSERT_FALSE(f.failed);
    f.source.keys[vk::kControl] = true;
    f.app->Update();
    EXPECT_TRUE(f.app->GetFps().IsUnpaced());
    f.app->Update();
    EXPECT_TRUE(f.app->GetFps().IsUnpaced());
    f.source.keys[vk::kControl] = false;
    f.app->Update();
    EXPECT_FALSE(f.app->GetFps().IsUnpaced());
}

// The dialog box holds the game: the script goes on only once it is answered, Ctrl let go while
// it is open still restores the pacing, and closing the window leaves it unanswered.
TEST(Velmora, TheDialogHoldsTheGameUntilItIsAnswered)
{
    Settings s;
    s.script = "[&linetag allow=0]\n[dialog title=T message=M varname=f.ok]\n[var name=f.after data=1]\n[stop]\n";
    VelmoraFixture f(s);
    ASSERT_FALSE(f.failed);
    CKelVariables& vars = f.app->GetScript()->GetVariables();
    f.source.keys[vk::kControl] = true;
    f.app->Update();
    ASSERT_NE(f.app->GetDialog(), nullptr);
    EXPECT_TRUE(f.app->GetFps().IsUnpaced());
    f.source.keys[vk::kControl] = false;
    f.app->Update();
    EXPECT_FALSE(f.app->GetFps().IsUnpaced());
    for (int frame = 0; frame < 5; ++frame)
        f.app->Update();
    EXPECT_EQ(vars.Find("f.after"), nullptr);
    f.source.keys[vk::kEscape] = true;
    f.app->Update();
    EXPECT_EQ(f.app->GetDialog(), nullptr);
    EXPECT_EQ(vars.GetInt("f.ok"), 0);
    f.app->Update();
    EXPECT_EQ(vars.GetInt("f.after"), 1);

    VelmoraFixture closing(s);
    ASSERT_FALSE(closing.failed);
    closing.app->Update();
    ASSERT_NE(closing.app->GetDialog(), nullptr);
    closing.Send(MessageType::kClose);
    closing.Send(MessageType::kDestroy);
    EXPECT_EQ(closing.app->GetDialog(), nullptr);
    EXPECT_EQ(closing.app->GetScript()->GetVariables().Find("f.ok"), nullptr);
}

TEST(Velmora, WindowMessages)
{
    VelmoraFixture f(Settings{});
    ASSERT_FALSE(f.failed);
    // Close and Alt+F4 ask for the destroy message; destroying asks the pump to quit.
    f.Send(MessageType::kClose);
    EXPECT_EQ(f.Posted(), std::vector<MessageType>{MessageType::kDestroy});
    // Maximising enters full screen (and once there, does nothing); Alt+Enter toggles it.
    f.Send(MessageType::kSize, 2);
    EXPECT_TRUE(f.app->isFullScreen());
    f.Send(MessageType::kSize, 2);
    EXPECT_TRUE(f.app->isFullScreen());
    f.Send(MessageType::kSysKeyDown, vk::kReturn);
    EXPECT_FALSE(f.app->isFullScreen());
    f.Send(MessageType::kSysKeyDown, vk::kReturn);
    EXPECT_TRUE(f.app->isFullScreen());
    f.Send(MessageType::kSysKeyDown, vk::kReturn);
    EXPECT_FALSE(f.app->isFullScreen());
    // Wheel steps become the wheel pseudo-keys.
    f.Send(MessageType::kWheel, -120);
    EXPECT_EQ(CInput::Instance().getState(vk::kWheelDown), CInput::kPressed);
    // A resized window maps the pointer anew: 1600 x 900 shows 800 x 600 at 1.5 times.
    f.system.windows[0]->width = 1600;
    f.system.windows[0]->height = 900;
    f.Send(MessageType::kSize, 0);
    EXPECT_FLOAT_EQ(CInput::Instance().getScale(), 600.0f / 900.0f);
    EXPECT_FLOAT_EQ(CInput::Instance().getOffsetX(), 200.0f);
    f.Send(MessageType::kDestroy);
    EXPECT_EQ(f.Posted(), std::vector<MessageType>{MessageType::kQuit});
}

TEST(Velmora, ClicksHitLayersInAResizedWindow)
{
    // A 20 x 20 layer at (700, 500); the window grows to 1600 x 900, which shows the 800 x 600
    // game at 1.5 times with 200-pixel bands left and right.
    Settings s;
    s.script = "[&linetag allow=0]\n[lyc id=a file=box][lyprop id=a left=700 top=500][flip]\n"
               "[setonclick id=a handler=var name=f.hit data=$f.n]\n[stop]\n";
    // The layer covers 700 to 719 across and 500 to 519 down, so 719, 519 is its last pixel. An
    // empty hit means the handler never ran, since a new fixture starts without f.hit.
    struct Case {
        int32_t gameX, gameY;
        const char* hit;
    } cases[] = {{710, 510, "7"}, {719, 519, "7"}, {690, 510, ""}, {710, 525, ""}};
    for (const Case& c : cases) {
        VelmoraFixture f(s);
        ASSERT_FALSE(f.failed);
        CSurface box;
        ASSERT_FALSE(box.create(20, 20, ISurface::PIXEL_ARGB32));
        box.fill(0xFFFFFFFFu);
        std::string png;
        ASSERT_FALSE(CPng().saveSimple(box, png, -1));
        f.game.Write("box.png", png);
        f.app->GetScript()->GetVariables().SetString("f.n", "7");
        f.system.windows[0]->width = 1600;
        f.system.windows[0]->height = 900;
        f.source.client = {1600, 900};
        f.Send(MessageType::kSize, 0);
        f.app->Update();  // the layer and its handler
        // Game 719 becomes 200 + 1078 + 1 = 1279, and (1279 - 200) / 1.5 = 719.3 falls back to
        // 719. Without the added 1 it would be 718.7, the neighbouring pixel.
        f.source.pointerX = 200 + c.gameX * 3 / 2 + 1;  // the middle of the game pixel
        f.source.pointerY = c.gameY * 3 / 2 + 1;
        f.source.keys[vk::kLButton] = true;
        f.app->Update();
        EXPECT_EQ(f.app->GetScript()->GetVariables().GetString("f.hit"), c.hit) << c.gameX << "," << c.gameY;
    }
}

TEST(Velmora, ScreenSaverEndsOnInputButNotOnTheFirstPointerPosition)
{
    // The first pointer position only sets the reference; a later one counts when it differs, as
    // 6, 5 does from 5, 5. A new fixture for each case starts without a reference.
    struct Case {
        std::vector<std::pair<MessageType, std::pair<int, int>>> messages;
        bool ends;
    } cases[] = {
        {{{MessageType::kMouseMove, {5, 5}}}, false},
        {{{MessageType::kMouseMove, {5, 5}}, {MessageType::kMouseMove, {5, 5}}}, false},
        {{{MessageType::kMouseMove, {5, 5}}, {MessageType::kMouseMove, {6, 5}}}, true},
        {{{MessageType::kKeyDown, {vk::kSpace, 0}}}, true},
        {{{MessageType::kButtonDown, {vk::kLButton, 0}}}, true},
        {{{MessageType::kSysKeyDown, {vk::kReturn, 0}}}, true},
    };
    for (const Case& c : cases) {
        Settings s;
        s.screenSaver = true;
        VelmoraFixture f(s);
        ASSERT_FALSE(f.failed);
        for (const auto& [type, args] : c.messages)
            f.Send(type, args.first, args.second);
        EXPECT_EQ(f.Posted().size(), c.ends ? 1u : 0u);
        // Return in a system key message toggles full screen in the normal mode; here it has to
        // end the screen saver instead.
        EXPECT_FALSE(f.app->isFullScreen());
    }
}

TEST(Velmora, TheFrameShowsTheLinesTheScenarioLogged)
{
    Settings s;
    s.script = "[debug mode=1][debugprint data=HELLO]\nHello@\n";
    VelmoraFixture f(s);
    ASSERT_FALSE(f.failed);
    f.app->Update();
    CLogWindow* log = CLogWindow::Existing();
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(log->IsOpen());
    EXPECT_EQ(log->GetEncodingKind(), kEncodingUtf8);  // the game's, from its settings
    const test::FakeWindowState& window = *f.system.windows.back();
    EXPECT_EQ(window.shows, 1);  // every line of the frame in one picture
    ASSERT_EQ(window.shownHeight, window.height);
    bool text = false;
    for (int32_t x = 0; x < window.shownWidth; ++x) {
        for (int32_t y = window.shownHeight - CLogWindow::kLineHeight; y < window.shownHeight; ++y)
            text = text || window.ShownPixel(x, y) != CLogWindow::kBackground;
    }
    EXPECT_TRUE(text);
}

TEST(Velmora, LogicalSizeZeroTakesTheWindowsSize)
{
    Settings s;
    s.width = 0;
    s.height = 0;
    VelmoraFixture f(s);
    ASSERT_FALSE(f.failed);
    EXPECT_EQ(f.app->GetGameWidth(), 1920);
    EXPECT_EQ(f.app->GetGameHeight(), 1080);
}

TEST(Velmora, SoftwareRenderingShrinksIntoAFittedWindowAndGoesFullScreenLetterBoxed)
{
    Settings small;
    small.software = true;
    small.width = 1280;
    small.height = 720;
    small.desktop = WindowSize{1024, 768};
    {
        // The window had to be fitted: the frame is composed at the game's size and shrunk.
        VelmoraFixture fitted(small);
        ASSERT_FALSE(fitted.failed);
        EXPECT_LT(fitted.app->getClientWidth(), 1024);
        EXPECT_EQ(fitted.app->GetSceneRenderer()->GetRenderer().getWidth(), 1280);
        EXPECT_FLOAT_EQ(CInput::Instance().getScale(), 1280.0f / static_cast<float>(fitted.app->getClientWidth()));
    }

    Settings roomy;
    roomy.software = true;
    VelmoraFixture f(roomy);
    ASSERT_FALSE(f.failed);
    EXPECT_TRUE(f.app->IsSoftwareRendering());
    EXPECT_EQ(f.app->getStyle() & (style::kSizingBorder | style::kMaximizeBox), 0u);
    // Full screen on the 1920 x 1080 desktop: 800 x 600 at 1.8 times, 240-pixel bars beside.
    // The software back end goes on composing at the game's size and scales the finished frame.
    f.Send(MessageType::kSysKeyDown, vk::kReturn);
    EXPECT_TRUE(f.app->isFullScreen());
    f.Send(MessageType::kSize, 0);  // the size the window manager gave
    EXPECT_EQ(f.app->GetSceneRenderer()->GetRenderer().getWidth(), 800);
    EXPECT_EQ(f.app->GetSceneRenderer()->GetWindowFit().bars[1].getLeft(), 1920 - 240);
    EXPECT_FLOAT_EQ(CInput::Instance().getScale(), 600.0f / 1080.0f);
    EXPECT_FLOAT_EQ(CInput::Instance().getOffsetX(), 240.0f);
    f.Send(MessageType::kSysKeyDown, vk::kReturn);
    EXPECT_FALSE(f.app->isFullScreen());
    f.Send(MessageType::kSize, 0);
    EXPECT_EQ(f.app->GetSceneRenderer()->GetRenderer().getWidth(), 800);
    EXPECT_FLOAT_EQ(CInput::Instance().getScale(), 1.0f);
}

TEST(Velmora, AGameLargerThanTheDesktopGetsAFittedWindow)
{
    Settings s;
    s.width = 1280;
    s.height = 720;
    s.desktop = WindowSize{1024, 768};
    VelmoraFixture f(s);
    ASSERT_FALSE(f.failed);
    // The frame takes 16 of the 1024 pixels, which leaves 1008 for the client area. The game keeps
    // its 1280 logical pixels, so pointer positions are scaled by about 1.27.
    EXPECT_EQ(f.app->getClientWidth(), 1008);
    EXPECT_EQ(f.app->GetGameWidth(), 1280);
    EXPECT_FLOAT_EQ(CInput::Instance().getScale(), 1280.0f / 1008.0f);
}

TEST(Velmora, AMissingBootScriptFailsCreation)
{
    Settings s;
    VelmoraFixture f(s);
    ASSERT_FALSE(f.failed);
    // The fixture's constructor sets ini.Boot to main.iet, so the wrong name can go in only
    // afterwards. The registry is shared, which is how the second application sees it.
    CDynamicVariables::Instance().Set("ini.Boot", "missing.iet");
    test::FakeWindowSystem system({1920, 1080}, {0, 0});
    CVelmora second(system, f.source, f.clock, AutomationOptions{});
    EXPECT_TRUE(second.Create(CWindow::kCentred, CWindow::kCentred, 800, 600, 0, "Velmora", "", kFramed,
                              show::kNormal, nullptr));
}

}  // namespace
}  // namespace velmora
