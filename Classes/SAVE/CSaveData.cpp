// The interpreter's save data: game saves, "saveg.dat" and "system.dat".
#include "SAVE/CSaveData.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/CSerializer.h"
#include "FILE/FieldReader.h"
#include "FILE/Folders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/LayerTags.h"
#include "SAVE/SaveCheck.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"
#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/ScriptRecord.h"
#include "SOUND/CScriptSound.h"
#include "TEXT/MessageLayerRecord.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <set>
#include <unordered_map>

namespace velmora {

namespace {

const char kGlobalFile[] = "saveg.dat";
const char kSystemFile[] = "system.dat";
// What the log calls a rollback snapshot where it would name a save file.
const char kRollbackName[] = "(rollback)";

const char kMessageNotWritten[] = "セーブデータ %s を書き込めませんでした。以降の書き込みの失敗は表示されません。";
const char kMessageGameNotWritten[] = "セーブデータ %s を書き込めませんでした。前のファイルはそのまま残っています。";
const char kMessageDamaged[] = "セーブデータ %s は壊れているため読み込めませんでした。%s として残しました。";
const char kMessageGameDamaged[] = "セーブデータ %s は壊れているため読み込めませんでした。(%s) ゲームはそのまま続きます。";
const char kMessageWrongKind[] = "%s はこの用途のセーブデータではないため読み込めませんでした。";
const char kMessageScriptMissing[] =
    "セーブデータ %s が指すシナリオ %s を読み込めないため、ロードしませんでした。ゲームはそのまま続きます。";
const char kMessageNotReplayed[] = "セーブデータ %s: [%s] はこの記録にあるはずのないタグのため実行しませんでした。";
const char kMessageMoved[] =
    "セーブデータ %s: シナリオ %s はこのセーブの後に変更されています。ブロック %u から再開します。(%s、保存時はブロック %u)";
const char kMessageRefused[] =
    "セーブデータ %s はゲームにない内容を含むため読み込みませんでした。(%s) ゲームはそのまま続きます。";

// A record may hold only the tags whose rows say that record keeps them: a crafted file cannot
// make a load jump, call, save or run any other tag.
bool IsTagIn(const CScriptBlock& block, const CTagTable& tags, TagSave history)
{
    return block.type == CScriptBlock::kTag && tags.RecordsIn(block.text, history);
}

bool HasPrefix(const std::string& name, const char* prefix)
{
    return name.compare(0, 2, prefix) == 0;
}

// NAME.bad-YYYYMMDD-HHMMSS, the local time now.
std::string DamagedName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + ".bad-" + stamp;
}

// The file a save name writes: an existing file whose name differs only in letter case is
// the same save (as it would be on the systems games are made on).
std::string SavePath(const std::string& name)
{
    const std::string path = SaveFolderPath(name);
    std::string existing = ResolveExistingPath(path);
    return existing.empty() ? path : existing;
}

}  // namespace

// Everything a game save holds, decoded. To add a record: a member here and one line in each
// of Gather, Write, Read and Restore below.
struct CSaveData::GameImage {
    CScriptRecord script;            // ids 1 … 9, 15 … 17, 33 … 36, 38 … 51, 56 … 58, 64
    bool hasText = false;
    CMessageLayerRecord text;        // ids 11 … 14, 18, 24, 25, 59, 60, 63
    CLayerHistory::Records layers;   // id 26
    std::map<std::string, CScriptBlock> loops;  // id 53
    bool bgmPlaying = false;         // id 28
    CScriptBlock bgmTag;             // id 29, only while music plays
    // id 30, the variable store, is written from and read into the interpreter's own store.
    bool hasBacklog = false;
    CBacklogRecord backlog;          // ids 20, 37, 52, 61, 62; 31 when the save asks for the pages

    void Write(CSerializer& document, const CKelVariables& variables) const
    {
        this->script.Write(document);
        if (hasText)
            text.Write(document);
        if (hasBacklog)
            backlog.Write(document);
        document.Write(layers, 26);
        document.Write(loops, 53);
        document.Write(bgmPlaying, 28);
        if (bgmPlaying)
            document.Write(bgmTag, 29);
        document.Write(variables, 30);
    }

