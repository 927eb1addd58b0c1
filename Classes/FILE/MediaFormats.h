// What a media file holds, told from its first bytes: the formats the engine decodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class CFile;

enum class MediaFormat { kUnknown, kPng, kJpeg, kWebp, kAvif, kWave, kOggVorbis, kOggOpus };

// Enough of a file's start to tell its format (an Ogg page header may hold 255 lacing bytes
// before the first packet).
constexpr size_t kMediaHeadBytes = 512;

// The format `head` (the first `size` bytes of a file) begins like, by signature only: a file
// told kPng may still be damaged, one told kUnknown is none of the engine's formats.
MediaFormat SniffMediaFormat(const uint8_t* head, size_t size);
// The same for an open file, read from its first byte; the position is left at 0.
MediaFormat SniffMediaFile(CFile& file);

bool IsImageFormat(MediaFormat format);
bool IsSoundFormat(MediaFormat format);
// "PNG", "Ogg Opus", ...; empty for kUnknown.
const char* MediaFormatName(MediaFormat format);

// Told, once, why a format's files cannot be decoded, when the module that decodes them cannot
// be loaded: "velmora-webp.so cannot be loaded: REASON; WebP pictures are not shown".
using FormatNotice = std::function<void(const std::string& reason)>;

}  // namespace velmora
