// Sound decoders: one file turned into a stream of interleaved little-endian PCM bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

    struct Layout {
        uint32_t rate, channels, bits;
    };
    Layout GetLayout() const { return {GetSampleRate(), GetChannels(), GetBitsPerSample()}; }

    // An intro runs on only into a loop part of its own rate, channels and bit depth: the
    // reader's output was set up for the intro, and a loop part of another layout would play
    // as noise at the wrong speed. A refused loop part leaves the intro to end (and loop) on
    // its own; this tells which one it was, once, for the log, and is empty otherwise.
    std::string TakeLoopRefusal() { return std::move(m_loopRefusal); }

protected:
    // For the decoders at the end of an intro, once the loop part `loopName` is open in its
    // place: true when its layout differs from the intro's, which is then noted, and from then
    // on LoopPartRefused holds and no loop part is tried again for this sound.
    bool RefuseLoopPart(const Layout& intro, const std::string& introName, const std::string& loopName);
    bool LoopPartRefused() const { return m_loopRefused; }
    // For the decoders at the end of the data of `current`, the file open now: when it is an
    // intro whose loop part opens (Open) with the same layout, true, and reading goes on there.
    // Otherwise false; a decoder that tried a loop part is open on `current` again, and
    // `skipToEnd` puts it back at the end of its data.
    bool ContinueIntoLoopPart(std::shared_ptr<CFile> current, const std::function<void()>& skipToEnd);

private:
    std::string m_loopRefusal;
    bool m_loopRefused = false;
};

// The loop part of an intro file: for "bgm\op_a.ogg" the file "bgm\op_b.ogg", opened as a
// fresh file of the same class. Null when `current` is no intro or its loop part is missing.
std::shared_ptr<CFile> OpenLoopPart(const CFile& current);

}  // namespace velmora
