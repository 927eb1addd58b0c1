// Positions and read marks told by the text around them, so that they are found again in a changed scenario.
#include "SCRIPT/ScriptAnchor.h"

#include "FILE/CSerializer.h"
#include "SCRIPT/CScriptFile.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmora {

namespace {

// Eight bytes at a time, so that hashing every block of a large scenario costs about what reading
// it does. Words are read little-endian, the byte order of every machine the engine runs on.
uint32_t HashBytes(uint64_t seed, std::string_view bytes)
{
    uint64_t h = seed ^ (bytes.size() * 0x9e3779b97f4a7c15ull);
    const char* p = bytes.data();
    size_t n = bytes.size();
    auto mix = [&h](uint64_t word) {
        h = (h ^ word) * 0xbf58476d1ce4e5b9ull;
        h ^= h >> 31;
    };
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        mix(word);
    }
    uint64_t tail = 0;
    if (n != 0)
        std::memcpy(&tail, p, n);
    mix(tail);
    h *= 0x94d049bb133111ebull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

// The nearest position of [from, to] whose block matches, by tier: 0 the block and the one before
// it, 1 the block, 2 (with `follows`) the one before it only.
struct Nearest {
    static constexpr uint64_t kNone = UINT64_MAX;
    uint64_t at[3] = {kNone, kNone, kNone};
    uint64_t distance[3] = {kNone, kNone, kNone};

    void Offer(int tier, uint32_t j, uint32_t centre)
    {
        const uint64_t d = j > centre ? j - centre : centre - j;
        if (d < distance[tier]) {
            distance[tier] = d;
            at[tier] = j;
        }
    }
    // The match of the best of the first `tiers` tiers.
    bool Best(uint32_t& index, int tiers) const
    {
        for (int tier = 0; tier < tiers; ++tier) {
            if (at[tier] != kNone) {
                index = static_cast<uint32_t>(at[tier]);
                return true;
            }
        }
        return false;
    }
};

Nearest Search(const CScriptFile& blocks, const CAnchor& anchor, uint32_t from, uint32_t to, uint32_t centre,
               bool follows)
{
    const uint32_t n = static_cast<uint32_t>(blocks.size());
    Nearest nearest;
    uint32_t before = from > 0 ? BlockHash(blocks, from - 1) : kNoBlockHash;
    for (uint32_t j = from; j <= to; ++j) {
        const uint32_t own = j < n ? BlockHash(blocks, j) : kNoBlockHash;
        if (own == anchor.own)
            nearest.Offer(before == anchor.before ? 0 : 1, j, centre);
        else if (follows && j > from && before == anchor.before)
            nearest.Offer(2, j, centre);
        before = own;
    }
    return nearest;
}

}  // namespace

uint32_t BlockHash(const CScriptFile& blocks, size_t i)
{
    return HashBytes(static_cast<uint64_t>(blocks.Type(i)) + 1, blocks.Content(i));
}

uint32_t PairHash(uint32_t own, uint32_t before)
{
    uint64_t h = (uint64_t(own) << 32 | before) * 0x9e3779b97f4a7c15ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
}

void CAnchor::Save(CSerializer& serializer) const
{
    serializer.Write(label, 1);
    serializer.Write(offset, 2);
    serializer.Write(own, 3);
    serializer.Write(before, 4);
}

void CAnchor::Load(CSerializer& serializer)
{
    serializer.TryRead(label, 1);
    serializer.TryRead(offset, 2);
    set = serializer.TryRead(own, 3);
    serializer.TryRead(before, 4);
}

void CReadStamp::Save(CSerializer& serializer) const
{
    serializer.Write(fileHash, 1);
    serializer.Write(marks, 2);
}

void CReadStamp::Load(CSerializer& serializer)
{
    serializer.TryRead(fileHash, 1);
    serializer.TryRead(marks, 2);
}

