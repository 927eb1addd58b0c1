// The interpreter's read marks across edits of a scenario, and the anchors of saved positions.
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

const char* const kMessageMarksCarried = "saveg.dat: %s は既読の記録の後に変更されています。既読 %zu ブロックのうち %zu を引き継ぎました。";

}  // namespace

const CMainScript::BlockHashCache& CMainScript::HashesOf(const std::string& file, const CScriptFile& blocks)
{
    BlockHashCache& cache = m_blockHashes[file];
    // Another parse of the file (a reload) starts over.
    if (cache.blocks != &blocks || cache.hashes.size() > blocks.size())
        cache = BlockHashCache{&blocks, {}, 0};
    for (size_t i = cache.hashes.size(); i < blocks.size(); ++i)
        cache.hashes.push_back(BlockHash(blocks, i));
    if (cache.fileHash == 0 && m_scripts.IsWhole(file))
        cache.fileHash = FileHash(cache.hashes);
    return cache;
}

// A mark past the file's end (a damaged or edited record) marks nothing and is dropped.
void CMainScript::DropMarksPastTheEnd(const std::string& file, size_t blockCount)
{
    auto marks = m_readBlocks.find(file);
    if (marks != m_readBlocks.end())
        marks->second.erase(marks->second.lower_bound(static_cast<uint32_t>(blockCount)), marks->second.end());
}

bool CMainScript::CheckReadMarks(const std::string& file)
{
    auto pending = m_readStamps.find(file);
    if (pending == m_readStamps.end()) {
        // Marks without a stamp (an older "saveg.dat") are taken as they stand, within the file.
        if (m_scripts.IsWhole(file))
            if (const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(file))
                DropMarksPastTheEnd(file, blocks->size());
        return false;
    }
    // A mark may stand anywhere in the file: a large one is checked once the engine has parsed
    // it whole between frames, so that its first line shows as soon as it would otherwise.
    if (!m_scripts.IsWhole(file))
        return m_scripts.Contains(file);
    const CReadStamp stamp = std::move(pending->second);
    m_readStamps.erase(pending);
    const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(file);
    if (!blocks)
        return false;
    const BlockHashCache& cache = HashesOf(file, *blocks);
    if (stamp.fileHash != 0 && stamp.fileHash == cache.fileHash) {
        DropMarksPastTheEnd(file, blocks->size());
        return false;
    }
    std::set<uint32_t>& marks = m_readBlocks[file];
    std::set<uint32_t> carried = CarryMarks(marks, stamp, cache.hashes);
    if (stamp.fileHash != 0)
        Log(3, kMessageMarksCarried, file.c_str(), marks.size(), carried.size());
    marks = std::move(carried);
    return false;
}

void CMainScript::ViewReadMarks()
{
    std::set<uint32_t>& marks = m_readBlocks[m_view.name];
    if (CheckReadMarks(m_view.name)) {
        if (!m_view.marksWaiting)
            m_marksWhileParsing.clear();
        m_view.marksWaiting = true;
        m_view.read = &m_marksWhileParsing;
        return;
    }
    if (m_view.marksWaiting) {
        marks.insert(m_marksWhileParsing.begin(), m_marksWhileParsing.end());
        m_marksWhileParsing.clear();
    }
    m_view.marksWaiting = false;
    m_view.read = &marks;
}

std::map<std::string, CReadStamp> CMainScript::StampReadBlocks()
{
    std::map<std::string, CReadStamp> stamps;
    for (const auto& [file, marks] : m_readBlocks) {
        if (marks.empty())
            continue;
        // Not entered since "saveg.dat" was read: its marks are still those of the stamp read.
        auto pending = m_readStamps.find(file);
        if (pending != m_readStamps.end()) {
            stamps.emplace(file, pending->second);
            continue;
        }
        if (!m_scripts.Contains(file))
            continue;  // marks of an older "saveg.dat" without a stamp: taken as they are
        const CScriptCache::Blocks* blocks = m_scripts.FindBlocksUpTo(file, *marks.rbegin());
        if (!blocks)
            continue;
        const BlockHashCache& cache = HashesOf(file, *blocks);
        CReadStamp stamp = StampMarks(marks, cache.hashes, false);
        stamp.fileHash = cache.fileHash;
        stamps.emplace(file, std::move(stamp));
    }
    return stamps;
}

CAnchor CMainScript::AnchorOf(const std::string& file, uint32_t index)
{
    if (!m_scripts.Contains(file))
        return CAnchor();
    const CScriptCache::Blocks* blocks = m_scripts.FindBlocksUpTo(file, index);
    if (!blocks)
        return CAnchor();
    return MakeAnchor(*blocks, index, m_scripts.IsWhole(file) ? m_scripts.FindLabels(file) : nullptr);
}

}  // namespace velmora
