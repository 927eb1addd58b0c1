// velmora-check --saves: where the game saves of a release resume in the game's scenarios as they are now.
#include "check/SaveReport.h"

#include "FILE/CFile.h"
#include "SAVE/CSaveData.h"
#include "SAVE/SaveFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace velmora {

namespace {

// Finds where the game saves below a folder would resume now, and prints a verdict for the ones it
// can read. RunSaveReport collects and sorts the file names, picks out the game saves by their
// unwrapped kind, and has CSaveData locate their positions in the present scenarios. Moved sorts
// the match kinds: whatever is not exact, unanchored or lost counts as moved, so a new AnchorMatch
// value would land there too. One flag kept across the files decides between exit codes 0 and 1.
bool Moved(AnchorMatch match)
{
    return match != AnchorMatch::kExact && match != AnchorMatch::kUnanchored && match != AnchorMatch::kLost;
}

}  // namespace

int RunSaveReport(const std::string& folder, CSaveData& saves)
{
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            names.push_back(fs::relative(it->path(), folder, error).generic_string());
    }
    // A failing step of the walk ends the loop just as the last entry does, so only this test
    // tells a partial list from a full one.
    if (error) {
        std::fprintf(stderr, "velmora-check: cannot read the save folder %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 2;
    }
    std::sort(names.begin(), names.end());
    bool anyLost = false;
    for (const std::string& name : names) {
        CFile file;
        std::string bytes;
        if (file.Open(folder + "/" + name) || ReadAll(file, bytes))
            continue;
        char kind = 0;
        uint32_t version = 0;
        size_t offset = 0;
        if (UnwrapSaveFile(bytes, kind, version, offset) || kind != kSaveGame)
            continue;  // not a game save: "saveg.dat", "system.dat", a picture
        std::vector<SavedPosition> positions;
        std::string why;
        // True means failure here, as with Open, ReadAll and UnwrapSaveFile above. A refused save
        // counts as lost in the exit code.
        if (saves.LocatePositions(bytes, positions, why)) {
            std::printf("%s: lost (a load refuses it: %s)\n", name.c_str(), why.c_str());
            anyLost = true;
            continue;
        }
        bool lost = false, moved = false, unanchored = false;
        for (const SavedPosition& at : positions) {
            lost |= at.missing || at.found.match == AnchorMatch::kLost;
            moved |= !at.missing && Moved(at.found.match);
            unanchored |= !at.missing && at.found.match == AnchorMatch::kUnanchored;
        }
        anyLost |= lost;
        // The worst finding names the save: one moved and one unanchored position print "moved",
        // and a save without positions prints "exact".
        std::printf("%s: %s\n", name.c_str(), lost ? "lost" : moved ? "moved" : unanchored ? "unanchored" : "exact");
        // The caret comes last; the calls it returns through before it, bottom first.
        for (size_t i = 0; i < positions.size(); ++i) {
            const SavedPosition& at = positions[i];
            const char* role = i + 1 == positions.size() ? "position" : "return point";
            // Exact and unanchored positions match no branch and get no line.
            if (at.missing)
                std::printf("  %s %s:%u: the file is gone\n", role, at.file.c_str(), at.saved);
            else if (at.found.match == AnchorMatch::kLost)
                std::printf("  %s %s:%u: lost (neither the block nor its label is there)\n", role, at.file.c_str(),
                            at.saved);
            else if (Moved(at.found.match))
                std::printf("  %s %s:%u → %u (%s)\n", role, at.file.c_str(), at.saved, at.found.index,
                            MatchName(at.found.match));
        }
    }
    return anyLost ? 1 : 0;
}

}  // namespace velmora