CAnchor MakeAnchor(const CScriptFile& blocks, uint32_t index, const CScriptCache::Labels* labels)
{
    const uint32_t n = static_cast<uint32_t>(blocks.size());
    index = std::min(index, n);
    CAnchor anchor;
    anchor.set = true;
    anchor.offset = index;
    // Labels are mostly near: the blocks above are read back a little way. A long file may have
    // none for many thousands of blocks; there the table is the quicker way.
    constexpr uint32_t kReadBack = 4096;
    const uint32_t top = std::min(index + 1, n);
    const uint32_t stop = labels && top > kReadBack ? top - kReadBack : 0;
    bool found = false;
    for (uint32_t j = top; j-- > stop;) {
        if (blocks.Type(j) == CScriptBlock::kLabel) {
            anchor.label = std::string(blocks.Text(j));
            anchor.offset = index - j;
            found = true;
            break;
        }
    }
    if (!found && labels) {
        int32_t nearest = -1;
        for (const auto& [name, at] : *labels) {
            if (at >= 0 && static_cast<uint32_t>(at) <= index && static_cast<uint32_t>(at) < n && at > nearest) {
                nearest = at;
                anchor.label = name;
                anchor.offset = index - static_cast<uint32_t>(at);
            }
        }
    }
    anchor.own = index < n ? BlockHash(blocks, index) : kNoBlockHash;
    anchor.before = index > 0 ? BlockHash(blocks, index - 1) : kNoBlockHash;
    return anchor;
}

bool AnchorHolds(const CScriptFile& blocks, const CAnchor& anchor, uint64_t index)
{
    const uint64_t n = blocks.size();
    return index <= n && (index < n ? BlockHash(blocks, index) : kNoBlockHash) == anchor.own &&
           (index > 0 ? BlockHash(blocks, index - 1) : kNoBlockHash) == anchor.before;
}

Refound Refind(const CScriptFile& blocks, const CScriptCache::Labels& labels, const CAnchor& anchor, uint32_t saved)
{
    const uint32_t n = static_cast<uint32_t>(blocks.size());
    if (!anchor.set)
        return {std::min(saved, n), AnchorMatch::kUnanchored};
    auto matches = [&](uint64_t j) { return AnchorHolds(blocks, anchor, j); };
    if (matches(saved))
        return {saved, AnchorMatch::kExact};

    int64_t start = anchor.label.empty() ? 0 : -1;
    if (!anchor.label.empty()) {
        auto found = labels.find(anchor.label);
        if (found != labels.end() && found->second >= 0 && static_cast<uint32_t>(found->second) < n)
            start = found->second;
    }
    uint32_t centre = std::min(saved, n);
    uint32_t index = 0;
    Nearest section;
    if (start >= 0) {
        const uint64_t target = uint64_t(start) + anchor.offset;
        if (matches(target))
            return {static_cast<uint32_t>(target), AnchorMatch::kSameOffset};
        centre = static_cast<uint32_t>(std::min<uint64_t>(target, n));
        // The label's section ends where the next label begins.
        uint32_t end = static_cast<uint32_t>(start) + (anchor.label.empty() ? 0 : 1);
        while (end < n && blocks.Type(end) != CScriptBlock::kLabel)
            ++end;
        section = Search(blocks, anchor, static_cast<uint32_t>(start), end, centre, true);
        if (section.Best(index, 2))
            return {index, AnchorMatch::kUnderLabel};
    }
    if (Search(blocks, anchor, 0, n, centre, false).Best(index, 2))
        return {index, AnchorMatch::kInFile};
    // The saved block is gone: what now follows the block before it, under the same label only
    // (what follows a common block such as a click wait is anywhere).
    if (section.Best(index, 3))
        return {index, AnchorMatch::kUnderLabel};
    if (start >= 0)
        return {static_cast<uint32_t>(start), AnchorMatch::kLabelStart};
    return {centre, AnchorMatch::kLost};
}

const char* MatchName(AnchorMatch match)
{
    switch (match) {
    case AnchorMatch::kExact:
        return "exact";
    case AnchorMatch::kUnanchored:
        return "unanchored";
    case AnchorMatch::kSameOffset:
        return "moved, same label and offset";
    case AnchorMatch::kUnderLabel:
        return "moved, under the same label";
    case AnchorMatch::kInFile:
        return "moved, elsewhere in the file";
    case AnchorMatch::kLabelStart:
        return "moved, to the label's start";
    case AnchorMatch::kLost:
        return "lost";
    }
    return "lost";
}

