// The engine's application object: creates the subsystems with its window, runs each frame.
#include "APPLICATION/CVelmora.h"

#include "APPLICATION/Accessibility.h"
#include "APPLICATION/CLogWindow.h"
#include "APPLICATION/CTextInputHost.h"
#include "APPLICATION/CTimer.h"
#include "APPLICATION/CloseSignals.h"
#include "APPLICATION/MessageBox.h"
#include "APPLICATION/StartupFailure.h"
#include "APPLICATION/StartupTrace.h"
#include "APPLICATION/SystemServices.h"
#include "FILE/CKelPackFile.h"
#include "FILE/Folders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/DrawScale.h"
#include "GRAPHICS/IGraphicLoader.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CMessageLayers.h"
#include "TEXT/BacklogTags.h"
#include "TEXT/PlayModeEffects.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "GRAPHICS/RendererSetup.h"
#include "GRAPHICS/ScreenshotTags.h"
#include "GRAPHICS/LayerEventTags.h"
#include "GRAPHICS/LayerTags.h"
#include "GRAPHICS/TransitionTags.h"
#include "UI/CDialogBox.h"
#include "UI/TextInputTags.h"
#include "UI/WidgetTags.h"
#include "LUA/CKelLua.h"
#include "NETWORK/CDapServer.h"
#include "NETWORK/CDebugLink.h"
#include "NETWORK/CKelHttp.h"
#include "VIDEO/CVideoPlayer.h"
#include "VIDEO/VideoTags.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SAVE/SaveTags.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/CPlayModes.h"
#include "SOUND/CSoundSystem.h"
#include "TEXT/FreeType/Fontconfig.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Of a scenario still being parsed, this much is parsed after each frame (a few milliseconds).
constexpr size_t kParseBytesPerFrame = 512u << 10;

// The dialog box's place among the overlays: after the text entry, so drawn over it.
constexpr const char* kDialogOverlay = "~~dialog";

}  // namespace

CVelmora::CVelmora(IWindowSystem& system, IInputSource& systemInput, IClock& clock,
                   const AutomationOptions& options)
    : CGameApplication(system, clock, 60), CGameWindow(system), m_options(options), m_systemInput(systemInput)
{
}

// The scene goes first, then the interpreter, then the window (the base destructors).
CVelmora::~CVelmora()
{
    if (m_fontconfigStart.joinable())
        m_fontconfigStart.join();
    m_access.reset();
    m_textInputTags.reset();
    m_dialog.reset();
    m_scene.reset();  // its layers stop their tweens, whose callbacks reach the interpreter
    m_system.reset();  // unplugs its providers from the interpreter
    m_dap.reset();  // tells its client the game has ended; unwatches the interpreter
    m_script.reset();
    if (m_videoPlayer)
        m_videoPlayer->Stop();  // a movie's sound player goes before the sound output
    m_sound.reset();
    m_lua.reset();
    m_sceneRenderer.reset();
    m_saveData.reset();
    m_playModeEffects.reset();
    m_backlog.reset();
    m_messageLayers.reset();  // the last of the objects above held it
    m_files.reset();
    if (m_input && CInput::Exists())
        m_input->SetSource(nullptr);  // the scripted source dies with the application
}

bool CVelmora::Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                      const std::string& className, const std::string& title, uint32_t windowStyle,
                      int showCommand, CWindow* parent)
{
    ReadSettings();
    m_openGl = !m_softwareRendering;  // an OpenGL window costs a GL driver's start
    // The first text needs fontconfig, whose start reads its configuration and font caches
    // (several milliseconds). A game in a window starts it beside opening the window, wiring
    // and the first frame's script; the first lookup waits for it if it is not done. Headless
    // runs have no window to wait for and keep to one thread.
    if (!m_options.headless)
        m_fontconfigStart = std::thread([] { EnsureFontconfig(); });
    // -window: the first client size is the one asked for; the game keeps its own size.
    if (m_options.windowWidth > 0 && m_options.windowHeight > 0) {
        clientWidth = m_options.windowWidth;
        clientHeight = m_options.windowHeight;
    }
    if (CreateFitted(x, y, clientWidth, clientHeight, icon, className, title, windowStyle, showCommand, parent))
        return true;
    TraceStartup(("window opened, titled \"" + title + "\"").c_str());
    return WireSubsystems();
}

