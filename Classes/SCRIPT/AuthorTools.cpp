// The interpreter's tools for authors: starting at a label, and reading a changed scenario again.
#include "SCRIPT/CMainScript.h"

#include "FILE/CFile.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora {

namespace {

const char* const kMessageWarpMissing = "-warp: %s:%s が見つかりません。";
const char* const kMessageReloadMissing = "reload: %s を読み込めません。";
const char* const kMessageUnknownAttribute = "%s(%d): [%s] 未知のパラメータ %s は無視されます。";
const char* const kMessageReloaded = "reload: %s を読み込み直しました。(*%s + %u)";

}  // namespace

void CMainScript::WarnUnknownAttributes(const CScriptBlock& block)
{
    for (const std::string& name : m_tags.UnknownAttributes(block))
        Log(2, kMessageUnknownAttribute, FileName(), block.line, block.text.c_str(), name.c_str());
}

bool CMainScript::Warp()
{
    if (m_start.warpLabel.empty())
        return false;
    if (Jump(m_start.warpFile, m_start.warpLabel)) {
        Log(1, kMessageWarpMissing, m_start.warpFile.empty() ? FileName() : m_start.warpFile.c_str(),
            m_start.warpLabel.c_str());
        return true;
    }
    return false;
}

namespace {

// A caret keeps its place relative to the label before it: the same label and offset when the
// new text still has both, else the nearest preceding label that is still there.
struct LabelPlace {
    std::vector<std::string> labels;  // before the caret, nearest first
    uint32_t offset = 0;              // from the nearest
};

LabelPlace PlaceOf(const CScriptCache::Blocks* blocks, uint32_t caret)
{
    LabelPlace place;
    place.offset = caret;
    if (!blocks)
        return place;
    const uint32_t end = std::min<uint32_t>(caret, static_cast<uint32_t>(blocks->size()));
    for (uint32_t i = end; i-- > 0;) {
        if (blocks->Type(i) != CScriptBlock::kLabel)
            continue;
        if (place.labels.empty())
            place.offset = caret - i;
        place.labels.emplace_back(blocks->Text(i));
    }
    return place;
}

// The block index of `place` in the file's new text; `at` is the label it was found by.
uint32_t IndexOf(CScriptCache& scripts, const std::string& file, const LabelPlace& place, std::string& at)
{
    const CScriptCache::Blocks* blocks = scripts.FindBlocks(file);
    const uint32_t size = blocks ? static_cast<uint32_t>(blocks->size()) : 0;
    uint32_t index = place.labels.empty() ? std::min(place.offset, size) : 0;
    for (size_t n = 0; n < place.labels.size(); ++n) {
        int32_t found = scripts.FindLabel(file, place.labels[n]);
        if (found < 0)
            continue;
        index = static_cast<uint32_t>(found);
        at = place.labels[n];
        if (n != 0)
            break;
        // The same offset, unless the label's section has become shorter than that.
        uint32_t target = index + place.offset;
        bool fits = target <= size;
        for (uint32_t i = index + 1; fits && i < target && i < size; ++i)
            fits = blocks->Type(i) != CScriptBlock::kLabel;
        if (fits)
            index = target;
        break;
    }
    return index;
}

}  // namespace

// The current file and the macro files are read again. The caret and every caller's saved
// place in those files (a call from the same file, a macro that is running) keep their label
// and offset; variables, layers, sound and the backlog are not touched.
bool CMainScript::Reload()
{
    const std::string name = m_caret.file;
    std::unique_ptr<CFile> probe = m_files.Create();
    if (name.empty() || !probe || probe->Open(name)) {
        Log(1, kMessageReloadMissing, name.c_str());
        return true;
    }
    probe.reset();

    auto reread = [&](const std::string& file) {
        return file == name || std::find(m_macroFiles.begin(), m_macroFiles.end(), file) != m_macroFiles.end();
    };
    const LabelPlace caretPlace = PlaceOf(m_scripts.FindBlocks(name), m_caret.index);
    std::vector<LabelPlace> callerPlaces;
    for (const CCaret& caller : m_callStack)
        callerPlaces.push_back(reread(caller.file) ? PlaceOf(m_scripts.FindBlocks(caller.file), caller.index) : LabelPlace());

    m_scripts.Forget(name);
    m_blockHashes.erase(name);
    for (const std::string& macros : m_macroFiles)
        m_scripts.Forget(macros);
    m_view = FileView();
    std::string loaded = name;
    if (LoadScript(loaded)) {
        Log(1, kMessageReloadMissing, name.c_str());
        return true;
    }
    std::string at;
    m_caret.file = loaded;
    m_caret.index = IndexOf(m_scripts, loaded, caretPlace, at);
    for (size_t i = 0; i < m_callStack.size(); ++i) {
        CCaret& caller = m_callStack[i];
        std::string file = caller.file;
        if (!reread(file) || LoadScript(file))
            continue;  // a caller in a file that is gone returns to its old index, as before
        std::string callerAt;
        caller.index = IndexOf(m_scripts, file, callerPlaces[i], callerAt);
    }
    Log(2, kMessageReloaded, loaded.c_str(), at.c_str(), m_caret.index);
    return false;
}

}  // namespace velmora
