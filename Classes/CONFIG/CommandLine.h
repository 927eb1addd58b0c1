// The engine's command-line syntax: switches with optional values, and positional words.
#pragma once

#include "CONFIG/CDynamicVariables.h"

#include <string>
#include <vector>

namespace velmora {

// Parses command-line text. A switch ("-name" or "/name") takes the following word as its
// value unless another switch follows; positional words are stored under "0", "1", ...
// A value may be quoted with " or '. A repeated key keeps the last value.
StringMap ParseCommandLine(const std::string& text);

// The same syntax over words the shell has already split. A word beginning with "/" counts
// as a switch only when it holds no further "/" and names nothing in the file system, so
// absolute paths stay positional words.
StringMap ParseArguments(const std::vector<std::string>& words);

}  // namespace velmora
