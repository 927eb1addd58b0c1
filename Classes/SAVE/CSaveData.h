// The interpreter's save data: "saveg.dat" (read blocks, g. variables) and "system.dat" (s.).
#pragma once

#include "SCRIPT/ScriptServices.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

class CMainScript;

// Lives as long as the interpreter it serves. Files go to the save folder (SaveDataPath).
class CSaveData final : public IScriptSaveData {
public:
    explicit CSaveData(CMainScript& script) : m_script(script) {}

    // "saveg.dat": id 1 the read-block table, id 2 every g. variable in text form.
    void SaveGlobal();
    // "system.dat": id 1 every s. variable in text form.
    void SaveSystem();
    // Reads a save file of any kind and applies it. Returns true when the file is missing or
    // damaged; the interpreter is untouched then. A damaged file (unreadable, empty, a wrong
    // envelope, a document cut short) is kept beside it as NAME.bad-YYYYMMDD-HHMMSS, with a
    // level-1 line, so that the next write does not destroy what may still be recovered.
    bool LoadFile(const std::string& name);
    // Shown once, the first time a save cannot be written (a message box in a windowed game).
    void SetWriteFailureNotice(std::function<void(const std::string& text)> notice)
    {
        m_writeFailureNotice = std::move(notice);
    }
    uint32_t GetLoadedVersion() const { return m_loadedVersion; }

    // IScriptSaveData
    void LoadPersistent() override;
    void WriteGlobal() override { SaveGlobal(); }
    void WriteSystem() override { SaveSystem(); }
    // Game saves and the automatic save come with the save tags; until then no script can
    // turn autosave on, so this is never asked for.
    void WriteAutosave() override {}
    void ClearTemporaryRecords() override {}

private:
    CMainScript& m_script;
    uint32_t m_loadedVersion = 0;
    bool m_writeFailureReported = false;
    std::function<void(const std::string& text)> m_writeFailureNotice;

    // Variable name to text form, as the files store them.
    using TextValues = std::unordered_map<std::string, std::string>;

    void WriteFile(const std::string& name, char kind, const std::string& document);
    // Renames a damaged save file out of the way and says so; returns true (LoadFile's failure).
    bool KeepDamaged(const std::string& name, const std::string& path);
    TextValues CollectVariables(const char* prefix) const;
};

}  // namespace velmora
