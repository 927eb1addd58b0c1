// The interpreter's save data: game saves, "saveg.dat" (read blocks, g. variables), "system.dat" (s.).
#pragma once

#include "SAVE/Rollback.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/ScriptAnchor.h"
#include "SCRIPT/ScriptServices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace velmora {

class CBacklogTags;
class CMainScreen;
class CMainScript;
class CMessageLayers;
class CScriptSound;

// The objects whose records a game save gathers. A null one has nothing to save (a headless
// interpreter has neither scene nor sound); its ids are then left out.
struct SaveRecordOwners {
    CMessageLayers* text = nullptr;  // pages, fonts, text animations, indicators
    CMainScreen* scene = nullptr;    // the layer history
    CScriptSound* sound = nullptr;   // the music tag and the looping effects
    CBacklogTags* backlog = nullptr; // the backlog's settings and pages
};

// One saved position of a game save (the caret, or a call's return point) and where it resumes
// in the game's scripts as they are now.
struct SavedPosition {
    std::string file;
    uint32_t saved = 0;    // the index the save holds
    bool missing = false;  // the file is gone: a load refuses the save
    Refound found;
};

// Lives as long as the interpreter it serves. Files go to the save folder (SaveDataPath);
// every write replaces the old file only once the new one is safely on disk.
class CSaveData final : public IScriptSaveData {
public:
    static constexpr const char* kAutosaveFile = "autosave.dat";

    explicit CSaveData(CMainScript& script) : m_script(script) {}

    void SetRecordOwners(const SaveRecordOwners& owners) { m_owners = owners; }

    // A game save of the interpreter, the scene, the message layers and the sound. Returns
    // true on failure, after a level-1 line naming the file; the old file is kept then.
    bool SaveGame(const std::string& name, bool withBacklog);
    // "saveg.dat": id 1 the read-block table, id 2 every g. variable in text form.
    void SaveGlobal();
    // "system.dat": id 1 every s. variable in text form.
    void SaveSystem();
    // Reads a save file of any kind and applies it (a game save replaces the running game).
    // Returns true when the file is missing or cannot be used; the game is untouched then.
    // A damaged "saveg.dat" or "system.dat" is kept beside as NAME.bad-YYYYMMDD-HHMMSS so
    // that the next write does not destroy it; a damaged game save stays where it is.
    bool LoadFile(const std::string& name);
    // As LoadFile, accepting only files of `kind` (SaveFileKind).
    bool LoadFile(const std::string& name, char kind);
    // Whether `bytes` (a download) may replace the save file `name`: they must be a save of the
    // kind that file is (its own kind when it exists, else the kind its name gives) that a load
    // would take whole. Returns true when they may not; `why` says why.
    bool RefuseReplacement(const std::string& name, const std::string& bytes, std::string& why) const;
    // Where game save `bytes` would resume: decoded and checked as a load does, then the caret
    // and every call (bottom first, the caret last) located in the scripts as they are now.
    // Returns true when a load would refuse the save; `why` says why.
    bool LocatePositions(const std::string& bytes, std::vector<SavedPosition>& positions, std::string& why);
    // Empties the page and layer histories and the sound records.
    void ClearRecords();
    // The application closes: with autosave on (and the game not ended by `exit`) the game
    // goes to "autosave.dat" with the backlog; then "saveg.dat", and "system.dat" when an s.
    // variable changed.
    void WriteOnClose();
    // Writes "saveg.dat" and "system.dat" when their variables changed since the last write.
    void WriteChangedFiles();

    // Shown once, the first time a save cannot be written (a message box in a windowed game).
    void SetWriteFailureNotice(std::function<void(const std::string& text)> notice)
    {
        m_writeFailureNotice = std::move(notice);
    }
    uint32_t GetLoadedVersion() const { return m_loadedVersion; }
    // Who makes the picture the window showed before a load the "from" picture of the
    // transition after it: given milliseconds > 0 it first starts a cross-fade of that length,
    // given 0 it takes the transition the load tag's type began. Without it a load cuts.
    void SetLoadFade(std::function<void(int32_t milliseconds)> fade) { m_loadFade = std::move(fade); }
    void FadeFromShownPicture(int32_t milliseconds)
    {
        if (m_loadFade)
            m_loadFade(milliseconds);
    }