std::string CVelmora::DescribeRenderer() const
{
    const CGraphicRenderer& renderer = m_sceneRenderer->GetRenderer();
    const std::string description = renderer.getDescription();
    const std::string line = "renderer: " + description;
    if (!m_backend.openGl)
        return line + " (" + m_backend.reason + ")";
    if (!renderer.getFailures().empty())
        return line + "; OpenGL did not start: " + renderer.getLastError();
    // Asked for by name, OpenGL draws even when no graphics card does.
    const std::string why = m_backend.reason.empty() ? "" : " (" + m_backend.reason + ")";
    if (IsSoftwareRasteriser(description))
        return line + "; a software rasteriser" + why;
    return line + why;
}

void CVelmora::ReadSettings()
{
    m_settings = GameSettings::FromRegistry();
    // The first that names a back end decides: -fsr, -renderer, then system.ini's two settings;
    // with none (or "auto") the probe looks at the machine.
    BackendRequest request = BackendRequest::kAuto;
    std::string source;
    auto name = [](BackendRequest r) { return r == BackendRequest::kOpenGl ? "opengl" : "software"; };
    if (m_options.softwareRendering) {
        request = BackendRequest::kSoftware;
        source = "-fsr given";
    } else if (m_options.renderer) {
        request = *m_options.renderer;
        source = std::string("-renderer ") + name(request) + " given";
    } else if (m_settings.forceSoftwareRender) {
        request = BackendRequest::kSoftware;
        source = "FORCE_SOFTWARE_RENDER in system.ini";
    } else if (m_settings.renderer != BackendRequest::kAuto) {
        request = m_settings.renderer;
        source = std::string("RENDERER=") + name(request) + " in system.ini";
    }
    GlProbeInputs probe;
    // Where the render nodes are looked for can be moved, so that a test shows either verdict.
    if (const char* nodes = std::getenv("VELMORA_RENDER_NODES"))
        probe.renderNodes = nodes;
    m_backend = ChooseBackend(request, source, probe);
    m_softwareRendering = !m_backend.openGl;
}

