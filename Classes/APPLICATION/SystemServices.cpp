// The desktop behind the system tags and the engine information of `var system=...`.
#include "APPLICATION/SystemServices.h"

#include "APPLICATION/Automation.h"
#include "APPLICATION/CVelmora.h"
#include "GRAPHICS/SceneLayerInfo.h"
#include "SCRIPT/CMainScript.h"
#include "TEXT/MessageLayerInfo.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

namespace velmora {

CDesktopHost::CDesktopHost(CVelmora& window, CMainScript& script, CScriptedInput* answers, bool headless)
    : m_window(window), m_script(script), m_answers(answers), m_headless(headless)
{
}

CDesktopHost::~CDesktopHost()
{
    Reap();
}

void CDesktopHost::SetTitle(const std::string& text)
{
    m_window.SetTitle(text);
}

bool CDesktopHost::ShowDialog(const std::string& title, const std::string& message, bool yesNo, bool& yes,
                              std::function<void(bool yes)> answered)
{
    yes = false;
    if (m_headless) {
        // No player to ask: the text goes to stderr, the answer comes from the input file (No
        // without one).
        std::fprintf(stderr, "%s: %s%s\n", title.c_str(), message.c_str(), yesNo ? " [yes/no]" : "");
        yes = yesNo && m_answers && m_answers->TakeAnswer();
        return false;
    }
    // An answer the input file gave before the box opened answers it at once.
    if (m_answers && m_answers->HasAnswer()) {
        yes = m_answers->TakeAnswer() && yesNo;
        return false;
    }
    m_window.OpenDialog(title, message, yesNo, std::move(answered));
    return true;
}

void CDesktopHost::OpenUrl(const std::string& url)
{
    Reap();
    if (m_headless) {
        m_script.Log(3, "openbrowser: %s", url.c_str());
        return;
    }
    // An argument vector, never a shell: the URL cannot become a command.
    std::string program = "xdg-open";
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) == 0)
        m_children.push_back(child);
}

int CDesktopHost::Vibrate(uint32_t ms) { return m_window.GetWindowSystem().Rumble(ms); }

void CDesktopHost::Reap()
{
    for (auto it = m_children.begin(); it != m_children.end();) {
        int status = 0;
        if (::waitpid(*it, &status, WNOHANG) != 0)
            it = m_children.erase(it);
        else
            ++it;
    }
}

int32_t CDesktopHost::GetScreenWidth() const
{
    return m_window.GetGameWidth();
}

int32_t CDesktopHost::GetScreenHeight() const
{
    return m_window.GetGameHeight();
}

bool CDesktopHost::IsFullscreen() const
{
    return m_window.isFullScreen();
}

CSystemServices::CSystemServices(CVelmora& window, CMainScript& script, CMainScreen& scene, CMessageLayers& messages,
                                 IScriptSaveData* saveData, CScriptedInput* answers, bool headless)
    : m_script(script),
      m_host(window, script, answers, headless),
      m_layers(std::make_unique<CSceneLayerInfo>(scene)),
      m_messages(std::make_unique<CMessageLayerInfo>(messages, script.GetEncodingKind())),
      m_tags(script, m_host, saveData)
{
    m_tags.RegisterTags(script.GetTags());
    CVarFunctions& functions = script.GetVarFunctions();
    functions.SetScreenInfo(&m_host);
    functions.SetLayerInfo(m_layers.get());
    functions.SetMessageInfo(m_messages.get());
}

CSystemServices::~CSystemServices()
{
    // The interpreter may outlive this object by a little: it must not ask what is gone.
    CVarFunctions& functions = m_script.GetVarFunctions();
    functions.SetScreenInfo(nullptr);
    functions.SetLayerInfo(nullptr);
    functions.SetMessageInfo(nullptr);
}

}  // namespace velmora
