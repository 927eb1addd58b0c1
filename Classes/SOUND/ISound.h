// Sound decoders: one file turned into a stream of interleaved little-endian PCM bytes.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

// Read results below the request mean the data ended; -1 means nothing is open or the decoder
// failed; kNotReady means nothing could be read yet (a source fed while it plays, such as a
// movie's sound) and the reader should ask again later. An intro file ("op_a") continues seamlessly into its loop part ("op_b") when it runs
// out, so a reader sees one stream; Rewind then goes back to the start of the loop part.
class ISound {
public:
    static constexpr int32_t kNotReady = -2;

    virtual ~ISound() = default;
    // Reads the header and prepares decoding from the start. Returns true on failure.
    virtual bool Open(std::shared_ptr<CFile> file) = 0;
    virtual int32_t Read(void* buffer, uint32_t bytes) = 0;
    virtual void Rewind() = 0;
    virtual uint32_t GetSampleRate() const = 0;
    virtual uint32_t GetBitsPerSample() const = 0;  // 8 or 16
    virtual uint32_t GetChannels() const = 0;       // 1 or 2
    // Bytes of PCM data of the whole sound (of the part open now).
    virtual uint32_t GetDataSize() const = 0;

    uint32_t GetBlockAlign() const { return GetChannels() * (GetBitsPerSample() / 8); }
    uint32_t GetBytesPerSecond() const { return GetSampleRate() * GetBlockAlign(); }
};

// The loop part of an intro file: for "bgm\op_a.ogg" the file "bgm\op_b.ogg", opened as a
// fresh file of the same class. Null when `current` is no intro or its loop part is missing.
std::shared_ptr<CFile> OpenLoopPart(const CFile& current);

}  // namespace velmora