bool CVelmora::WireSubsystems()
{
    setFixedAspectRatio(m_settings.fixedAspectRatio);

    // Input: the player's, or the input file's in automated runs.
    IInputSource* source = &m_systemInput;
    if (!m_options.inputFile.empty()) {
        m_scriptedInput = std::make_unique<CScriptedInput>(&m_systemInput);
        if (m_scriptedInput->Load(m_options.inputFile, m_failure))
            return true;
        source = m_scriptedInput.get();
    }
    m_input = &CInput::Instance(source);

    // The scene, from what exists so far: the screen's logical size and the file factory.
    m_gameWidth = m_settings.width;
    m_gameHeight = m_settings.height;
    if (m_gameWidth <= 0)
        m_gameWidth = getClientWidth();  // the window's (and so the renderer's) size
    if (m_gameHeight <= 0)
        m_gameHeight = getClientHeight();
    // Every picture of the game (the back buffer, shots, captures) is at most this big.
    if (m_gameWidth > kMaxGameSide || m_gameHeight > kMaxGameSide ||
        static_cast<int64_t>(m_gameWidth) * m_gameHeight > kMaxImagePixels) {
        m_failure = "the game size " + std::to_string(m_gameWidth) + "x" + std::to_string(m_gameHeight) +
                    " is larger than the engine draws (" + std::to_string(kMaxGameSide) + " a side, " +
                    std::to_string(kMaxImagePixels) + " pixels)";
        return true;
    }
    m_files = std::make_unique<CKelPackFileFactory>();
    // Images come through the pack-aware files: loose first, then the archives.
    m_scene = std::make_unique<CMainScreen>(*m_files, m_tweens);
    // The renderer back end: its layers draw the scene, its screen fit maps the input.
    std::shared_ptr<CGraphicRenderer> renderer = CreateGraphicRenderer(m_backend);
    renderer->setWholeFactorScaling(m_settings.integerScaling);
    m_sceneRenderer =
        std::make_unique<CSceneRenderer>(std::move(renderer), m_gameWidth, m_gameHeight, m_settings.sideCut);
    if (m_sceneRenderer->Init(getHandle()->DescribeForRenderer(), *m_scene)) {
        m_failure = m_sceneRenderer->GetRenderer().getLastError();
        return true;
    }
    UpdateMapping();
    TraceStartup(DescribeRenderer().c_str());

    m_script = std::make_unique<CMainScript>(*m_files, m_settings.ScriptStartFor(m_options));
    // A game that runs only because letter case was ignored breaks on a case-exact copy: trace.
    m_files->SetCaseNotice([this](const std::string& asked, const std::string& found) {
        if (m_script)  // files may still open while the parts after the interpreter go
            m_script->Log(3, "%s: found as %s, ignoring letter case", asked.c_str(), found.c_str());
    });
    m_scene->SetFormatNotice([this](const std::string& reason) {
        if (m_script)
            m_script->Log(1, "image: %s", reason.c_str());
    });
    if (!m_options.ttsFile.empty() && m_script->GetSpeech().SetTranscript(m_options.ttsFile))
        ReportOutputFailure("cannot write the utterances to " + m_options.ttsFile);
    m_script->GetSpeech().SetClipboard([this](const std::string& text) {
        m_windowSystem.SetClipboardText(m_script->GetLog().ToUtf8(text));
    });
    m_saveData = std::make_unique<CSaveData>(*m_script);
    m_script->SetSaveData(*m_saveData);
    m_saveData->SetWriteFailureNotice(
        [](const std::string& text) { ShowMessageBox("Velmora", text, MessageBoxIcon::kWarning); });
    m_script->SetInput(*m_input);
    m_script->SetFullScreenToggle([this] { ToggleFullScreen(); });
    m_sound = std::make_unique<CSoundSystem>(*m_script, *m_files, m_tweens, m_options.audioFile);
    TraceStartup("sound started");
    m_layerTags = AttachScene(*m_script, *m_scene);
    m_transitionTags = std::make_unique<CTransitionTags>(
        *m_script, *m_scene, *m_layerTags, [] { return CTimer::Instance().now(); }, m_gameWidth, m_gameHeight);
    m_transitionTags->RegisterTags(m_script->GetTags());
    m_layerEventTags = AttachLayerEvents(*m_script, *m_scene);
    m_widgetTags = AttachWidgets(*m_script, *m_scene);
    m_scene->SetInput(m_input);
    // The focus reads the player's bindings; Up keeps opening the backlog and Down keeps going
    // on in a click wait while the focus is hidden.
    m_scene->GetFocus().SetVariables(&m_script->GetVariables());
    m_scene->GetFocus().SetKeyInUse([this](int key) {
        CPlayModes& modes = m_script->GetPlayModes();
        if (key == vk::kUp)
            return modes.IsBacklogAllowed();
        if (key == vk::kDown)
            return m_script->GetState() == CMainScript::CLICK;
        return false;
    });
    // Self-voicing reads the item the focus comes to.
    m_scene->GetFocus().SetFocusMoved([this](const std::string& text) { m_script->GetSpeech().Say(text); });
    m_scene->GetFocus().SetKeyBound([this](int key) { return m_script->IsKeyBound(key); });
    m_messageLayers = AttachMessageLayers(*m_script, *m_scene, *m_files);
    CMessageLayers& messageLayers = *m_messageLayers;
    m_playModeEffects = std::make_unique<CPlayModeEffects>(*m_scene, messageLayers);
    m_script->GetPlayModes().SetEffects(*m_playModeEffects);
    m_script->GetPlayModes().SetPlayerKeys(m_settings.playerKeys);
    m_textInput = std::make_unique<CTextInputHost>(*m_input, m_windowSystem);
    m_textInputTags = AttachTextInput(*m_script, *m_scene, messageLayers, *m_files, *m_textInput);
    m_backlog = AttachBacklog(*m_script, *m_scene, messageLayers, m_input);
    m_access = std::make_unique<CAccessibility>(*m_scene, *m_files, *m_script, m_sound->GetService(), m_gameWidth,
                                                m_gameHeight);
    m_access->SetReaderSource([&messageLayers] { return messageLayers.ReaderOptionsNow(); });
    m_screenshotTags = std::make_unique<CScreenshotTags>(*m_sceneRenderer, *m_scene);
    m_screenshotTags->RegisterTags(m_script->GetTags());
    m_lua = AttachLua(*m_script, *m_files, m_input);
    m_lua->SetLimits(m_settings.luaTimeLimitMs, static_cast<size_t>(m_settings.luaMemoryLimitMiB) << 20);
    // A Lua call that runs long still hears the player close the game: a signal, the window's
    // close button, or in scripted runs a close that is the next event.
    m_lua->SetCloseCheck([this] {
        if (IsCloseSignalled() || m_windowSystem.IsCloseWaiting())
            return true;
        // Scripted time stands still until the frame ends: the close comes with the next one.
        if (m_scriptedInput && m_scriptedInput->IsCloseNext())
            m_closeHeard = true;
        return m_closeHeard;
    });
    m_lua->SetExitHandler([this] { PostToSelf(MessageType::kClose); });
    m_http = AttachHttp(*m_script);
    m_http->SetDownloadCheck([save = m_saveData.get()](const std::string& file, const std::string& bytes,
                                                       std::string& why) { return save->RefuseReplacement(file, bytes, why); });
    m_debugLink = AttachDebugLink(*m_script, m_options.debugChannel,
                                  m_options.debugPort.value_or(static_cast<uint16_t>(m_settings.debugPort)));
    if (!m_options.dap.empty())
        m_dap = std::make_unique<CDapServer>(*m_script, m_options.dap);
    m_videoPlayer = std::make_unique<CVideoPlayer>(*m_files, m_gameWidth, m_gameHeight);
    m_videoPlayer->SetFactories(m_sceneRenderer->GetRenderer().getSurfaceFactory(),
                                m_sceneRenderer->GetRenderer().getLayerFactory());
    m_videoPlayer->SetRenderer(m_sceneRenderer->GetRenderer().getSelected());
    m_videoPlayer->SetSound([this] { return m_sound->AudiblePlayers(); }, true,
                            m_options.fixedStep);
    m_videoTags = AttachVideo(*m_script, *m_videoPlayer, *m_scene, *m_layerTags);
    m_sceneRenderer->SetFullWindowDraw([this](const CMatrix2D& screen) { return m_videoPlayer->Draw(screen); });
    m_http->SetDeadline(static_cast<uint32_t>(m_settings.httpDeadline) * 1000);
    if (m_options.httpTimeout != 0)
        m_http->SetIdleTimeout(m_options.httpTimeout);
    m_saveData->SetRecordOwners({&messageLayers, m_scene.get(), &m_sound->GetService(), m_backlog.get()});
    m_saveTags = std::make_unique<CSaveTags>(*m_script, *m_saveData);
    m_saveTags->RegisterTags(m_script->GetTags());
    m_system = std::make_unique<CSystemServices>(*this, *m_script, *m_scene, messageLayers, m_saveData.get(),
                                                 m_scriptedInput.get(), m_options.headless);
    // reset: the picture the player saw fades out over 1 s (to the restarted game's empty
    // scene), then the boot script runs.
    m_system->GetTags().SetRestartFade([this] {
        m_transitionTags->StartCrossFade(1000);
        m_sceneRenderer->HoldShownPicture(m_scene->GetTransition().serial);
    });
    // A load's transition fades from the picture the player saw, as reset's does.
    m_saveData->SetLoadFade([this](int32_t milliseconds) {
        if (milliseconds > 0)
            m_transitionTags->StartCrossFade(milliseconds);
        const CTransition& transition = m_scene->GetTransition();
        if (transition.active)
            m_sceneRenderer->HoldShownPicture(transition.serial);
    });
    m_script->GetLog().SetWindow(CLogWindow::Instance(m_windowSystem));
    // Controllers SDL does not know come with the game or the player's own database.
    for (const std::string& folder : {m_settings.gameFolder, m_settings.saveFolder}) {
        if (folder.empty())
            continue;
        const std::string path = folder + "/" + kControllerDatabase;
        const int added = m_windowSystem.AddControllerMappings(path);
        if (added < 0)
            m_script->Log(1, "%s: cannot read the controller mappings", path.c_str());
        else if (added > 0)
            m_script->Log(3, "%s: %d controller mappings", path.c_str(), added);
    }
    // The game plays on as well with the software renderer: the reason is trace for authors.
    for (const std::string& failure : m_sceneRenderer->GetRenderer().getFailures())
        m_script->Log(3, "renderer fallback: %s", failure.c_str());

    TraceStartup("subsystems wired");
    if (m_script->Init()) {
        m_failure = DescribeBootScriptProblem(*m_files, m_settings.bootFile, m_settings.gameFolder);
        return true;
    }
    TraceStartup("boot script loaded");
    RestorePlacement();
    return false;
}

