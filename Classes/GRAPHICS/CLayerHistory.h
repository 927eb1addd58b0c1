// The layer history: per layer path, the tags that built the node's current state.
#pragma once

#include "SCRIPT/CScriptBlock.h"

#include <map>
#include <string>
#include <vector>

namespace velmora {

// A game save stores these records instead of the pictures; loading re-runs them with the
// replay flag: first every recorded `lyc` (paths in ascending order), then every other
// recorded tag in recorded order. `lyc` starts a path's list afresh, `lydel` erases the lists
// of the whole deleted subtree, the other layer tags append to it.
class CLayerHistory final {
public:
    using Records = std::map<std::string, std::vector<CScriptBlock>>;

    // The list of `path` becomes `block` alone.
    void Replace(const std::string& path, const CScriptBlock& block) { m_records[path].assign(1, block); }
    void Append(const std::string& path, const CScriptBlock& block) { m_records[path].push_back(block); }
    void Erase(const std::string& path) { m_records.erase(path); }
    bool Contains(const std::string& path) const { return m_records.count(path) != 0; }
    void Clear() { m_records.clear(); }

    const Records& GetRecords() const { return m_records; }
    Records& GetRecords() { return m_records; }

private:
    Records m_records;
};

}  // namespace velmora
