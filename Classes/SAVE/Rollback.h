// The rollback history: game snapshots kept in memory at the click waits, and where the player is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

// A snapshot is the document a game save holds, made at a click wait or stop, and the caret it
// was made at. Documents are cut into pieces where their content says (not at fixed offsets,
// so a change in one place leaves the pieces after it as they were), and a piece equal to one
// already kept is shared: a hundred snapshots of a large game cost little more than one. The history runs from the oldest kept snapshot to the newest; the cursor is the
// snapshot of the wait the game is in. Rolling back moves the cursor back; rolling forward moves
// it on again. A wait reached by playing on is the next snapshot when it stands where that one
// stood (the player takes the same way again), else the newer snapshots are dropped and the wait
// becomes the newest (a new branch). The wait the cursor is at, reached again, stays one step.
class CRollbackHistory final {
public:
    using Piece = std::shared_ptr<const std::string>;
    struct Snapshot {
        std::vector<Piece> pieces;  // the document, in order
        std::string file;
        uint32_t index = 0;

        std::string Document() const;
    };

    // Off, no snapshots, the default step limit.
    void Reset();
    bool IsOn() const { return m_on; }
    // Turning rollback off forgets every snapshot.
    void SetOn(bool on);
    // How many steps back the player may go (at least 1); older snapshots are dropped.
    void SetLimit(size_t steps);
    size_t GetLimit() const { return m_limit; }
    // Forgets every snapshot: a game load starts a history of its own, and a fixed point is
    // one the player cannot roll back past.
    void Clear();

    // A wait was reached by playing on; see the class comment.
    void Record(const std::string& document, const std::string& file, uint32_t index);
    // The snapshot one step back or on, the cursor moved to it; null (and nothing moved) when
    // there is none.
    const Snapshot* Back();
    const Snapshot* Forward();

    size_t GetSize() const { return m_snapshots.size(); }
    size_t GetCursor() const { return m_cursor; }
    // The bytes the snapshots hold, each shared piece once.
    size_t GetBytes() const;

private:
    static constexpr size_t kDefaultLimit = 100;

    // `document` in pieces, each one already kept shared.
    std::vector<Piece> Cut(const std::string& document);
    // Forgets the pieces no snapshot holds any more.
    void SweepPieces();

    bool m_on = false;
    size_t m_limit = kDefaultLimit;
    std::deque<Snapshot> m_snapshots;
    size_t m_cursor = 0;  // meaningful while m_snapshots is not empty
    // Every piece kept, by the hash of its bytes; the weak entries of dropped pieces are swept
    // when they outnumber the live ones.
    std::unordered_multimap<size_t, std::weak_ptr<const std::string>> m_pieces;
    size_t m_sweepAt = 1024;

    void DropOldest();
};

}  // namespace velmora