    bool Read(CSerializer& document, EncodingKind encoding, std::string& why)
    {
        if (script.Read(document, why) || text.Read(document, why) || backlog.Read(document, why))
            return true;
        hasText = true;
        hasBacklog = true;
        CFieldReader get(document);
        get(layers, 26);
        get(loops, 53);
        get(bgmPlaying, 28);
        get(bgmTag, 29);
        CKelVariables variables(encoding);
        get(variables, 30);
        return get.Failed(why);
    }
};

bool CSaveData::Refuse(const GameImage& image, bool scriptsMustExist, std::string& why) const
{
    const CSaveCheck check(m_script.GetFiles(), m_script.GetTags(), m_script.GetEncodingKind());
    const CScriptRecord& script = image.script;
    auto caret = [&](const CMainScript::CCaret& at) {
        if (check.RefuseScenario(at.file, scriptsMustExist, why))
            return true;
        for (const CScriptBlock& block : at.pending) {
            if (check.RefusePending(block, why))
                return true;
        }
        return false;
    };
    if (caret(script.caret))
        return true;
    for (const CMainScript::CCaret& call : script.calls) {
        if (caret(call))
            return true;
    }
    if (check.RefuseScenario(script.rclickFile, false, why))
        return true;
    for (const std::string& file : script.macroFiles) {
        if (check.RefuseScenario(file, false, why))
            return true;
    }
    for (const auto& binding : script.keyBindings) {
        if (check.RefuseHandler(binding.second, kRecordKeys, -1, why))
            return true;
    }
    for (const auto& binding : script.actionBindings) {
        PlayerAction action;
        if (PlayerActionFromName(binding.first, action)) {
            why = "it binds \"" + binding.first + "\", which is not a player action";
            return true;
        }
        if (check.RefuseHandler(binding.second, kRecordKeys, -1, why))
            return true;
    }
    for (int event = 0; event < CMainScript::EVENT_COUNT; ++event) {
        if (check.RefuseHandler(script.handlers[event], kRecordEvents, event, why))
            return true;
    }
    auto blocks = [&](const std::vector<CScriptBlock>& blocks, unsigned record) {
        for (const CScriptBlock& block : blocks) {
            if (check.RefuseRecorded(block, record, why))
                return true;
        }
        return false;
    };
    for (const auto& page : image.text.pages) {
        if (blocks(page.second, kRecordPage))
            return true;
    }
    for (const CBackLog::Page& page : image.backlog.pages) {
        if (blocks(page.blocks, kRecordPage))
            return true;
    }
    for (const auto& layer : image.layers) {
        if (blocks(layer.second, kRecordLayer))
            return true;
    }
    for (const auto& loop : image.loops) {
        if (check.RefuseRecorded(loop.second, kRecordLoop, why))
            return true;
    }
    return image.bgmPlaying && check.RefuseRecorded(image.bgmTag, kRecordBgm, why);
}

CSaveData::TextValues CSaveData::CollectVariables(const char* prefix) const
{
    TextValues values;
    m_script.GetVariables().ForEach([&](const std::string& name, const CVariant& value) {
        if (HasPrefix(name, prefix))
            values.emplace(name, value.ToString());
    });
    return values;
}

bool CSaveData::IsGameSaveName(const std::string& name)
{
    const std::string native = ToNativePath(name);
    if (native.empty() || native[0] == '/' || (native.size() > 1 && native[1] == ':') ||
        native.find("..") != std::string::npos)
        return false;
    const std::string lower = ToLowerAscii(native);
    return lower != kGlobalFile && lower != kSystemFile;
}

void CSaveData::Gather(GameImage& image, bool withBacklog) const
{
    image.script.Capture(m_script);
    // Beside each index, the text around it: a load finds the place again in an edited file.
    image.script.caret.anchor = m_script.AnchorOf(image.script.caret.file, image.script.caret.index);
    for (CMainScript::CCaret& call : image.script.calls)
        call.anchor = m_script.AnchorOf(call.file, call.index);
    if (m_owners.text) {
        image.hasText = true;
        image.text.Capture(*m_owners.text);
    }
    if (m_owners.backlog && m_owners.text) {
        image.hasBacklog = true;
        image.backlog.Capture(*m_owners.backlog, *m_owners.text, withBacklog);
    }
    if (m_owners.scene)
        image.layers = m_owners.scene->GetLayerHistory().GetRecords();
    if (m_owners.sound) {
        image.loops = m_owners.sound->GetLoopTags();
        image.bgmPlaying = m_owners.sound->IsBgmPlaying();
        image.bgmTag = m_owners.sound->GetBgmTag();
    }
}

