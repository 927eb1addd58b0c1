// The rollback history: game snapshots kept in memory at the click waits.
#include "SAVE/Rollback.h"

#include <set>

namespace velmora {

void CRollbackHistory::Reset()
{
    m_on = false;
    m_limit = kDefaultLimit;
    Clear();
}

void CRollbackHistory::SetOn(bool on)
{
    m_on = on;
    if (!on)
        Clear();
}

void CRollbackHistory::SetLimit(size_t steps)
{
    m_limit = steps < 1 ? 1 : steps;
    DropOldest();
}

void CRollbackHistory::Clear()
{
    m_snapshots.clear();
    m_cursor = 0;
}

void CRollbackHistory::Record(std::string document, const std::string& file, uint32_t index)
{
    // A wait whose state did not change (a stop reached again, a page that repeats) keeps one copy.
    std::shared_ptr<const std::string> shared;
    if (!m_snapshots.empty() && *m_snapshots[m_cursor].document == document)
        shared = m_snapshots[m_cursor].document;
    else
        shared = std::make_shared<const std::string>(std::move(document));
    Snapshot snapshot{std::move(shared), file, index};
    const size_t next = m_cursor + 1;
    if (!m_snapshots.empty() && next < m_snapshots.size() && m_snapshots[next].file == file &&
        m_snapshots[next].index == index) {
        // The same way again: the newer snapshots stay ahead.
        m_snapshots[next] = std::move(snapshot);
        m_cursor = next;
        return;
    }
    if (!m_snapshots.empty())
        m_snapshots.erase(m_snapshots.begin() + static_cast<std::ptrdiff_t>(next), m_snapshots.end());
    m_snapshots.push_back(std::move(snapshot));
    m_cursor = m_snapshots.size() - 1;
    DropOldest();
}

const CRollbackHistory::Snapshot* CRollbackHistory::Back()
{
    if (m_snapshots.empty() || m_cursor == 0)
        return nullptr;
    return &m_snapshots[--m_cursor];
}

const CRollbackHistory::Snapshot* CRollbackHistory::Forward()
{
    if (m_snapshots.empty() || m_cursor + 1 >= m_snapshots.size())
        return nullptr;
    return &m_snapshots[++m_cursor];
}

size_t CRollbackHistory::GetBytes() const
{
    std::set<const std::string*> counted;
    size_t bytes = 0;
    for (const Snapshot& snapshot : m_snapshots) {
        if (counted.insert(snapshot.document.get()).second)
            bytes += snapshot.document->size();
        bytes += sizeof(Snapshot) + snapshot.file.size();
    }
    return bytes;
}

// The limit counts steps back: the current snapshot and `m_limit` older ones are kept.
void CRollbackHistory::DropOldest()
{
    while (m_snapshots.size() > m_limit + 1 && m_cursor > 0) {
        m_snapshots.pop_front();
        --m_cursor;
    }
}

}  // namespace velmora
