// The tags that talk to the host system.
#include "APPLICATION/SystemTags.h"

#include "CONFIG/CDynamicVariables.h"
#include "BASE/StringUtil.h"
#include "FILE/Folders.h"
#include "SCRIPT/CMainScript.h"
#include "VARIABLES/SystemFunctions.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace velmora {

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Whether `path` lies inside `folder` once both are resolved (links followed as far as they
// exist).
bool IsInside(const fs::path& path, const fs::path& folder)
{
    std::error_code error;
    fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    fs::path base = fs::weakly_canonical(folder, error);
    if (error || base.empty())
        return false;
    auto [baseEnd, pathEnd] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return baseEnd == base.end() && pathEnd != resolved.end();
}

}  // namespace

CSystemTags::CSystemTags(CMainScript& script, ISystemHost& host, IScriptSaveData* saveData)
    : m_script(script), m_host(host), m_saveData(saveData)
{
}

void CSystemTags::RegisterTags(CTagTable& table)
{
    const TagAttribute ignored{"*", "accepted and ignored"};
    static const TagMethod<CSystemTags> kTags[] = {
        {"dialog", &CSystemTags::Dialog, "Shows a message box; with varname a Yes/No question",
         {{"title", "the box's caption"}, {"message", "the box's text"},
          {"varname", "a Yes/No box instead of OK: the variable becomes 1 for Yes, 0 for No"}}, kSafeFromSave},
        {"caption", &CSystemTags::Caption, "Sets the window title", {{"data", "the title", kRequired}}, kSafeFromSave},
        {"openbrowser", &CSystemTags::OpenBrowser, "Opens a web or mail address with the desktop's handler",
         {{"url", "the address (http, https or mailto)", kRequired}}},
        {"file", &CSystemTags::File, "With command=delete, deletes a file of the game or save folder",
         {{"command", "delete; any other command does nothing"},
          {"target", "the file, relative to the game folder (or, under the save folder's name, to the save folder)"},
          {"save", "not 0: target is relative to the save folder, wherever it is"}}},
        {"reset", &CSystemTags::Reset,
         "Restarts the game from its boot script once the picture has faded out (1 s; a click cuts it short)", {},
         kSafeFromSave | kMovesScript},
        {"statusbar", &CSystemTags::Accept, "Accepted for other platforms; no effect on the desktop", {ignored},
         kSafeFromSave},
        {"direction", &CSystemTags::Accept, "Accepted for other platforms; no effect on the desktop",
         {{"dir", "the screen direction asked for (ignored)", kRequired}, ignored}, kSafeFromSave},
        {"vibrate", &CSystemTags::Vibrate, "Rumbles the connected game controllers; without one, nothing happens",
         {{"time", "how long, in ms (default 300, at most 5000)"}, ignored}, kSafeFromSave},
    };
    table.Register(*this, kTags, "APPLICATION");
}

std::string CSystemTags::ToUtf8(const std::string& text) const
{
    if (m_script.GetEncodingKind() == kEncodingUtf8)
        return text;
    return varfn::Convert(text, varfn::TextCode::kSjis, varfn::TextCode::kUtf8);
}

bool CSystemTags::Dialog(const CScriptBlock& block, bool replay)
{
    if (replay)
        return false;
    const bool yesNo = block.HasAttribute("varname");
    const std::string name = block.GetAttribute("varname");
    CMainScript& script = m_script;
    auto store = [&script, yesNo, name](bool yes) {
        if (yesNo)
            script.GetVariables().SetInt(name, yes ? 1 : 0);
    };
    bool yes = false;
    // The box is modal: while it is open the script waits, and goes on once it is answered.
    if (m_host.ShowDialog(ToUtf8(block.GetAttribute("title")), ToUtf8(block.GetAttribute("message")), yesNo, yes,
                          [&script, store](bool answer) {
                              store(answer);
                              script.LeaveWait();
                          })) {
        m_script.SetState(CMainScript::WAIT);
        return true;
    }
    store(yes);
    return false;
}

bool CSystemTags::Caption(const CScriptBlock& block, bool)
{
    m_host.SetTitle(ToUtf8(block.GetAttribute("data")));
    return false;
}

