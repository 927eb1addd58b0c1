// The rollback history: game snapshots kept in memory at the click waits.
#include "SAVE/Rollback.h"

#include <array>
#include <set>

namespace velmora {

namespace {

// The rolling hash that places the cuts: each byte shifts the hash and adds its own random
// value, so a cut depends on the last 64 bytes only.
const std::array<uint64_t, 256>& GearTable()
{
    static const std::array<uint64_t, 256> table = [] {
        std::array<uint64_t, 256> values{};
        uint64_t state = 0x9E3779B97F4A7C15ull;
        for (uint64_t& value : values) {  // splitmix64: fixed, so cuts are the same every run
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            value = z ^ (z >> 31);
        }
        return values;
    }();
    return table;
}

// Pieces of about 4 KiB, never under 1 KiB nor over 32 KiB.
constexpr size_t kMinPiece = 1024;
constexpr size_t kMaxPiece = 32768;
constexpr uint64_t kCutMask = 0xFFFull << 52;

}  // namespace

std::string CRollbackHistory::Snapshot::Document() const
{
    size_t size = 0;
    for (const Piece& piece : pieces)
        size += piece->size();
    std::string document;
    document.reserve(size);
    for (const Piece& piece : pieces)
        document += *piece;
    return document;
}

std::vector<CRollbackHistory::Piece> CRollbackHistory::Cut(const std::string& document)
{
    std::vector<Piece> pieces;
    auto keep = [&](size_t start, size_t length) {
        const std::string_view bytes(document.data() + start, length);
        const size_t key = std::hash<std::string_view>()(bytes);
        auto [from, to] = m_pieces.equal_range(key);
        for (auto it = from; it != to; ++it) {
            Piece kept = it->second.lock();
            if (kept && *kept == bytes) {
                pieces.push_back(std::move(kept));
                return;
            }
        }
        pieces.push_back(std::make_shared<const std::string>(bytes));
        m_pieces.emplace(key, pieces.back());
    };
    const std::array<uint64_t, 256>& gear = GearTable();
    size_t start = 0;
    uint64_t hash = 0;
    // A byte leaves the hash 64 bytes after it came in, so the bytes of a piece up to 64 before
    // its least length need not be hashed.
    for (size_t at = start + kMinPiece - 64; at < document.size(); ++at) {
        hash = (hash << 1) + gear[static_cast<unsigned char>(document[at])];
        const size_t length = at + 1 - start;
        if (length < kMinPiece || ((hash & kCutMask) != 0 && length < kMaxPiece))
            continue;
        keep(start, length);
        start = at + 1;
        hash = 0;
        at = start + kMinPiece - 64 - 1;
    }
    if (start < document.size())
        keep(start, document.size() - start);
    return pieces;
}

void CRollbackHistory::SweepPieces()
{
    if (m_pieces.size() < m_sweepAt)
        return;
    for (auto it = m_pieces.begin(); it != m_pieces.end();)
        it = it->second.expired() ? m_pieces.erase(it) : std::next(it);
    m_sweepAt = 2 * m_pieces.size() + 1024;
}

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
    m_pieces.clear();
    m_sweepAt = 1024;
}

void CRollbackHistory::Record(const std::string& document, const std::string& file, uint32_t index)
{
    Snapshot snapshot{Cut(document), file, index};
    if (!m_snapshots.empty() && m_snapshots[m_cursor].file == file && m_snapshots[m_cursor].index == index) {
        // The same wait again (a stop whose buttons changed something, the wait the rclick
        // script returned to): still one step.
        m_snapshots[m_cursor] = std::move(snapshot);
        return;
    }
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
    SweepPieces();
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
        for (const Piece& piece : snapshot.pieces) {
            if (counted.insert(piece.get()).second)
                bytes += piece->size() + sizeof(std::string);
        }
        bytes += sizeof(Snapshot) + snapshot.file.size() + snapshot.pieces.size() * sizeof(Piece);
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