std::vector<uint32_t> BlockHashes(const CScriptFile& blocks)
{
    std::vector<uint32_t> hashes(blocks.size());
    for (size_t i = 0; i < hashes.size(); ++i)
        hashes[i] = BlockHash(blocks, i);
    return hashes;
}

uint32_t FileHash(const std::vector<uint32_t>& hashes)
{
    const uint32_t h = HashBytes(hashes.size(), std::string_view(reinterpret_cast<const char*>(hashes.data()),
                                                                 hashes.size() * sizeof(uint32_t)));
    return h != 0 ? h : 1;  // 0 says "not known"
}

CReadStamp StampMarks(const std::set<uint32_t>& marks, const std::vector<uint32_t>& hashes, bool whole)
{
    CReadStamp stamp;
    stamp.fileHash = whole ? FileHash(hashes) : 0;
    stamp.marks.reserve(marks.size());
    for (uint32_t mark : marks) {
        if (mark >= hashes.size())
            break;
        stamp.marks.push_back(hashes[mark]);
    }
    return stamp;
}

std::set<uint32_t> CarryMarks(const std::set<uint32_t>& marks, const CReadStamp& stamp,
                              const std::vector<uint32_t>& hashes)
{
    const uint64_t n = hashes.size();
    auto pairAt = [&](uint64_t j) { return PairHash(hashes[j], j > 0 ? hashes[j - 1] : kNoBlockHash); };
    // Edits are mostly local: a mark not where the last offset puts it is looked for nearby
    // first, and only then through an index of the whole file, made the first time it is needed.
    constexpr uint64_t kWindow = 256;
    std::vector<std::pair<uint32_t, uint32_t>> index;  // (pair hash, position), sorted
    std::set<uint32_t> carried;
    int64_t delta = 0;
    uint64_t cursor = 0;  // marks keep their order: none goes before the last one taken
    uint32_t previousIndex = UINT32_MAX;
    uint32_t previousHash = 0;
    auto mark = stamp.marks.begin();
    for (auto old = marks.begin(); old != marks.end() && mark != stamp.marks.end(); ++old, ++mark) {
        const uint32_t h = *mark;
        // A block read after the one before it is known with its neighbour: elsewhere in the file
        // it is taken only with that neighbour, so that a common block (a click wait) is not.
        const bool paired = *old == 0 || previousIndex == *old - 1;
        const uint32_t pair = PairHash(h, *old == 0 ? kNoBlockHash : previousHash);
        previousIndex = *old;
        previousHash = h;
        const uint64_t p = static_cast<uint64_t>(std::max<int64_t>(int64_t(*old) + delta, 0));
        auto matches = [&](uint64_t j) {
            return j < n && j >= cursor && (paired ? pairAt(j) == pair : hashes[j] == h);
        };
        // The same block at the offset the marks before it found, else the nearest.
        uint64_t found = matches(p) ? p : UINT64_MAX;
        for (uint64_t d = 1; d <= kWindow && found == UINT64_MAX; ++d) {
            if (matches(p + d))
                found = p + d;
            else if (d <= p && matches(p - d))
                found = p - d;
        }
        if (found == UINT64_MAX && paired) {
            if (index.empty()) {
                index.reserve(n);
                for (uint64_t j = 0; j < n; ++j)
                    index.emplace_back(pairAt(j), static_cast<uint32_t>(j));
                std::sort(index.begin(), index.end());
            }
            auto first = std::lower_bound(index.begin(), index.end(), std::make_pair(pair, uint32_t(0)));
            auto last = std::upper_bound(first, index.end(), std::make_pair(pair, UINT32_MAX));
            // The nearest to p at or after the cursor.
            const uint64_t from = std::min(std::max(p, cursor), n);
            auto after = std::lower_bound(first, last, std::make_pair(pair, static_cast<uint32_t>(from)));
            if (after != last)
                found = after->second;
            if (after != first) {
                const uint64_t below = std::prev(after)->second;
                if (below >= cursor && (found == UINT64_MAX || p - below < found - p))
                    found = below;
            }
        }
        if (found == UINT64_MAX)
            continue;  // the block is gone
        carried.insert(carried.end(), static_cast<uint32_t>(found));  // ascending
        delta = int64_t(found) - int64_t(*old);
        cursor = found + 1;
    }
    return carried;
}

}  // namespace velmora
