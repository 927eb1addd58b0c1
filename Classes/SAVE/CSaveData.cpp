// The interpreter's save data: "saveg.dat" and "system.dat".
#include "SAVE/CSaveData.h"

#include "FILE/CFile.h"
#include "FILE/CSerializer.h"
#include "FILE/Folders.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"

#include <unordered_map>

namespace velmora {

namespace {

const char kGlobalFile[] = "saveg.dat";
const char kSystemFile[] = "system.dat";

bool HasPrefix(const std::string& name, const char* prefix)
{
    return name.compare(0, 2, prefix) == 0;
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
    // A save that cannot be written is the player's progress lost: say so.
    if (WriteFileReplacing(SaveFolderPath(name), WrapSaveFile(kind, document)))
        m_script.Log(1, "セーブデータ %s を書き込めませんでした。", name.c_str());
}

bool CSaveData::LoadFile(const std::string& name)
{
    CFile file;
    std::string bytes;
    if (file.Open(SaveFolderPath(name)) || ReadAll(file, bytes))
        return true;
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (UnwrapSaveFile(bytes, kind, version, offset))
        return true;
    m_loadedVersion = version;

    CSerializer document;
    document.Attach(bytes.data() + offset, static_cast<uint32_t>(bytes.size() - offset));
    CKelVariables& variables = m_script.GetVariables();
    TextValues values;
    switch (kind) {
    case kSaveGlobal: {
        std::map<std::string, std::set<uint32_t>> readBlocks;
        document.Read(readBlocks, 1);
        m_script.SetReadBlocks(std::move(readBlocks));
        document.Read(values, 2);
        break;
    }
    case kSaveSystem:
        document.Read(values, 1);
        break;
    default:
        // Game saves are restored by the load tag; other kinds hold nothing for us.
        break;
    }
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