bool CVelmora::BeginFrame()
{
    // Frame n runs at the fixed origin plus n periods: the first frame at the origin itself.
    if (m_options.fixedStep && m_frames > 0 && CTimer::Exists())
        CTimer::Instance().AdvanceFrame();
    // SIGINT or SIGTERM, or a scripted close a Lua call heard early: the same close as the
    // window's button, once.
    if ((IsCloseSignalled() || m_closeHeard) && !m_closeTaken) {
        m_closeTaken = true;
        PostToSelf(MessageType::kClose);
        return false;
    }
    if (m_scriptedInput && m_input && m_scriptedInput->Advance(m_frames, *m_input)) {
        PostToSelf(MessageType::kClose);  // the window closes before this frame runs
        return false;
    }
    if (m_scriptedInput) {
        // Keys pressed with Alt reach the window as the window system's would, before the frame
        // reads the keys.
        for (int key : m_scriptedInput->TakeSystemKeys()) {
            WindowMessage message;
            message.type = MessageType::kSysKeyDown;
            message.window = getHandle()->GetId();
            message.first = key;
            CWindow::Dispatch(message);
        }
    }
    if (m_scriptedInput && m_scriptedInput->TakeExpose())
        PostToSelf(MessageType::kExpose);  // arrives while this frame runs, as the system's would
    if (m_scriptedInput) {
        // A scripted resize is the window manager's: the native window takes the size, and the
        // size message it sends fits the picture again.
        const WindowSize size = m_scriptedInput->TakeResize();
        if (size.width > 0 && getHandle()) {
            int32_t left = CWindow::getX(), top = CWindow::getY();
            getHandle()->GetPosition(left, top);
            ApplyBounds(left, top, size.width, size.height);
            WindowMessage message;
            message.type = MessageType::kSize;
            message.window = getHandle()->GetId();
            const WindowSize now = getHandle()->GetClientSize();
            message.second = (now.width & 0xFFFF) | (now.height << 16);
            CWindow::Dispatch(message);
        }
    }
    return true;
}

