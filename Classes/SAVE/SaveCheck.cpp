// What a game save may hold: the scenarios it names and the blocks its records keep.
#include "SAVE/SaveCheck.h"

#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"
#include "SCRIPT/CTranslation.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

namespace velmora {

namespace {

namespace fs = std::filesystem;

const char kScenarioExtension[] = ".iet";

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

bool CSaveCheck::RefuseTargets(const CScriptBlock& block, std::string& why) const
{
    const TagInfo& info = m_tags.Info(block.text);
    for (const auto& [key, value] : block.attributes) {
        const TagAttribute* listed = CTagTable::Listed(info, key);
        if (!listed || value.empty())
            continue;
        if ((listed->flags & kScenarioFile) && RefuseScenario(value, false, why))
            return true;
        if ((listed->flags & kHandlerTag) && !m_tags.SafeFromSave(value)) {
            why = Shown(block) + " starts [" + value + "]";
            return true;
        }
    }
    return false;
}

bool CSaveCheck::RefuseKeptLine(const CScriptBlock& block, std::string& why) const
{
    // A plain one is never parsed: it shows its text as it is.
    if (!IsKeptLine(block) || block.HasAttribute(kKeptLinePlain))
        return false;
    bool refused = false;
    ParseLineText(block.GetAttribute(kKeptLineSource), m_encoding, block.line, [&](const CScriptBlock& tag) {
        if (!refused)
            why = "a kept line holds [" + tag.text + "]";
        refused = true;
    });
    return refused;
}

bool CSaveCheck::RefuseRecorded(const CScriptBlock& block, unsigned record, std::string& why) const
{
    const bool held = block.type == CScriptBlock::kText
                          ? record == kRecordPage
                          : block.type == CScriptBlock::kTag && m_tags.RecordsIn(block.text, static_cast<TagSave>(record));
    if (!held) {
        why = "a record holds " + Shown(block) + ", which no handler records there";
        return true;
    }
    if (block.type != CScriptBlock::kTag)
        return RefuseKeptLine(block, why);
    // A block kept by an attribute has it: a video block without its layer would start a movie.
    for (const TagAttribute& attribute : m_tags.Info(block.text).attributes) {
        if ((attribute.flags & kHistoryKey) && !block.HasAttribute(attribute.name)) {
            why = "a record holds " + Shown(block) + " without " + attribute.name;
            return true;
        }
    }
    return RefuseTargets(block, why);
}

bool CSaveCheck::RefuseHandler(const CScriptBlock& block, unsigned record, int32_t entry, std::string& why) const
{
    if (block.text.empty())
        return false;  // no handler: the interpreter runs none
    const TagInfo& info = m_tags.Info(block.text);
    if (block.type != CScriptBlock::kTag || !(info.save & record) || (entry >= 0 && info.entry != entry)) {
        const std::string own = m_tags.KeptAt(static_cast<TagSave>(record), entry);
        why = "the handler of " + (own.empty() ? std::string("an event") : "[" + own + "]") + " is " + Shown(block);
        return true;
    }
    return RefuseTargets(block, why);
}

bool CSaveCheck::RefusePending(const CScriptBlock& block, std::string& why) const
{
    if (block.type == CScriptBlock::kText)
        return RefuseKeptLine(block, why);
    if (block.type != CScriptBlock::kTag || !m_tags.SafeFromSave(block.text) ||
        (m_tags.Info(block.text).save & kMovesScript)) {
        why = "the queued blocks hold " + Shown(block);
        return true;
    }
    return RefuseTargets(block, why);
}

}  // namespace velmora