std::string CSaveData::Snapshot() const
{
    GameImage image;
    Gather(image, false);
    CSerializer document;
    image.Write(document, m_script.GetVariables());
    return document.FinishToString();
}

bool CSaveData::SaveGame(const std::string& name, bool withBacklog)
{
    GameImage image;
    Gather(image, withBacklog);
    CSerializer document;
    image.Write(document, m_script.GetVariables());
    return WriteFile(name, kSaveGame, document.FinishToString(), name != kAutosaveFile);
}

bool CSaveData::QuickSave()
{
    // As the save tag: the game, then the files of the global and system variables.
    const bool failed = SaveGame(kQuickSaveFile, true);
    SaveGlobal();
    if (m_script.GetVariables().TakeSystemChanged())
        SaveSystem();
    return failed;
}

bool CSaveData::QuickLoad()
{
    if (!FileExists(SavePath(kQuickSaveFile)) || LoadFile(kQuickSaveFile, kSaveGame))
        return true;
    FadeFromShownPicture(kQuickLoadFadeMs);
    return false;
}

void CSaveData::TakeSnapshot()
{
    // The rclick script's waits are a menu over the story, not steps of it.
    if (!m_rollback.IsOn() || m_script.GetPlayModes().IsRclickMode())
        return;
    const CMainScript::CCaret& caret = m_script.GetCaret();
    m_rollback.Record(Snapshot(), caret.file, caret.index);
}

bool CSaveData::Roll(bool back)
{
    const CRollbackHistory::Snapshot* snapshot =
        !m_rollback.IsOn() ? nullptr : back ? m_rollback.Back() : m_rollback.Forward();
    if (!snapshot)
        return true;
    const std::string document = snapshot->Document();
    if (!LoadGame(kRollbackName, document.data(), static_cast<uint32_t>(document.size()), true))
        return false;
    // Not restored (its scenario can no longer be read): the player stays where they were.
    if (back)
        m_rollback.Forward();
    else
        m_rollback.Back();
    return true;
}

void CSaveData::SaveGlobal()
{
    CSerializer document;
    document.Write(m_script.GetReadBlocks(), 1);
    document.Write(CollectVariables("g."), 2);
    // What each file's blocks were when its marks were made, so that the marks follow an edit.
    // Without any, the file is what older builds wrote.
    const std::map<std::string, CReadStamp> stamps = m_script.StampReadBlocks();
    if (!stamps.empty())
        document.Write(stamps, 3);
    WriteFile(kGlobalFile, kSaveGlobal, document.FinishToString(), false);
}

void CSaveData::SaveSystem()
{
    CSerializer document;
    document.Write(CollectVariables("s."), 1);
    WriteFile(kSystemFile, kSaveSystem, document.FinishToString(), false);
}

void CSaveData::WriteChangedFiles()
{
    if (m_script.GetVariables().TakeGlobalChanged())
        SaveGlobal();
    if (m_script.GetVariables().TakeSystemChanged())
        SaveSystem();
}

bool CSaveData::WriteFile(const std::string& name, char kind, const std::string& document, bool reportEvery)
{
    if (!WriteFileReplacing(SavePath(name), WrapSaveFile(kind, document)))
        return false;
    if (reportEvery) {
        m_script.Log(1, kMessageGameNotWritten, name.c_str());
        return true;
    }
    // A save that cannot be written is the player's progress lost: say so, once.
    if (m_writeFailureReported)
        return true;
    m_writeFailureReported = true;
    m_script.Log(1, kMessageNotWritten, name.c_str());
    if (m_writeFailureNotice)
        m_writeFailureNotice("The game's progress cannot be saved to " + SaveFolderPath(name) + ".");
    return true;
}

bool CSaveData::KeepDamaged(const std::string& name, const std::string& path)
{
    const std::string kept = DamagedName(path);
    if (std::rename(ToNativePath(path).c_str(), ToNativePath(kept).c_str()) != 0)
        m_script.Log(1, kMessageDamaged, name.c_str(), "(?)");
    else
        m_script.Log(1, kMessageDamaged, name.c_str(), kept.c_str());
    return true;
}

