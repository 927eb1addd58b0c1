// The engine's author switches that replace play: -check, -tags and -extract.
#pragma once

#include "BASE/Encoding.h"

#include <string>

namespace velmora {

class CTagTable;

struct AuthorRequest {
    bool check = false;    // report the game's problems, its translations' gaps among them
    bool verbose = false;  // list each text a translation lacks
    std::string tagsFile;     // write the tag reference there
    std::string extractFile;  // write the game's texts there as a .po file
};

// With the engine wired (its tag table complete) and the game folder current: -tags FILE
// writes the tag reference, -extract FILE the texts, -check reports the game's problems on
// stderr. Returns the exit code: 0 clean, 1 problems found, 2 a file cannot be written.
int RunAuthorTool(const AuthorRequest& request, const CTagTable& tags, EncodingKind encoding,
                  const std::string& bootFile);

}  // namespace velmora
