// The engine's author switches that replace play: -check and -tags.
#pragma once

#include "BASE/Encoding.h"

#include <string>

namespace velmora {

class CTagTable;

// With the engine wired (its tag table complete) and the game folder current: -tags FILE
// writes the tag reference, -check reports the game's problems on stderr. Returns the exit
// code: 0 clean, 1 problems found, 2 the reference cannot be written.
int RunAuthorTool(bool check, const std::string& tagsFile, const CTagTable& tags, EncodingKind encoding,
                  const std::string& bootFile);

}  // namespace velmora