bool CSaveData::LoadFile(const std::string& name)
{
    return LoadFile(name, 0);
}

bool CSaveData::LoadFile(const std::string& name, char expected)
{
    const std::string path = SavePath(name);
    // The engine's own files are set aside when damaged; a game save is the player's to keep.
    const std::string lower = ToLowerAscii(name);
    const bool persistent =
        expected == kSaveGlobal || expected == kSaveSystem || lower == kGlobalFile || lower == kSystemFile;
    auto damaged = [&](const std::string& why) {
        if (persistent)
            return KeepDamaged(name, path);
        m_script.Log(1, kMessageGameDamaged, name.c_str(), why.c_str());
        return true;
    };
    CFile file;
    std::string bytes;
    if (file.Open(path))
        return !FileExists(path) || damaged("unreadable");  // missing: a first start, or an empty slot
    const bool unreadable = ReadAll(file, bytes);
    file.Close();
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (unreadable || UnwrapSaveFile(bytes, kind, version, offset))
        return damaged(unreadable ? "unreadable" : "not a save file of this engine");
    if (expected != 0 && kind != expected) {
        if (persistent)
            return KeepDamaged(name, path);
        m_script.Log(1, kMessageWrongKind, name.c_str());
        return true;
    }
    const char* body = bytes.data() + offset;
    const uint32_t size = static_cast<uint32_t>(bytes.size() - offset);
    if (kind == kSaveGame) {
        if (LoadGame(name, body, size))
            return true;
        m_loadedVersion = version;
        // The loaded game's history starts here: the snapshots before were of another game.
        m_rollback.Clear();
        return false;
    }

    TextValues values;
    ReadBlocks readBlocks;
    ReadStamps stamps;
    std::string why;
    if (DecodeVariables(kind, body, size, readBlocks, stamps, values, why))
        return damaged(why);
    if (kind == kSaveGlobal)
        m_script.SetReadBlocks(std::move(readBlocks), std::move(stamps));
    m_loadedVersion = version;
    CKelVariables& variables = m_script.GetVariables();
    for (const auto& [variable, value] : values)
        variables.SetString(variable, value);
    return false;
}

bool CSaveData::DecodeVariables(char kind, const char* body, uint32_t size, ReadBlocks& readBlocks,
                                ReadStamps& stamps, TextValues& values, std::string& why)
{
    CSerializer document;
    if (document.Attach(body, size)) {
        why = "its field table is cut short";
        return true;
    }
    // A field the table names but whose value is cut short.
    auto cut = [&document](auto& value, uint32_t id) { return document.HasField(id) && !document.TryRead(value, id); };
    const bool failed = kind == kSaveGlobal   ? cut(readBlocks, 1) || cut(values, 2) || cut(stamps, 3)
                        : kind == kSaveSystem ? cut(values, 1)
                                              : false;  // another kind holds nothing for us
    if (failed)
        why = "cut short";
    return failed;
}

bool CSaveData::DecodeGame(const char* body, uint32_t size, GameImage& image, bool scriptsMustExist,
                           std::string& why, bool& refused) const
{
    refused = false;
    CSerializer document;
    if (document.Attach(body, size)) {
        why = "its field table is cut short";
        return true;
    }
    if (image.Read(document, m_script.GetEncodingKind(), why))
        return true;
    refused = Refuse(image, scriptsMustExist, why);
    return refused;
}

bool CSaveData::RefuseReplacement(const std::string& name, const std::string& bytes, std::string& why) const
{
    // The kind of the file replaced: its own, else the one its name gives.
    const std::string lower = ToLowerAscii(name);
    char expected = lower == kGlobalFile ? kSaveGlobal : lower == kSystemFile ? kSaveSystem : kSaveGame;
    CFile local;
    std::string head;
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (!local.Open(SavePath(name)) && !ReadAll(local, head) && !UnwrapSaveFile(head, kind, version, offset))
        expected = kind;
    local.Close();
    if (UnwrapSaveFile(bytes, kind, version, offset)) {
        why = "not a save file of this engine";
        return true;
    }
    if (kind != expected) {
        why = "a save of another kind";
        return true;
    }
    const char* body = bytes.data() + offset;
    const uint32_t size = static_cast<uint32_t>(bytes.size() - offset);
    if (kind != kSaveGame) {
        ReadBlocks readBlocks;
        ReadStamps stamps;
        TextValues values;
        return DecodeVariables(kind, body, size, readBlocks, stamps, values, why);
    }
    GameImage image;
    bool refused = false;
    return DecodeGame(body, size, image, true, why, refused);
}