void CVelmora::Update()
{
    // A shot whose frame was late is drawn now, before anything of this frame changes.
    if (m_shotDue)
        Render();
    uint32_t now = m_fps.Now();
    if (m_dialog) {
        // The game waits while the box is open: only the box reads the input; the sound plays on.
        ReadInput(now);
        UpdateDialog();
        m_sound->MixFrame();
        EndFrame();
        return;
    }
    if (m_access->IsMenuOpen()) {
        // The game stands still behind the accessibility menu, as behind the box; captions
        // still run out.
        ReadInput(now);
        m_access->UpdateMenu(*m_input, now);
        m_access->UpdateCaptions(now);
        m_script->GetSpeech().Update();  // self-voicing turned off in the menu stops at once
        m_sound->MixFrame();
        EndFrame();
        return;
    }
    // The frame's order: tweens, input, the scene's update pass, the interpreter.
    m_tweens.Advance(now);
    ReadInput(now);
    if (m_access->OpenOnKey(*m_input, m_textInputTags->IsActive(), now)) {
        m_sound->MixFrame();
        EndFrame();
        return;
    }
    m_scene->Update(now);
    if (m_input->isDownEdge(vk::kF1 + 4))
        m_script->Reload();  // F5: the author changed the scenario
    // F12 (with PLAYER_KEYS): the picture of this frame goes to the save folder's screenshots/.
    if (m_settings.playerKeys && m_input->isDownEdge(vk::kF1 + 11))
        m_screenshotDue = true;
    m_textInputTags->Update();
    if (m_dap)
        m_dap->Update();
    m_script->Step(now);
    m_access->UpdateCaptions(now);
    if (m_frames == 0)
        TraceStartup("first frame's script run");
    m_sound->MixFrame();
    EndFrame();
}

