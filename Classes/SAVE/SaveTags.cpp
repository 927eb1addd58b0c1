// The save, load, autosave and rollback tags.
#include "SAVE/SaveTags.h"

#include "FILE/Folders.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"

#include <cstdlib>

namespace velmora {

void CSaveTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CSaveTags> kTags[] = {
        {"save", &CSaveTags::Save, "Saves the game to a file of the save folder, then the global and system files",
         {{"file", "the save's name in the save folder", kRequired}}},
        {"load", &CSaveTags::Load, "Loads a game save and goes on where it was made, optionally through a transition",
         {{"file", "the save's name in the save folder", kRequired},
          {"type", "a transition after loading, as trans's type, from the picture shown before (none without it)", 0, "0 1 2"},
          {"time", "as trans's time", kNumber},
          {"rule", "as trans's rule"},
          {"vague", "as trans's vague", kNumber},
          {"input", "as trans's input", kNumber}}},
        {"autosave", &CSaveTags::Autosave, "Sets when the engine saves the game to autosave.dat by itself",
         {{"allow", "0 never, 1 when the game closes, 2 also at every click wait and stop", kRequired}}, kSafeFromSave},
        {"rollback", &CSaveTags::Rollback,
         "Turns rollback on or off: wheel up and Page Up restore the state of the previous click wait, wheel down and Page Down the next",
         {{"allow", "1 keeps a snapshot at every click wait and stop; 0 turns rollback off and forgets them", 0, "0 1"},
          {"steps", "how many steps back the player may go (100 without it)", kNumber},
          {"fix", "1: the player cannot roll back to a wait before this point", 0, "0 1"}},
         kSafeFromSave},
    };
    table.Register(*this, kTags, "SAVE");
}

bool CSaveTags::RefuseName(const CScriptBlock& block, const std::string& name)
{
    if (CSaveData::IsGameSaveName(name))
        return false;
    m_script.Log(1, kMessageBadName, m_script.FileName(), block.line, block.text.c_str(), name.c_str());
    return true;
}

bool CSaveTags::Save(const CScriptBlock& block, bool)
{
    const std::string name = block.GetAttribute("file");
    if (RefuseName(block, name))
        return false;
    // The result is not checked: SaveGame logs its own failure, and the global file is written
    // either way.
    m_save.SaveGame(name, true);
    m_save.SaveGlobal();
    if (m_script.GetVariables().TakeSystemChanged())
        m_save.SaveSystem();
    return false;
}

bool CSaveTags::Load(const CScriptBlock& block, bool)
{
    // Copies: the block may live in a script the load replaces.
    const CScriptBlock tag = block;
    std::weak_ptr<bool> loaded = m_loadedThisFrame;
    auto clearNextFrame = [this, loaded] {
        m_script.QueueNextFrame([loaded] {
            if (auto flag = loaded.lock())
                *flag = false;
        });
    };
    if (*m_loadedThisFrame) {
        // The second load of a frame runs as the next one begins, after the flag's clearing,
        // which is queued again: an Init since the first load (a reset) may have dropped it.
        clearNextFrame();
        m_script.QueueNextFrame([this, loaded, tag] {
            if (!loaded.expired())
                Load(tag, false);
        });
        return true;
    }
    *m_loadedThisFrame = true;
    const bool stop = LoadNow(tag);
    clearNextFrame();  // after the load: a game load's Init drops the actions queued before it
    return stop;
}

bool CSaveTags::LoadNow(const CScriptBlock& tag)
{
    const std::string name = tag.GetAttribute("file");
    if (RefuseName(tag, name))
        return false;
    if (!FileExists(SaveFolderPath(name)) && ResolveExistingPath(SaveFolderPath(name)).empty()) {
        m_script.Log(2, kMessageNoSave, m_script.FileName(), tag.line, tag.text.c_str(), name.c_str());
        return false;
    }
    if (m_save.LoadFile(name, kSaveGame))
        return false;
    if (!tag.HasAttribute("type"))
        return false;
    // The loaded scene is already built into the shown generation: the transition starts
    // from the picture the window showed before the load, not from that scene.
    const TagHandler* transition = m_script.GetTags().Find("trans");
    if (!transition)
        return false;
    const bool stop = (*transition)(m_script, tag, false);
    m_save.FadeFromShownPicture(0);
    return stop;
}

bool CSaveTags::Rollback(const CScriptBlock& block, bool)
{
    CRollbackHistory& rollback = m_save.GetRollback();
    if (block.HasAttribute("allow"))
        rollback.SetOn(block.GetAttribute("allow") == "1");
    if (block.HasAttribute("steps")) {
        const long steps = std::strtol(block.GetAttribute("steps").c_str(), nullptr, 10);
        rollback.SetLimit(steps > 0 ? static_cast<size_t>(steps) : 1);
    }
    // No wait before the tag can be gone back to: the next wait's snapshot is the oldest.
    if (block.GetAttribute("fix") == "1")
        rollback.Clear();
    return false;
}

bool CSaveTags::Autosave(const CScriptBlock& block, bool)
{
    const std::string& allow = block.GetAttribute("allow");
    // Only these exact one-character values pass, so "2" gives '2' - '0' = 2, while "3", "01" or
    // an empty value leaves the mode unchanged.
    if (allow == "0" || allow == "1" || allow == "2")
        m_script.SetAutosaveMode(allow[0] - '0');
    return false;
}

}  // namespace velmora
