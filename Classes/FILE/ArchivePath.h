// Process-wide settings of the file layer, fixed at boot: the main pack archive and the
// encoding of file names.
#pragma once

#include "BASE/Encoding.h"

#include <string>

namespace velmora {

// The main archive's path, read by the pack file layer on every open.
void SetPackArchivePath(const std::string& path);
const std::string& GetPackArchivePath();

// The encoding kind whose multi-byte characters file-name handling keeps whole (their trail
// bytes are never separators): the game's text encoding, Shift_JIS until boot reads it.
void SetFileNameEncoding(EncodingKind kind);
EncodingKind GetFileNameEncoding();

}  // namespace velmora
