// The interpreter's tools for authors: starting at a label, and reading a changed scenario again.
#include "SCRIPT/CMainScript.h"

#include "FILE/CFile.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/ScriptAnchor.h"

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

// The current file and the macro files are read again, and the attributes tag.ini marks as
// text. The caret and every caller's saved place in those files (a call from the same file, a
// running macro) are found again by their anchors, as a save of an older version of the game
// is: the block they stood at, under its label. Variables, layers, sound and the backlog are
// not touched.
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
    const CAnchor caretAnchor = AnchorOf(name, m_caret.index);
    std::vector<CAnchor> callerAnchors;
    for (const CCaret& caller : m_callStack)
        callerAnchors.push_back(reread(caller.file) ? AnchorOf(caller.file, caller.index) : CAnchor());

    m_scripts.Forget(name);
    m_markedAttributes = ReadMarkedAttributes(CKelParser::LoadTagRules(m_files).get());
    for (const std::string& macros : m_macroFiles)
        m_scripts.Forget(macros);
    m_view = FileView();
    std::string loaded = name;
    if (LoadScript(loaded)) {
        Log(1, kMessageReloadMissing, name.c_str());
        return true;
    }
    auto refind = [this](const std::string& file, const CAnchor& anchor, uint32_t saved) {
        const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(file);
        const CScriptCache::Labels* labels = m_scripts.FindLabels(file);
        return blocks && labels ? Refind(*blocks, *labels, anchor, saved).index : saved;
    };
    m_caret.file = loaded;
    m_caret.index = refind(loaded, caretAnchor, m_caret.index);
    for (size_t i = 0; i < m_callStack.size(); ++i) {
        CCaret& caller = m_callStack[i];
        std::string file = caller.file;
        if (!reread(file) || LoadScript(file))
            continue;  // a caller in a file that is gone keeps its old index
        caller.index = refind(file, callerAnchors[i], caller.index);
    }
    // The message counts from the label the caret now stands under.
    std::string at;
    uint32_t below = m_caret.index;
    if (const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(loaded)) {
        for (uint32_t i = std::min<uint32_t>(m_caret.index, static_cast<uint32_t>(blocks->size())); i-- > 0;) {
            if (blocks->Type(i) == CScriptBlock::kLabel) {
                at = std::string(blocks->Text(i));
                below = m_caret.index - i;
                break;
            }
        }
    }
    Log(2, kMessageReloaded, loaded.c_str(), at.c_str(), below);
    return false;
}

}  // namespace velmora
