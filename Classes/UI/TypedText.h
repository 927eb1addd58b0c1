// Text the player types (UTF-8 from the window system) turned into the game's encoding.
#pragma once

#include "BASE/Encoding.h"

#include <string>

namespace velmora {

// `utf8` in the game's encoding: CP932 for Shift_JIS games, EUC-JP-MS for EUC-JP, UTF-8 as it
// is. Control characters (0-31 and 127) and characters the target encoding lacks are dropped,
// and so are bytes that are not UTF-8; what remains is whole characters only.
std::string TypedTextToGame(const std::string& utf8, EncodingKind kind);

}  // namespace velmora