bool CSaveData::LoadGame(const std::string& name, const char* body, uint32_t size, bool keepBacklog)
{
    // Everything is decoded and every script the carets name is loaded before the running
    // game changes: a save that cannot be restored whole leaves the game as it was.
    GameImage image;
    std::string why;
    bool refused = false;
    if (DecodeGame(body, size, image, false, why, refused)) {
        m_script.Log(1, refused ? kMessageRefused : kMessageGameDamaged, name.c_str(), why.c_str());
        return true;
    }
    if (!m_owners.text)
        image.hasText = false;
    if (!m_owners.text || !m_owners.backlog)
        image.hasBacklog = false;
    // The backlog is the player's record of what was read, like the read marks: rolling back
    // does not take pages out of it.
    if (keepBacklog && image.hasBacklog) {
        image.backlog = CBacklogRecord();
        image.backlog.Capture(*m_owners.backlog, *m_owners.text, true);
    }
    // Every position is found in its file as the file is now: an update of the game may have
    // moved the blocks a save's indices point at.
    const std::vector<SavedPosition> positions = LocateAll(image);
    for (const SavedPosition& at : positions) {
        if (at.missing) {
            m_script.Log(1, kMessageScriptMissing, name.c_str(), at.file.c_str());
            return true;
        }
    }
    // What changed since the last wait is written before the files are read back.
    WriteChangedFiles();
    // The saved caret takes the place of the boot file's, so a boot file gone since does not
    // matter here.
    m_script.Init();
    Restore(name, image, body, size);
    for (const SavedPosition& at : positions) {
        if (at.found.match != AnchorMatch::kExact && at.found.match != AnchorMatch::kUnanchored)
            m_script.Log(2, kMessageMoved, name.c_str(), at.file.c_str(), at.found.index, MatchName(at.found.match),
                         at.saved);
    }
    return false;
}

bool CSaveData::Locate(const CMainScript::CCaret& at, Refound& found)
{
    std::string key = at.file;
    if (m_script.LoadScript(key))
        return true;
    CScriptCache& scripts = m_script.GetScripts();
    if (!at.anchor.set) {
        found = Refound{at.index, AnchorMatch::kUnanchored};
        return false;
    }
    // A large file unchanged at the position need not be parsed further than it.
    const CScriptCache::Blocks* blocks = scripts.FindBlocksUpTo(key, at.index);
    if (blocks && at.index <= blocks->size() && AnchorHolds(*blocks, at.anchor, at.index)) {
        found = Refound{at.index, AnchorMatch::kExact};
        return false;
    }
    blocks = scripts.FindBlocks(key);
    const CScriptCache::Labels* labels = scripts.FindLabels(key);
    if (!blocks || !labels)
        return true;
    found = Refind(*blocks, *labels, at.anchor, at.index);
    return false;
}

std::vector<SavedPosition> CSaveData::LocateAll(GameImage& image)
{
    std::vector<CMainScript::CCaret*> carets;
    for (CMainScript::CCaret& call : image.script.calls)
        carets.push_back(&call);
    carets.push_back(&image.script.caret);
    std::vector<SavedPosition> positions;
    for (CMainScript::CCaret* at : carets) {
        SavedPosition position{at->file, at->index, false, Refound{at->index, AnchorMatch::kLost}};
        position.missing = Locate(*at, position.found);
        if (!position.missing)
            at->index = position.found.index;
        positions.push_back(position);
    }
    return positions;
}

bool CSaveData::LocatePositions(const std::string& bytes, std::vector<SavedPosition>& positions, std::string& why)
{
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (UnwrapSaveFile(bytes, kind, version, offset)) {
        why = "not a save file of this engine";
        return true;
    }
    if (kind != kSaveGame) {
        why = "not a game save";
        return true;
    }
    GameImage image;
    bool refused = false;
    if (DecodeGame(bytes.data() + offset, static_cast<uint32_t>(bytes.size() - offset), image, false, why, refused))
        return true;
    positions = LocateAll(image);
    return false;
}

