// English glosses of the engine's Japanese log messages, for the terminal mirror.
#pragma once

#include <string>

namespace velmora {

// The English gloss of the first known Japanese message `utf8Line` holds, or null. Lines keep
// the engine's exact words everywhere; a gloss is only ever added after them.
const char* EnglishGloss(const std::string& utf8Line);

// Whether the environment asks for Japanese messages (LC_ALL, LC_MESSAGES, LANG, the first
// one set, begins with "ja"; LANGUAGE's first entry wins when the locale is not C).
bool EnvironmentIsJapanese();

}  // namespace velmora
