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

// The caret keeps its place relative to the label before it: the same label and offset when the
// new text still has both, else the nearest preceding label that is still there.
bool CMainScript::Reload()
{
    const std::string name = m_caret.file;
    std::unique_ptr<CFile> probe = m_files.Create();
    if (name.empty() || !probe || probe->Open(name)) {
        Log(1, kMessageReloadMissing, name.c_str());
        return true;
    }
    probe.reset();

    // Labels before the caret, nearest first, with the caret's offset from the nearest.
    std::vector<std::string> labels;
    uint32_t offset = m_caret.index;
    if (const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(name)) {
        uint32_t end = std::min<uint32_t>(m_caret.index, static_cast<uint32_t>(blocks->size()));
        for (uint32_t i = end; i-- > 0;) {
            if (blocks->Type(i) != CScriptBlock::kLabel)
                continue;
            if (labels.empty())
                offset = m_caret.index - i;
            labels.emplace_back(blocks->Text(i));
        }
    }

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
    const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(loaded);
    const uint32_t size = blocks ? static_cast<uint32_t>(blocks->size()) : 0;

    uint32_t index = labels.empty() ? std::min(offset, size) : 0;
    std::string at;
    for (size_t n = 0; n < labels.size(); ++n) {
        int32_t found = m_scripts.FindLabel(loaded, labels[n]);
        if (found < 0)
            continue;
        index = static_cast<uint32_t>(found);
        at = labels[n];
        if (n != 0)
            break;
        // The same offset, unless the label's section has become shorter than that.
        uint32_t target = index + offset;
        bool fits = target <= size;
        for (uint32_t i = index + 1; fits && i < target && i < size; ++i)
            fits = blocks->Type(i) != CScriptBlock::kLabel;
        if (fits)
            index = target;
        break;
    }
    m_caret.file = loaded;
    m_caret.index = index;
    Log(2, kMessageReloaded, loaded.c_str(), at.c_str(), index);
    return false;
}

}  // namespace velmora
