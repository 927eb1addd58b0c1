// The save, load, autosave and rollback tags.
#pragma once

#include <memory>
#include <string>

namespace velmora {

class CMainScript;
class CSaveData;
class CScriptBlock;
class CTagTable;

// Both the interpreter and the save data must outlive this object.
class CSaveTags final {
public:
    static constexpr const char* kMessageBadName =
        "%s(%d): [%s file=\"%s\"] このファイル名はセーブデータに使えません。";
    static constexpr const char* kMessageNoSave = "%s(%d): [%s file=\"%s\"] セーブデータが見つかりません。";

    CSaveTags(CMainScript& script, CSaveData& save) : m_script(script), m_save(save) {}

    // save load autosave rollback
    void RegisterTags(CTagTable& table);

private:
    bool Save(const CScriptBlock& block, bool replay);
    bool Load(const CScriptBlock& block, bool replay);
    bool LoadNow(const CScriptBlock& tag);
    bool Autosave(const CScriptBlock& block, bool replay);
    bool Rollback(const CScriptBlock& block, bool replay);
    // Logs and returns true when the tag's `file` is not a name a script may use.
    bool RefuseName(const CScriptBlock& block, const std::string& name);

    CMainScript& m_script;
    CSaveData& m_save;
    // Set by a load, cleared as the next frame begins: one load a frame, so that a save whose
    // position leads back into its own load goes on frame after frame instead of spinning in
    // one. Shared with the frame actions that clear it.
    std::shared_ptr<bool> m_loadedThisFrame = std::make_shared<bool>(false);
};

}  // namespace velmora