    // Whether a script may name this file: relative, without "..", and neither of the two
    // files the engine keeps for itself (in any letter case).
    static bool IsGameSaveName(const std::string& name);

    // IScriptSaveData
    void LoadPersistent() override;
    void WriteGlobal() override { SaveGlobal(); }
    void WriteSystem() override { SaveSystem(); }
    void WriteAutosave() override { SaveGame(kAutosaveFile, false); }
    void ClearTemporaryRecords() override { ClearRecords(); }
    void TakeSnapshot() override;
    bool IsRollbackOn() const override { return m_rollback.IsOn(); }
    bool RollBack() override { return Roll(true); }
    bool RollForward() override { return Roll(false); }
    bool QuickSave() override;
    bool QuickLoad() override;
    static constexpr const char* kQuickSaveFile = "quicksave.dat";
    // Quick load's cross-fade from the picture the player saw to the restored scene.
    static constexpr int32_t kQuickLoadFadeMs = 500;

    // The snapshots the rollback tag sets up and the player's keys move through.
    CRollbackHistory& GetRollback() { return m_rollback; }
    // The document a game save of the running game would hold (without the backlog's pages).
    std::string Snapshot() const;

private:
    struct GameImage;

    CMainScript& m_script;
    SaveRecordOwners m_owners;
    uint32_t m_loadedVersion = 0;
    bool m_writeFailureReported = false;
    std::function<void(const std::string& text)> m_writeFailureNotice;
    std::function<void(int32_t milliseconds)> m_loadFade;
    CRollbackHistory m_rollback;

    // Variable name to text form, as the files store them.
    using TextValues = std::unordered_map<std::string, std::string>;

    // Returns true on failure. The automatic files report a failure once (a full disk would
    // otherwise say it at every click); a game save the script asked for reports every one.
    bool WriteFile(const std::string& name, char kind, const std::string& document, bool reportEvery);
    // Renames a damaged save file out of the way and says so; returns true (LoadFile's failure).
    bool KeepDamaged(const std::string& name, const std::string& path);
    TextValues CollectVariables(const char* prefix) const;
    using ReadBlocks = std::map<std::string, std::set<uint32_t>>;
    using ReadStamps = std::map<std::string, CReadStamp>;
    // The document of "saveg.dat" or "system.dat" (others hold nothing). True when it is cut
    // short; `why` says where.
    static bool DecodeVariables(char kind, const char* body, uint32_t size, ReadBlocks& readBlocks,
                                ReadStamps& stamps, TextValues& values, std::string& why);
    // Where `at` resumes in its file as the file is now (a save without anchors: where it says).
    // Returns true when the file cannot be loaded.
    bool Locate(const CMainScript::CCaret& at, Refound& found);
    // Locate for every position of `image`, the calls bottom first and the caret last; each one
    // found is moved there.
    std::vector<SavedPosition> LocateAll(GameImage& image);
    // A game save's document, decoded whole and checked. True when it cannot be used: cut
    // short, or `refused` by Refuse; `why` says why.
    bool DecodeGame(const char* body, uint32_t size, GameImage& image, bool scriptsMustExist, std::string& why,
                    bool& refused) const;
    // Whether the decoded save names anything but the game's scenarios (with `scriptsMustExist`,
    // also a caret's file the game does not have), or holds a block its record cannot hold (see
    // CSaveCheck); `why` says what.
    bool Refuse(const GameImage& image, bool scriptsMustExist, std::string& why) const;
    // The S branch: decode everything, load the scripts, then replace the running game.
    // A snapshot (`keepBacklog`) keeps the backlog as it is now in place of the one it holds.
    bool LoadGame(const std::string& name, const char* document, uint32_t size, bool keepBacklog = false);
    // Restores the rollback snapshot one step back or on; true when there is none or it could
    // not be restored (the game is untouched then).
    bool Roll(bool back);
    void Gather(GameImage& image, bool withBacklog) const;
    void Restore(const std::string& name, const GameImage& image, const char* document, uint32_t size);
};

}  // namespace velmora
