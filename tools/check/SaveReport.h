// velmora-check --saves: where the game saves of a release resume in the game's scenarios as they are now.
#pragma once

#include <string>

namespace velmora {

class CSaveData;

// With the engine wired and the game folder current: every game save under `folder` (its other
// files are passed over), one line each on stdout — exact, moved, unanchored (a save from before
// saves kept anchors, resuming at its saved block) or lost — followed by a line for each position
// that is not where the save says. Returns the exit code: 0 none lost, 1 some lost or refused,
// 2 the folder cannot be read.
int RunSaveReport(const std::string& folder, CSaveData& saves);

}  // namespace velmora
