// The cause of a start-up failure, told in the line before the start-up message.
#pragma once

#include <string>

namespace velmora {

class CFileFactory;

// Why the game folder `folder` (as given on the command line) cannot be played: it does not
// exist or is not a folder. Empty when it is a folder.
std::string DescribeGameFolderProblem(const std::string& folder);

// Why the boot script `bootFile` could not be loaded: where it was looked for (the game
// folder's loose files, the main archive) and what was wrong there (no archive, a damaged
// index). Empty when `files` can open it after all (the failure lies elsewhere).
std::string DescribeBootScriptProblem(const CFileFactory& files, const std::string& bootFile,
                                      const std::string& gameFolder);

}  // namespace velmora