void CVelmora::ReadInput(uint32_t now)
{
    m_input->update(now);
    // The control-skip keys (Ctrl, the right shoulder) run frames back to back while held.
    const CVariables* bindings = m_script ? &m_script->GetVariables() : nullptr;
    m_fps.SetUnpaced(HeldPlayerKey(*m_input, bindings, PlayerAction::kControlSkip));
}

void CVelmora::EndFrame()
{
    // The lines this frame logged, drawn once.
    if (CLogWindow* log = CLogWindow::Existing())
        log->Refresh();
    if (m_script->GetState() == CMainScript::EXIT)
        PostToSelf(MessageType::kDestroy);
    auto shot = m_options.shots.find(m_frames);
    m_shotDue = shot != m_options.shots.end() ? &shot->second : nullptr;
    ++m_frames;
    if (m_options.frames != 0 && m_frames >= m_options.frames)
        PostToSelf(MessageType::kDestroy);
}

void CVelmora::OpenDialog(const std::string& title, const std::string& message, bool yesNo,
                          std::function<void(bool yes)> answered)
{
    // The box's text is UTF-8 and comes from glyph renderers of its own.
    m_dialog = std::make_shared<CDialogBox>(OverlayTextFactory(*m_scene, *m_files, kEncodingUtf8),
                                            m_scene->GetSharedLayerFactory(), m_gameWidth, m_gameHeight);
    m_dialog->Open(title, message, yesNo, CDialogBox::DesktopLabels());
    m_dialogAnswered = std::move(answered);
    m_scene->GetOverlays()[kDialogOverlay] = m_dialog;
}

void CVelmora::UpdateDialog()
{
    CDialogBox::Answer answer = m_dialog->Poll(*m_input);
    // An answer the input file gives while the box is open answers it too.
    if (answer == CDialogBox::kOpen && m_scriptedInput && m_scriptedInput->HasAnswer())
        answer = m_scriptedInput->TakeAnswer() || m_dialog->GetButtonCount() == 1 ? CDialogBox::kYes : CDialogBox::kNo;
    if (answer == CDialogBox::kOpen)
        return;
    // The key that answered is the box's: the game does not see it until it is released.
    for (int key : {vk::kReturn, vk::kSpace, vk::kEscape, vk::kA + ('Y' - 'A'), vk::kA + ('N' - 'A')}) {
        if (m_input->isDown(key))
            m_input->Swallow(key);
    }
    m_scene->GetOverlays().erase(kDialogOverlay);
    m_dialog.reset();
    std::function<void(bool)> answered = std::move(m_dialogAnswered);
    m_dialogAnswered = nullptr;
    if (answered)
        answered(answer == CDialogBox::kYes);
}

void CVelmora::Render()
{
    // Renderer start, layer tree and message layers, letter-box bars, present.
    if (!m_sceneRenderer || !m_scene)
        return;
    // Text drawn again for a new window scale waits for the size to settle (see DrawScale.h).
    const CTimer& timer = CTimer::Instance();
    BeginWindowPass(m_sceneRenderer->GetFit().scale, timer.now(), timer.IsFixedStep());
    const bool shown = m_sceneRenderer->DrawFrame(*m_scene);
    EndWindowPass();
    if (const uint32_t after = TakeRescaleSharpAfter(); after != 0 && m_script)
        m_script->Log(3, "frame %u: text sharp at the window's scale %u ms after it changed",
                      m_frames > 0 ? m_frames - 1 : 0, after - 1);
    if (shown && ++m_framesShown == 1)
        EndStartupTrace("first frame shown");
    // Trace for authors: where the picture stands still and where it moves again.
    if (shown != m_lastShown && m_script) {
        m_lastShown = shown;
        m_script->Log(3, shown ? "frame %u: drawn again" : "frame %u: nothing changed, not drawn",
                      m_frames > 0 ? m_frames - 1 : 0);
    }
    WriteShot();
    // A large scenario goes on parsing in the time the frame has left, once its picture is out.
    if (m_script && m_script->GetScripts().IsParsing())
        m_script->GetScripts().ContinueParsing(kParseBytesPerFrame);
}

