// What a game save may hold: the scenarios it names and the blocks its records keep.
#include "SAVE/SaveCheck.h"

#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <system_error>

namespace velmora {

namespace {

namespace fs = std::filesystem;

const char kScenarioExtension[] = ".iet";

const std::set<std::string> kNeverFromSave = {
    // code
    "lua", "calllua", "tag",
    // files, the network, the debug server, the browser
    "file", "openbrowser", "httpget", "httppost", "unison", "save", "load", "savess", "video", "debug",
    // files to read as scenarios that the save would choose
    "macroadd", "macrodel", "rclick",
};

// Queued blocks are the rest of a page or a handler's tag that runs at once, so a save never
// catches a jump among them: one there would move the game away from the position it names.
const std::set<std::string> kNeverQueued = {
    "jump", "call", "return", "reset", "exit", "if", "elseif", "else", "/if", "loop", "/loop",
};

// The tags whose `file`, `label` and `handler` run later, as a handler.
bool CarriesHandler(const std::string& name)
{
    return name == "link" || name.compare(0, 5, "seton") == 0;
}

std::string Shown(const CScriptBlock& block)
{
    return block.type == CScriptBlock::kTag ? "[" + block.text + "]" : "a text run";
}

// `path` lies inside `folder` (both as the file system has them).
bool Inside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;  // a trailing separator
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

fs::path Canonical(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? fs::path() : canonical;
}

}  // namespace

bool SaveMayRun(const std::string& name)
{
    return kNeverFromSave.count(name) == 0;
}

bool CSaveCheck::RefuseScenario(const std::string& name, bool mustExist, std::string& why) const
{
    const std::string native = ToNativePath(name);
    bool climbs = native.empty() || native[0] == '/' || (native.size() > 1 && native[1] == ':') ||
                  name.find('\0') != std::string::npos;
    for (size_t start = 0; !climbs && start <= native.size();) {
        const size_t end = std::min(native.find('/', start), native.size());
        climbs = native.compare(start, end - start, "..") == 0;
        start = end + 1;
    }
    if (climbs) {
        why = "it names " + name + ", which is not a scenario of the game";
        return true;
    }
    std::unique_ptr<CFile> file = m_files.Create();
    std::string opened = name;
    if (!file || (file->Open(opened) && file->Open(opened += kScenarioExtension))) {
        if (!mustExist)
            return false;
        why = "it names " + name + ", which the game does not have";
        return true;
    }
    // A save is never a scenario: one naming another save (or itself) would have its strings
    // parsed as script.
    char head[8];
    const uint32_t size = file->Read(head, sizeof head);
    file->Close();
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (!UnwrapSaveFile(std::string(head, size), kind, version, offset)) {
        why = "it names " + name + ", which is a save file";
        return true;
    }
    // Nothing in a save folder of its own is the game's (a download may have put it there).
    // A save folder that is, or holds, the game folder leaves this to the test above.
    const std::string loose = ResolveExistingPath(ToNativePath(opened));
    if (loose.empty())
        return false;  // in an archive
    if (GetSaveFolder().empty())
        return false;  // the game folder itself
    const fs::path saves = Canonical(GetSaveFolder());
    const fs::path game = Canonical(fs::current_path());
    if (saves.empty() || game.empty() || Inside(game, saves))
        return false;
    if (Inside(Canonical(loose), saves)) {
        why = "it names " + name + ", which lies in the save folder";
        return true;
    }
    return false;
}

bool CSaveCheck::RefuseHandlerTarget(const CScriptBlock& block, std::string& why) const
{
    if (block.HasAttribute("file") && !block.GetAttribute("file").empty() &&
        RefuseScenario(block.GetAttribute("file"), false, why))
        return true;
    if (block.HasAttribute("handler") && !SaveMayRun(block.GetAttribute("handler"))) {
        why = Shown(block) + " starts [" + block.GetAttribute("handler") + "]";
        return true;
    }
    return false;
}

bool CSaveCheck::RefuseRecorded(const CScriptBlock& block, unsigned record, std::string& why) const
{
    const bool held = block.type == CScriptBlock::kText ? record == kRecordPage
                                                        : block.type == CScriptBlock::kTag &&
                                                              m_tags.RecordsIn(block.text, static_cast<TagHistory>(record));
    if (!held) {
        why = "a record holds " + Shown(block) + ", which no handler records there";
        return true;
    }
    return block.type == CScriptBlock::kTag && CarriesHandler(block.text) && RefuseHandlerTarget(block, why);
}

bool CSaveCheck::RefuseHandler(const CScriptBlock& block, const char* own, std::string& why) const
{
    if (block.text.empty())
        return false;  // no handler: the interpreter runs none
    if (block.type != CScriptBlock::kTag || block.text != own) {
        why = "the handler of [" + std::string(own) + "] is " + Shown(block);
        return true;
    }
    return RefuseHandlerTarget(block, why);
}

bool CSaveCheck::RefusePending(const CScriptBlock& block, std::string& why) const
{
    if (block.type == CScriptBlock::kText)
        return false;
    if (block.type != CScriptBlock::kTag || !SaveMayRun(block.text) || kNeverQueued.count(block.text)) {
        why = "the queued blocks hold " + Shown(block);
        return true;
    }
    return CarriesHandler(block.text) && RefuseHandlerTarget(block, why);
}

}  // namespace velmora
