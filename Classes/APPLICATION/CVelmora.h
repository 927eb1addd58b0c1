// The engine's application object: creates the subsystems with its window, runs each frame.
#pragma once

#include "APPLICATION/Automation.h"
#include "APPLICATION/Boot.h"
#include "APPLICATION/CGameApplication.h"
#include "APPLICATION/CGameWindow.h"
#include "APPLICATION/CInput.h"
#include "GRAPHICS/CTweenRegistry.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velmora {

class CAccessibility;
class CDialogBox;
class CFileFactory;
class CKelHttp;
class CDebugLink;
class CDapServer;
class CVideoPlayer;
class CVideoTags;
class CLayerEventTags;
class CWidgetTags;
class CTextInputHost;
class CTextInputTags;
class CPlayModeEffects;
class CBacklogTags;
class CLayerTags;
class CTransitionTags;
class CMainScreen;
class CMessageLayers;
class CSceneRenderer;
class CMainScript;
class CSaveData;
class CSaveTags;
class CKelLua;
class CScreenshotTags;
class CSoundSystem;
class CSystemServices;

// The file of extra game-controller mappings looked for in the game folder and the save folder.
constexpr const char* kControllerDatabase = "gamecontrollerdb.txt";

class CVelmora final : public CGameApplication, public CGameWindow {
public:
    static constexpr int32_t kMaxGameSide = 16384;  // WIDTH and HEIGHT of system.ini

    // `systemInput` reports the player's keys and pointer; scripted input replaces it.
    CVelmora(IWindowSystem& system, IInputSource& systemInput, IClock& clock, const AutomationOptions& options);
    ~CVelmora() override;

    // Reads the game's settings, opens the window (fitted to the desktop when needed) and
    // wires the subsystems: in order the input object, the scene, and the interpreter, which
    // then loads the boot script. Returns true on failure; `GetFailure` then tells what failed
    // when it was not the window or script.
    bool Create(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, int icon,
                const std::string& className, const std::string& title, uint32_t windowStyle,
                int showCommand, CWindow* parent) override;
    void Update() override;
    void Render() override;
    bool onMessage(WindowMessage& message, int64_t& result) override;

    // Opens the dialog tag's box over the game picture. While it is open the game waits (no
    // tween, layer or script moves; the sound plays on) and only the box reads the input;
    // `answered` gets the answer (true: Yes or OK).
    void OpenDialog(const std::string& title, const std::string& message, bool yesNo,
                    std::function<void(bool yes)> answered);
    CDialogBox* GetDialog() const { return m_dialog.get(); }

    bool IsSoftwareRendering() const { return m_softwareRendering; }
    int32_t GetGameWidth() const { return m_gameWidth; }
    int32_t GetGameHeight() const { return m_gameHeight; }
    uint32_t GetFrameCount() const { return m_frames; }
    CMainScript* GetScript() const { return m_script.get(); }
    CSaveData* GetSaveData() const { return m_saveData.get(); }
    CMainScreen* GetScene() const { return m_scene.get(); }
    CSceneRenderer* GetSceneRenderer() const { return m_sceneRenderer.get(); }
    const std::string& GetFailure() const { return m_failure; }
    // A -shots or -vars file of this run could not be written, or a shot's frame was never
    // reached.
    bool OutputFailed() const { return m_outputFailed; }

protected:
    bool BeginFrame() override;

private:
    // The settings as boot left them in the registry; read once, before the window opens.
    void ReadSettings();
    // The start-up trace's line for the back end that started, and why the other did not.
    std::string DescribeRenderer() const;
    // Everything after the window: input, scene and renderer, interpreter and their services.
    bool WireSubsystems();
    void PostToSelf(MessageType type);
    void UpdateMapping();
    void Relayout();
    // The window's size, position and full screen as the player left them in an earlier run.
    void RestorePlacement();
    // Writes the frame's shot when one is due; the picture must be the frame's.
    void WriteShot();
    // The player's screenshot: the next free screenshots/screenshot-NNNN.png of the save folder.
    void WriteScreenshot();
    static constexpr const char* kMessageScreenshotFailed = "スクリーンショットを書き込めませんでした。(%s)";
    // The frame's input, and the pacing Ctrl asks for.
    void ReadInput(uint32_t now);
    // The frame's end: the log window, the closing checks, the shot due and the frame count.
    void EndFrame();
    // One frame of the open dialog box; closes it once answered.
    void UpdateDialog();
    void Close();
    void WriteVariables() const;
    // A -shots or -vars file could not be written: stderr, and OutputFailed says so.
    void ReportOutputFailure(const std::string& text) const;
    // Each -shots frame at or past the frames run, as a missing shot.
    void ReportUnreachedShots() const;

