// The interpreter's save data: "saveg.dat" and "system.dat".
#include "SAVE/CSaveData.h"

#include "FILE/CFile.h"
#include "FILE/CSerializer.h"
#include "FILE/Folders.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"

#include <cstdio>
#include <ctime>
#include <unordered_map>

namespace velmora {

namespace {

const char kGlobalFile[] = "saveg.dat";
const char kSystemFile[] = "system.dat";

const char kMessageNotWritten[] = "セーブデータ %s を書き込めませんでした。以降の書き込みの失敗は表示されません。";
const char kMessageDamaged[] = "セーブデータ %s は壊れているため読み込めませんでした。%s として残しました。";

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

}  // namespace

CSaveData::TextValues CSaveData::CollectVariables(const char* prefix) const
{
    TextValues values;
    m_script.GetVariables().ForEach([&](const std::string& name, const CVariant& value) {
        if (HasPrefix(name, prefix))
            values.emplace(name, value.ToString());
    });
    return values;
}

void CSaveData::SaveGlobal()
{
    CSerializer document;
    document.Write(m_script.GetReadBlocks(), 1);
    document.Write(CollectVariables("g."), 2);
    WriteFile(kGlobalFile, kSaveGlobal, document.FinishToString());
}

void CSaveData::SaveSystem()
{
    CSerializer document;
    document.Write(CollectVariables("s."), 1);
    WriteFile(kSystemFile, kSaveSystem, document.FinishToString());
}

void CSaveData::WriteFile(const std::string& name, char kind, const std::string& document)
{
    // A save that cannot be written is the player's progress lost: say so, once (a full disk
    // would otherwise say it at every click).
    if (!WriteFileReplacing(SaveFolderPath(name), WrapSaveFile(kind, document)) || m_writeFailureReported)
        return;
    m_writeFailureReported = true;
    m_script.Log(1, kMessageNotWritten, name.c_str());
    if (m_writeFailureNotice)
        m_writeFailureNotice("The game's progress cannot be saved to " + SaveFolderPath(name) + ".");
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
    const std::string path = SaveFolderPath(name);
    CFile file;
    std::string bytes;
    if (file.Open(path))
        return !FileExists(path) || KeepDamaged(name, path);  // missing: a first start
    const bool unreadable = ReadAll(file, bytes);
    file.Close();
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (unreadable || UnwrapSaveFile(bytes, kind, version, offset))
        return KeepDamaged(name, path);

    CSerializer document;
    if (document.Attach(bytes.data() + offset, static_cast<uint32_t>(bytes.size() - offset)))
        return KeepDamaged(name, path);
    // A field the table names but whose value is cut short.
    auto cut = [&document](auto& value, uint32_t id) { return document.HasField(id) && !document.Read(value, id); };
    TextValues values;
    std::map<std::string, std::set<uint32_t>> readBlocks;
    switch (kind) {
    case kSaveGlobal:
        if (cut(readBlocks, 1) || cut(values, 2))
            return KeepDamaged(name, path);
        m_script.SetReadBlocks(std::move(readBlocks));
        break;
    case kSaveSystem:
        if (cut(values, 1))
            return KeepDamaged(name, path);
        break;
    default:
        // Game saves are restored by the load tag; other kinds hold nothing for us.
        break;
    }
    m_loadedVersion = version;
    CKelVariables& variables = m_script.GetVariables();
    for (const auto& [variable, value] : values)
        variables.SetString(variable, value);
    return false;
}

void CSaveData::LoadPersistent()
{
    LoadFile(kGlobalFile);
    LoadFile(kSystemFile);
}

}  // namespace velmora