void CVelmora::WriteShot()
{
    if (m_screenshotDue) {
        m_screenshotDue = false;
        WriteScreenshot();
    }
    if (!m_shotDue)
        return;
    const std::string file = *m_shotDue;
    m_shotDue = nullptr;
    CSurface picture;
    std::string png;
    CPng encoder;
    bool failed;
    if (m_options.windowShots) {
        m_sceneRenderer->GetRenderer().takeWindowPicture(picture);
        failed = picture.getWidth() < 1 || picture.getHeight() < 1;
    } else {
        failed = m_sceneRenderer->CaptureGamePicture(picture);
    }
    if (failed || encoder.saveSimple(picture, png, -1)) {
        m_script->Log(1, "shot %s: no picture", file.c_str());
        ReportOutputFailure("no picture for the shot " + file);
        return;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        m_script->Log(1, "shot %s: cannot write", file.c_str());
        ReportOutputFailure("cannot write the shot " + file);
    }
}

void CVelmora::WriteScreenshot()
{
    CSurface picture;
    std::string png;
    if (m_sceneRenderer->CaptureGamePicture(picture) || CPng().saveSimple(picture, png, -1)) {
        m_script->Log(1, kMessageScreenshotFailed, "(no picture)");
        return;
    }
    // The first free number: screenshots already there are never overwritten.
    std::string path;
    for (int number = 1; path.empty() || FileExists(path); ++number) {
        char name[48];
        std::snprintf(name, sizeof name, "screenshots/screenshot-%04d.png", number);
        path = SaveFolderPath(name);
    }
    if (WriteFileReplacing(path, png))
        m_script->Log(1, kMessageScreenshotFailed, path.c_str());
    else
        m_script->Log(3, "screenshot %s", path.c_str());
}

void CVelmora::ReportUnreachedShots() const
{
    for (auto shot = m_options.shots.lower_bound(m_frames); shot != m_options.shots.end(); ++shot)
        ReportOutputFailure("no shot " + shot->second + ": frame " + std::to_string(shot->first) +
                            " was never reached, the run ended after " + std::to_string(m_frames) + " frames");
}

void CVelmora::ReportOutputFailure(const std::string& text) const
{
    // Automated runs read these files: stderr whatever the log level, and a failing exit.
    std::fprintf(stderr, "velmora: %s\n", text.c_str());
    m_outputFailed = true;
}

void CVelmora::PostToSelf(MessageType type)
{
    if (type == MessageType::kDestroy) {
        if (m_destroyPosted)
            return;
        m_destroyPosted = true;
    }
    WindowMessage message;
    message.type = type;
    message.window = type == MessageType::kQuit || !getHandle() ? 0 : getHandle()->GetId();
    m_windowSystem.PostMessage(message);
}

void CVelmora::UpdateMapping()
{
    if (!m_input || !m_sceneRenderer)
        return;
    const ScreenFit& fit = m_sceneRenderer->GetWindowFit();
    m_input->setMapping(fit.inputScale);
    m_input->setOffset(fit.inputOffsetX, fit.inputOffsetY);
}

void CVelmora::RestorePlacement()
{
    // The player's last size, position and full screen, unless the game's window has a fixed
    // size, or a size was asked for on the command line.
    WindowPlacement placement;
    if (!m_settings.resizable || m_settings.screenSaver || m_options.windowWidth > 0 ||
        RecallWindowPlacement(m_script->GetVariables(), placement))
        return;
    // A window placed off a smaller desktop than the one it was left on comes back centred.
    const WindowSize desktop = m_windowSystem.GetDesktopSize();
    placement.width = std::min(placement.width, desktop.width);
    placement.height = std::min(placement.height, desktop.height);
    if (placement.x < 0 || placement.y < 0 || placement.x + placement.width > desktop.width ||
        placement.y + placement.height > desktop.height) {
        placement.x = (desktop.width - placement.width) / 2;
        placement.y = (desktop.height - placement.height) / 2;
    }
    ApplyPlacement(placement);
    Relayout();
}

void CVelmora::Relayout()
{
    if (m_sceneRenderer && m_scene && getHandle())
        m_sceneRenderer->Resize(getHandle()->DescribeForRenderer(), *m_scene);
    UpdateMapping();
}

