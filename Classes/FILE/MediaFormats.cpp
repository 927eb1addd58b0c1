// What a media file holds, told from its first bytes: the formats the engine decodes.
#include "FILE/MediaFormats.h"

#include "FILE/CFile.h"

#include <cstring>

namespace velmora {

namespace {

bool At(const uint8_t* head, size_t size, size_t offset, const char* text)
{
    const size_t length = std::strlen(text);
    return offset + length <= size && std::memcmp(head + offset, text, length) == 0;
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// An Ogg stream's first page carries the codec's identification packet: its segment table
// (byte 26 gives its length) comes first, then the packet.
MediaFormat SniffOgg(const uint8_t* head, size_t size)
{
    if (size < 27)
        return MediaFormat::kUnknown;
    const size_t packet = 27 + size_t(head[26]);
    if (At(head, size, packet, "\x01vorbis"))
        return MediaFormat::kOggVorbis;
    if (At(head, size, packet, "OpusHead"))
        return MediaFormat::kOggOpus;
    return MediaFormat::kUnknown;
}

// An ISO media file begins with its "ftyp" box: a major brand, a minor version, then
// compatible brands up to the box's end. AVIF pictures and sequences name "avif" or "avis".
bool IsAvif(const uint8_t* head, size_t size)
{
    if (!At(head, size, 4, "ftyp") || size < 16)
        return false;
    size_t end = BigEndian32(head);
    if (end < 16)
        return false;
    if (end > size)
        end = size;
    for (size_t brand = 8; brand + 4 <= end; brand += 4) {
        if (brand == 12)
            continue;  // the minor version
        if (At(head, end, brand, "avif") || At(head, end, brand, "avis"))
            return true;
    }
    return false;
}

}  // namespace

MediaFormat SniffMediaFormat(const uint8_t* head, size_t size)
{
    if (At(head, size, 0, "\x89PNG"))
        return MediaFormat::kPng;
    if (size >= 2 && head[0] == 0xFF && head[1] == 0xD8)
        return MediaFormat::kJpeg;
    if (At(head, size, 0, "RIFF") && At(head, size, 8, "WEBP"))
        return MediaFormat::kWebp;
    if (At(head, size, 0, "RIFF") && At(head, size, 8, "WAVE"))
        return MediaFormat::kWave;
    if (At(head, size, 0, "OggS"))
        return SniffOgg(head, size);
    if (IsAvif(head, size))
        return MediaFormat::kAvif;
    return MediaFormat::kUnknown;
}

MediaFormat SniffMediaFile(CFile& file)
{
    uint8_t head[kMediaHeadBytes];
    if (file.Seek(0, 0) != 0)
        return MediaFormat::kUnknown;
    const uint32_t got = file.Read(head, sizeof head);
    file.Seek(0, 0);
    return SniffMediaFormat(head, got);
}

bool IsImageFormat(MediaFormat format)
{
    return format == MediaFormat::kPng || format == MediaFormat::kJpeg || format == MediaFormat::kWebp ||
           format == MediaFormat::kAvif;
}

bool IsSoundFormat(MediaFormat format)
{
    return format == MediaFormat::kWave || format == MediaFormat::kOggVorbis || format == MediaFormat::kOggOpus;
}

const char* MediaFormatName(MediaFormat format)
{
    switch (format) {
    case MediaFormat::kPng: return "PNG";
    case MediaFormat::kJpeg: return "JPEG";
    case MediaFormat::kWebp: return "WebP";
    case MediaFormat::kAvif: return "AVIF";
    case MediaFormat::kWave: return "WAVE";
    case MediaFormat::kOggVorbis: return "Ogg Vorbis";
    case MediaFormat::kOggOpus: return "Ogg Opus";
    case MediaFormat::kUnknown: break;
    }
    return "";
}

}  // namespace velmora
