// The desktop behind the system tags and the engine information of `var system=...`.
#pragma once

#include "APPLICATION/SystemTags.h"

#include <memory>
#include <vector>

namespace velmora {

class CMainScreen;
class CMessageLayers;
class CScriptedInput;
class CVelmora;

// The application's window and desktop: title, message boxes (drawn in the game window; in
// headless runs on stderr, answered by the input file), URLs through xdg-open, and the screen's
// size.
class CDesktopHost final : public ISystemHost, public IScreenInfo {
public:
    // `answers` (the scripted input) may be null: questions are then answered No when
    // headless.
    CDesktopHost(CVelmora& window, CMainScript& script, CScriptedInput* answers, bool headless);
    ~CDesktopHost() override;

    void SetTitle(const std::string& text) override;
    bool ShowDialog(const std::string& title, const std::string& message, bool yesNo, bool& yes,
                    std::function<void(bool yes)> answered) override;
    void OpenUrl(const std::string& url) override;
    int Vibrate(uint32_t ms) override;

    int32_t GetScreenWidth() const override;
    int32_t GetScreenHeight() const override;
    bool IsFullscreen() const override;

private:
    void Reap();

    CVelmora& m_window;
    CMainScript& m_script;
    CScriptedInput* m_answers;
    bool m_headless;
    std::vector<pid_t> m_children;  // xdg-open processes not yet reaped
};

// Everything the application attaches for the system tags and the engine information.
class CSystemServices final {
public:
    CSystemServices(CVelmora& window, CMainScript& script, CMainScreen& scene, CMessageLayers& messages,
                    IScriptSaveData* saveData, CScriptedInput* answers, bool headless);
    ~CSystemServices();
    CSystemTags& GetTags() { return m_tags; }

private:
    CMainScript& m_script;
    CDesktopHost m_host;
    std::unique_ptr<ILayerInfo> m_layers;
    std::unique_ptr<IMessageInfo> m_messages;
    CSystemTags m_tags;
};

}  // namespace velmora