bool CVelmora::onMessage(WindowMessage& message, int64_t& result)
{
    CGameWindow::onMessage(message, result);
    switch (message.type) {
    case MessageType::kDestroy:
        Close();
        PostToSelf(MessageType::kQuit);
        return false;
    case MessageType::kClose:
        PostToSelf(MessageType::kDestroy);
        return false;
    case MessageType::kSize:
        // The back buffer follows the client area; the picture is fitted again.
        // A window without a sizing border cannot take a maximised size: maximising it means
        // full screen. A resizable one is maximised as the window manager does it.
        if (message.first == 2 && !isFullScreen() && !(getStyle() & style::kSizingBorder))
            ToggleFullScreen();
        else if (message.first == 0 || message.first == 2)
            Relayout();
        return false;
    case MessageType::kSysKeyDown:
        if (m_settings.screenSaver || message.first == vk::kF1 + 3)  // Alt+F4
            PostToSelf(MessageType::kDestroy);
        else if (message.first == vk::kReturn && !m_input->IsKeyboardHeld()) {
            // Not while the player types into a text entry. The combination is the window's:
            // the game sees no Enter from it, not even when Alt is let go first.
            m_input->Swallow(vk::kReturn);
            ToggleFullScreen();
        }
        return false;
    case MessageType::kExpose:
    case MessageType::kFocus:
        // The window system may have lost or covered the picture.
        if (m_sceneRenderer)
            m_sceneRenderer->Invalidate();
        return true;
    case MessageType::kWheel:
        if (m_input && message.first != 0)
            m_input->wheel(message.first > 0);
        return false;
    case MessageType::kText:
        if (m_input)
            m_input->PushText(message.text);
        return false;
    case MessageType::kComposition:
        if (m_input)
            m_input->PushComposition(message.text);
        return false;
    case MessageType::kKeyDown:
    case MessageType::kButtonDown:
        if (!m_settings.screenSaver)
            return true;
        PostToSelf(MessageType::kDestroy);
        return false;
    case MessageType::kMouseMove:
        if (!m_settings.screenSaver)
            return true;
        // The first movement only tells where the pointer rests.
        if (!m_screenSaverArmed) {
            m_screenSaverArmed = true;
            m_screenSaverX = message.first;
            m_screenSaverY = message.second;
        } else if (message.first != m_screenSaverX || message.second != m_screenSaverY) {
            PostToSelf(MessageType::kDestroy);
        }
        return false;
    default:
        return true;
    }
}

void CVelmora::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    // A box still open when the game closes is never answered: the script does not go on.
    if (m_dialog) {
        m_scene->GetOverlays().erase(kDialogOverlay);
        m_dialog.reset();
        m_dialogAnswered = nullptr;
    }
    if (m_script) {
        // The engine thread's own time, apart from a driver's threads (a software GL driver
        // draws on threads of its own): what the engine's work per frame costs.
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        m_script->Log(3, "frames: %u run, %u drawn; the engine thread's CPU %.1f ms; %llu glyphs rasterised "
                      "at window scales",
                      m_frames, m_framesShown,
                      static_cast<double>(cpu.tv_sec) * 1e3 + static_cast<double>(cpu.tv_nsec) / 1e6,
                      static_cast<unsigned long long>(CFontRenderer::getScaledGlyphsRasterised()));
    }
    // The last frame's shot when its drawing was skipped (a late frame); then the shots of
    // frames the run never got to.
    if (m_shotDue)
        Render();
    ReportUnreachedShots();
    // The window's placement is the player's to keep where the game lets the window be resized
    // (a size the command line gave is not the player's).
    if (m_script && m_settings.resizable && !m_settings.screenSaver && m_options.windowWidth == 0)
        RememberWindowPlacement(m_script->GetVariables(), GetPlacement());
    // The automatic save when on, then the read text and g. variables, the s. ones when changed.
    if (m_script && m_saveData)
        m_saveData->WriteOnClose();
    WriteVariables();
}

void CVelmora::WriteVariables() const
{
    if (m_options.varsFile.empty() || !m_script)
        return;
    std::vector<std::pair<std::string, std::string>> lines;
    m_script->GetVariables().ForEach(
        [&](const std::string& name, const CVariant& value) { lines.emplace_back(name, value.ToString()); });
    std::sort(lines.begin(), lines.end());
    std::ofstream out(m_options.varsFile, std::ios::binary | std::ios::trunc);
    for (const auto& [name, value] : lines)
        out << name << '=' << value << '\n';
    out.close();
    if (!out)
        ReportOutputFailure("cannot write the variables to " + m_options.varsFile);
}

}  // namespace velmora