void CSaveData::Restore(const std::string& name, const GameImage& image, const char* body, uint32_t size)
{
    image.script.Apply(m_script, m_script.Now());

    // The store of the save, with the g. and s. variables (and the engine's) that Init just
    // read from their own files.
    CKelVariables& variables = m_script.GetVariables();
    TextValues kept = CollectVariables("g.");
    for (auto& entry : CollectVariables("s."))
        kept.insert(std::move(entry));
    CSerializer document;
    document.Attach(body, size);
    if (document.HasField(30))
        document.TryRead(variables, 30);
    for (const auto& [variable, value] : kept)
        variables.SetString(variable, value);
    variables.TakeGlobalChanged();
    variables.TakeSystemChanged();

    // Nothing the replayed tags do may change the state read from the save.
    CMainScript::CCaret& caret = m_script.GetCaret();
    const CMainScript::STAT state = caret.state;
    const CMainScript::STAT previous = caret.previousState;
    caret.state = CMainScript::FROZEN;
    // A replayed page that no longer fits would queue its rest ahead of the saved position.
    const std::deque<CScriptBlock> pending = caret.pending;

    auto skipped = [this, &name](const CScriptBlock& block) {
        m_script.Log(1, kMessageNotReplayed, name.c_str(), block.text.c_str());
    };
    const CTagTable& tags = m_script.GetTags();
    auto pageBlock = [&tags](const CScriptBlock& block) {
        return block.type == CScriptBlock::kText || IsTagIn(block, tags, kHistoryPage);
    };
    // A new backlog: the saved pages when the save has them, else none.
    if (image.hasBacklog)
        image.backlog.Apply(*m_owners.backlog, *m_owners.text, pageBlock, skipped);
    if (image.hasText && m_owners.text) {
        image.text.Apply(*m_owners.text, m_script, pageBlock, skipped);
    }
    if (m_owners.scene) {
        CLayerHistory::Records layers;
        for (const auto& [path, blocks] : image.layers) {
            std::vector<CScriptBlock>& kept = layers[path];
            for (const CScriptBlock& block : blocks) {
                if (IsTagIn(block, tags, kHistoryLayer))
                    kept.push_back(block);
                else
                    skipped(block);
            }
        }
        m_owners.scene->GetLayerHistory().GetRecords() = layers;
        ReplayLayerHistory(m_script, layers);
        m_owners.scene->Flip();  // the tree is shown as it was built
        if (image.hasText)
            image.text.HideIndicators(*m_owners.scene);
    }
    if (m_owners.sound) {
        std::map<std::string, CScriptBlock> loops;
        for (const auto& [id, block] : image.loops) {
            if (IsTagIn(block, tags, kHistoryLoop))
                loops.emplace(id, block);
            else
                skipped(block);
        }
        const bool bgm = image.bgmPlaying && IsTagIn(image.bgmTag, tags, kHistoryMusic);
        if (image.bgmPlaying && !bgm)
            skipped(image.bgmTag);
        auto run = [this](const CScriptBlock& block) {
            if (const TagHandler* handler = m_script.GetTags().Find(block.text))
                (*handler)(m_script, block, true);
        };
        if (bgm)
            run(image.bgmTag);
        for (const auto& entry : loops)
            run(entry.second);
        m_owners.sound->RestoreRecords(bgm, image.bgmTag, loops);
    }
    caret.pending = pending;
    caret.state = state;
    caret.previousState = previous;
}

void CSaveData::ClearRecords()
{
    if (m_owners.scene)
        m_owners.scene->GetLayerHistory().Clear();
    if (m_owners.sound)
        m_owners.sound->RestoreRecords(false, CScriptBlock(), {});
}

void CSaveData::WriteOnClose()
{
    // After `exit` the game is over: an automatic save of it would end again as it loads.
    if (m_script.GetAutosaveMode() != 0 && m_script.GetState() != CMainScript::EXIT) {
        CScriptRecord::LeaveForClose(m_script);
        SaveGame(kAutosaveFile, true);
    }
    SaveGlobal();
    if (m_script.GetVariables().TakeSystemChanged())
        SaveSystem();
}

void CSaveData::LoadPersistent()
{
    LoadFile(kGlobalFile, kSaveGlobal);
    LoadFile(kSystemFile, kSaveSystem);
}

}  // namespace velmora
