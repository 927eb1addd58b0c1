// The tags that talk to the host system: dialog, caption, openbrowser, file, reset and the
// tags of other platforms that do nothing here.
#pragma once

#include "SCRIPT/EngineInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace velmora {

class CMainScript;
class CScriptBlock;
class CTagTable;
class IScriptSaveData;

// What the system tags ask of the desktop. Text is UTF-8.
class ISystemHost {
public:
    virtual ~ISystemHost() = default;
    virtual void SetTitle(const std::string& text) = 0;
    // A modal box; with `yesNo` a Yes/No question (`yes` true: Yes). Returns true when the box
    // stays open: the game then waits, and `answered` is called with the answer when the box
    // closes. Otherwise the answer is in `yes` at once.
    virtual bool ShowDialog(const std::string& title, const std::string& message, bool yesNo, bool& yes,
                            std::function<void(bool yes)> answered) = 0;
    // Hands the URL to the desktop's default handler.
    virtual void OpenUrl(const std::string& url) = 0;
    // Rumbles the connected game controllers for `ms`; the number that rumbled.
    virtual int Vibrate(uint32_t ms) { return 0; }
};

class CSystemTags final {
public:
    static constexpr const char* kMessageBrowserRefused = "%s(%d): [openbrowser] このURLは開けません。(%s)";

    // `saveData` may be null (nothing is written before a reset).
    CSystemTags(CMainScript& script, ISystemHost& host, IScriptSaveData* saveData);
    void RegisterTags(CTagTable& table);
    // What `reset` starts once the interpreter has begun again: the cross-fade from the old
    // picture, in EFFECT. Without it the game restarts at once.
    void SetRestartFade(std::function<void()> fade) { m_restartFade = std::move(fade); }

    bool Dialog(const CScriptBlock& block, bool replay);
    bool Caption(const CScriptBlock& block, bool replay);
    bool OpenBrowser(const CScriptBlock& block, bool replay);
    bool File(const CScriptBlock& block, bool replay);
    bool Reset(const CScriptBlock& block, bool replay);
    bool Accept(const CScriptBlock& block, bool replay);
    bool Vibrate(const CScriptBlock& block, bool replay);
    static constexpr uint32_t kVibrateDefault = 300;  // ms without `time`
    static constexpr uint32_t kVibrateLongest = 5000;

    // The file-system path `file command=delete` may remove for `target`, or empty when the
    // target is absolute or leaves the game folder and the save folder. A target that begins
    // with the game's save folder name (ini.SavePath) lands in the real save folder.
    static std::string DeletablePath(const std::string& target, const std::string& gameFolder,
                                     const std::string& saveFolder, const std::string& saveName);
    // Only web and mail addresses go to the desktop.
    static bool IsOpenableUrl(const std::string& url);

private:
    std::string ToUtf8(const std::string& text) const;

    CMainScript& m_script;
    ISystemHost& m_host;
    IScriptSaveData* m_saveData;
    std::function<void()> m_restartFade;
};

}  // namespace velmora