    const AutomationOptions m_options;
    GameSettings m_settings;
    IInputSource& m_systemInput;
    std::unique_ptr<CScriptedInput> m_scriptedInput;
    CInput* m_input = nullptr;

    bool m_screenSaverArmed = false;  // the first pointer position is known
    int32_t m_screenSaverX = 0, m_screenSaverY = 0;
    BackendChoice m_backend;         // which back end draws, and why
    bool m_softwareRendering = false;  // the software back end was chosen before the window
    int32_t m_gameWidth = 0, m_gameHeight = 0;
    std::thread m_fontconfigStart;  // see Create

    // The one tween clock of the game, swept first in every frame. Declared before everything
    // that starts tweens, so it goes after all of them: a node that dies stops its tweens here.
    CTweenRegistry m_tweens;
    // The scene object's parts that exist so far.
    std::unique_ptr<CFileFactory> m_files;
    // Outlives the interpreter, whose screenshot tags draw through it.
    std::unique_ptr<CSceneRenderer> m_sceneRenderer;
    std::unique_ptr<CMainScreen> m_scene;
    // The interpreter's text output: it outlives the interpreter and every object that holds it
    // (the save data, text input, the play-mode effects, the backlog, the system services).
    std::unique_ptr<CMessageLayers> m_messageLayers;
    // Declared before the interpreter it serves, so it is destroyed after it.
    std::unique_ptr<CSaveData> m_saveData;
    std::unique_ptr<CSaveTags> m_saveTags;
    std::unique_ptr<CSoundSystem> m_sound;
    std::unique_ptr<CKelLua> m_lua;  // the interpreter's Lua host, destroyed after it
    std::unique_ptr<CVideoPlayer> m_videoPlayer;  // the full-window movie and its tag
    std::unique_ptr<CVideoTags> m_videoTags;
    std::unique_ptr<CKelHttp> m_http;  // the HTTP tags' request: also destroyed after the interpreter
    std::unique_ptr<CDebugLink> m_debugLink;  // the debug channel and server, destroyed after the interpreter
    std::unique_ptr<CMainScript> m_script;
    std::unique_ptr<CDapServer> m_dap;  // -dap: the debugger's server, destroyed before the interpreter
    // What the scene's and the renderer's tags act through.
    std::unique_ptr<CLayerTags> m_layerTags;
    std::unique_ptr<CTransitionTags> m_transitionTags;  // after the layer tags it deletes through
    std::unique_ptr<CLayerEventTags> m_layerEventTags;
    std::unique_ptr<CWidgetTags> m_widgetTags;
    std::unique_ptr<CTextInputHost> m_textInput;      // typing for the ime tag's entries
    std::unique_ptr<CTextInputTags> m_textInputTags;  // released first: its entries end text input
    std::unique_ptr<CPlayModeEffects> m_playModeEffects;
    std::unique_ptr<CBacklogTags> m_backlog;
    std::unique_ptr<CScreenshotTags> m_screenshotTags;
    std::unique_ptr<CSystemServices> m_system;  // system tags and engine information
    std::unique_ptr<CAccessibility> m_access;   // captions and the accessibility menu
    std::shared_ptr<CDialogBox> m_dialog;       // the open dialog box, drawn as an overlay
    std::function<void(bool yes)> m_dialogAnswered;

    uint32_t m_frames = 0;  // frames run so far; also the index of the next one
    uint32_t m_framesShown = 0;  // frames composed and shown; unchanged ones are not
    bool m_lastShown = true;
    bool m_destroyPosted = false;
    bool m_closed = false;
    bool m_closeHeard = false;  // a scripted close, heard by a long Lua call
    bool m_closeTaken = false;  // the close a signal or m_closeHeard asks for is posted
    const std::string* m_shotDue = nullptr;  // the -shots file of the frame just updated
    bool m_screenshotDue = false;            // the player's screenshot key was pressed in it
    mutable bool m_outputFailed = false;
    std::string m_failure;
};

}  // namespace velmora
