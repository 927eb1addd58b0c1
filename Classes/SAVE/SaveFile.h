// The envelope every save file shares: "BOW", a kind byte, a version, then one document.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

enum SaveFileKind : char {
    kSaveGame = 'S',
    kSaveGlobal = 'G',
    kSaveSystem = 'X',
};

// Written into every file; files of versions 1000 to 1099 are read.
constexpr uint32_t kSaveDataVersion = 1000;

// The whole file for `document`.
std::string WrapSaveFile(char kind, const std::string& document);

// Checks the envelope of `bytes`: at least 8 bytes, "BOW", a readable version. On success
// gives the kind, the version and where the document starts; returns true on failure.
bool UnwrapSaveFile(const std::string& bytes, char& kind, uint32_t& version, size_t& documentOffset);

// What the temporary of a save file adds to its name.
constexpr const char* kTemporarySuffix = "..tmp";

// Writes `bytes` to `path` through a temporary file in the same folder (kTemporarySuffix),
// flushed to disk, then renamed over it, so a failed write never leaves a half-written save
// behind and the old file stays whole. Creates missing folders. Returns true on failure.
bool WriteFileReplacing(const std::string& path, const std::string& bytes);

}  // namespace velmora
