// Positions and read marks told by the text around them, so that they are found again in a changed scenario.
#pragma once

#include "FILE/ISerializable.h"
#include "SCRIPT/CScriptCache.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CScriptFile;

// Hashes of block contents: type, text and attributes, never the line, so that a block keeps its
// hash when lines are added above it. Stable across builds: saves keep them.
uint32_t BlockHash(const CScriptFile& blocks, size_t i);
// Stands for the end of a file (a position past its last block) and for the start (no block
// before the first).
constexpr uint32_t kNoBlockHash = 0x9e3779b9u;
// Block i together with the one before it.
uint32_t PairHash(uint32_t own, uint32_t before);

// What a saved position (a caret, a call's return point) records beside its file and index: the
// nearest label at or above it, how many blocks below that label it is, and the hashes of the
// block there and the one before. A save written before anchors existed has none (`set` false).
class CAnchor final : public ISerializable {
public:
    bool set = false;
    std::string label;    // empty: no label above, the offset counts from the file's start
    uint32_t offset = 0;
    uint32_t own = kNoBlockHash;
    uint32_t before = kNoBlockHash;

    // Fields 1 label, 2 offset, 3 own, 4 before; a document without 3 is no anchor.
    void Save(CSerializer& serializer) const override;
    void Load(CSerializer& serializer) override;
    bool operator==(const CAnchor& other) const
    {
        return set == other.set && label == other.label && offset == other.offset && own == other.own &&
               before == other.before;
    }
};

// The anchor of position `index` of a file whose blocks are parsed at least that far: the blocks
// above are read back to the nearest label; with the file's label table (once it is parsed whole)
// only a little way, the table giving a label farther up.
CAnchor MakeAnchor(const CScriptFile& blocks, uint32_t index, const CScriptCache::Labels* labels = nullptr);

// Whether block `index` of `blocks` is still the anchor's block, after the same block as when it
// was made. Needs the blocks parsed at least as far as `index`.
bool AnchorHolds(const CScriptFile& blocks, const CAnchor& anchor, uint64_t index);

// How a saved position was found in the file as it is now, best first.
enum class AnchorMatch {
    kExact,       // the saved index still holds the saved block
    kUnanchored,  // the save has no anchor: its index is taken as it is
    kSameOffset,  // the same label and offset
    kUnderLabel,  // the nearest matching block under the same label
    kInFile,      // the nearest matching block anywhere in the file
    kLabelStart,  // nothing matches: the label's own start
    kLost,        // neither the block nor its label is there: the saved index, kept inside the file
};
struct Refound {
    uint32_t index = 0;
    AnchorMatch match = AnchorMatch::kExact;
};
// Where position `saved` with `anchor` stands in `blocks` (parsed whole) with its label table, in
// this order: the saved index; the label's offset; the nearest block under the label, then in the
// file, that has the saved block's hash (with the one before it, else alone); under the label,
// the block that now follows the saved block's predecessor (the saved block was deleted); the
// label's start. Never past the file's end.
Refound Refind(const CScriptFile& blocks, const CScriptCache::Labels& labels, const CAnchor& anchor,
               uint32_t saved);
// "exact", "moved", … as the save report and the log say it.
const char* MatchName(AnchorMatch match);

// What "saveg.dat" keeps beside a file's read marks: the hash of the file's blocks when the marks
// were written (0: not known, the file was not parsed whole) and, for each mark in ascending
// index order, the BlockHash of its block.
class CReadStamp final : public ISerializable {
public:
    uint32_t fileHash = 0;
    std::vector<uint32_t> marks;

    // Fields 1 file hash, 2 marks.
    void Save(CSerializer& serializer) const override;
    void Load(CSerializer& serializer) override;
};

// Every block's hash, and the hash of them all.
std::vector<uint32_t> BlockHashes(const CScriptFile& blocks);
uint32_t FileHash(const std::vector<uint32_t>& hashes);
// The stamp of `marks` against a file whose block hashes are `hashes` (`whole` when they cover the
// whole file); marks past the hashes are left out.
CReadStamp StampMarks(const std::set<uint32_t>& marks, const std::vector<uint32_t>& hashes, bool whole);
// The marks of a changed file: each old mark goes to the block of the new file that has its hash
// at the offset the marks before it found, else to the nearest block after the last one taken
// that has its hash and (when the block before it was read too) its neighbour's. Blocks no mark
// matches are unread.
std::set<uint32_t> CarryMarks(const std::set<uint32_t>& marks, const CReadStamp& stamp,
                              const std::vector<uint32_t>& hashes);

}  // namespace velmora