bool CSystemTags::IsOpenableUrl(const std::string& url)
{
    std::string lower = ToLowerAscii(url);
    return StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "mailto:");
}

bool CSystemTags::OpenBrowser(const CScriptBlock& block, bool replay)
{
    if (replay)
        return false;
    const std::string& url = block.GetAttribute("url");
    if (!IsOpenableUrl(url)) {
        // Anything else could name a program or a local file for the desktop to run.
        m_script.Log(3, "%s(%d): [openbrowser] not opened: %s", m_script.FileName(), block.line, url.c_str());
        return false;
    }
    m_host.OpenUrl(url);
    return false;
}

std::string CSystemTags::DeletablePath(const std::string& target, const std::string& gameFolder,
                                       const std::string& saveFolder, const std::string& saveName)
{
    std::string native = ToNativePath(target);
    if (native.empty() || native[0] == '/')
        return std::string();
    fs::path relative = fs::path(native).lexically_normal();
    if (relative.empty() || *relative.begin() == "..")
        return std::string();
    std::string save = fs::path(ToNativePath(saveName)).lexically_normal().string();
    while (!save.empty() && save.back() == '/')
        save.pop_back();
    fs::path full;
    fs::path base;
    std::string text = relative.string();
    if (!save.empty() && save != "." && !saveFolder.empty() && StartsWith(text, save + "/")) {
        // The save folder may not be where its name points (the fallback folder).
        base = saveFolder;
        full = base / text.substr(save.size() + 1);
    } else {
        base = gameFolder;
        full = base / relative;
    }
    if (IsInside(full, base))
        return full.string();
    return std::string();
}

bool CSystemTags::File(const CScriptBlock& block, bool replay)
{
    if (replay || block.GetAttribute("command") != "delete")
        return false;
    CDynamicVariables& registry = CDynamicVariables::Instance();
    std::string game = registry.GetString("GameDataPath");
    if (game.empty())
        game = GetCurrentFolder();
    // With save=1 the save folder is the only base, so a game without a save folder's name (or
    // one saving in the fallback folder) still reaches its saves.
    const bool inSave = block.HasAttribute("save") && block.GetAttribute("save") != "0";
    const std::string saveFolder = registry.GetString("SaveDataPath");
    std::string path = inSave ? (saveFolder.empty() ? std::string()
                                                    : DeletablePath(block.GetAttribute("target"), saveFolder, "", ""))
                              : DeletablePath(block.GetAttribute("target"), game, saveFolder,
                                              registry.GetString("ini.SavePath"));
    if (path.empty()) {
        m_script.Log(3, "%s(%d): [file] not deleted: %s", m_script.FileName(), block.line,
                     block.GetAttribute("target").c_str());
        return false;
    }
    std::string existing = ResolveExistingPath(path);
    if (!existing.empty())
        ::unlink(existing.c_str());  // a failure is ignored, as a missing file is
    return false;
}

bool CSystemTags::Reset(const CScriptBlock&, bool replay)
{
    if (replay)
        return false;
    // What the player changed since the last click wait is written before the files are read
    // back: the global file (with the read table) always, the system file when it changed.
    if (m_saveData) {
        m_script.GetVariables().TakeGlobalChanged();
        m_saveData->WriteGlobal();
        if (m_script.GetVariables().TakeSystemChanged())
            m_saveData->WriteSystem();
    }
    // The restart runs at the start of the next frame, once no handler holds a block of the
    // scripts it reloads; this frame stops here. The boot script's first block waits for the
    // fade (a click or skipping cuts it short).
    m_script.QueueNextFrame([this] {
        if (!m_script.Init() && m_restartFade)
            m_restartFade();
    });
    return true;
}

bool CSystemTags::Accept(const CScriptBlock&, bool)
{
    return false;
}

bool CSystemTags::Vibrate(const CScriptBlock& block, bool replay)
{
    if (replay)
        return false;
    const std::string& time = block.GetAttribute("time");
    const int32_t ms = time.empty() ? static_cast<int32_t>(kVibrateDefault) : StrToInt(time);
    if (ms > 0)
        m_host.Vibrate(std::min<uint32_t>(static_cast<uint32_t>(ms), kVibrateLongest));
    return false;
}

}  // namespace velmora
