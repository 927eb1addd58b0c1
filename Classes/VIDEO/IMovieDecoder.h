// A movie as the player reads it: pictures and sound decoded on a thread of the decoder's own.
// The decoder lives in a module loaded the first time a movie plays.
#pragma once

#include "GRAPHICS/PlanarPicture.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CFile;

// Open runs on the caller's thread; then one decode thread reads the file, decodes, converts
// each picture to BGRA at the output size (the movie's aspect, centred, black around it) and
// resamples the sound. A decoder told to keep planes (SetPlanar) converts no colours: it hands
// over the decoded 8-bit Y, U and V planes at the movie's own size, and only formats of another
// layout are first turned into 4:2:0 planes. It stays at most kQueuedPictures pictures and about two seconds of sound
// ahead of the reader. The destructor stops and joins it. Everything else is called from one
// thread, the engine's.
class IMovieDecoder {
public:
    static constexpr int kQueuedPictures = 3;

    virtual ~IMovieDecoder() = default;

    // Before Open: pictures are taken with AdvancePlanes instead of Advance.
    virtual void SetPlanar(bool planar) = 0;
    // Reads the movie's header from an open file (archives included) and starts decoding into
    // pictures of width x height. With `withSound`, the first sound stream is decoded too.
    // Returns true on failure (no picture stream that can be decoded). The file is only read
    // through its virtual functions, from the decode thread.
    virtual bool Open(std::unique_ptr<CFile> file, int32_t width, int32_t height, bool withSound) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    virtual bool HasSound() const = 0;
    virtual uint32_t GetSampleRate() const = 0;  // of the sound handed out; 0 without sound
    virtual uint32_t GetChannels() const = 0;    // 1 or 2
    virtual uint32_t GetDurationMs() const = 0;  // 0 when unknown

    enum class Step { kSame, kNewPicture, kEnded };
    // Takes the newest picture whose time (milliseconds from the start) has come and copies it
    // into `pixels` (rows of `pitch` bytes). kSame when the shown picture is still the newest.
    // With `wait`, blocks until the thread has decoded far enough to know which picture that is,
    // so a run at a fixed clock shows the same pictures every time; without, a picture that is
    // not decoded yet is simply not shown in this frame.
    virtual Step Advance(uint32_t elapsed, uint8_t* pixels, int32_t pitch, bool wait) = 0;
    // The same for a planar decoder: on kNewPicture `picture` describes the new picture, whose
    // planes stay valid until the next call or the decoder's end (its output size and box are
    // those Advance would letter-box to).
    virtual Step AdvancePlanes(uint32_t elapsed, PlanarPicture& picture, bool wait) = 0;
    // Up to `bytes` of sound. Fewer only at the end; -2 when that much is not decoded yet
    // (with `wait`, blocks instead).
    virtual int32_t ReadSound(void* buffer, uint32_t bytes, bool wait) = 0;
};

// The decoder module's entry: a new decoder into `out`.
using MovieDecoderFactory = void(std::unique_ptr<IMovieDecoder>* out);
constexpr const char* kMovieDecoderFactory = "VelmoraCreateMovieDecoder";

// A new decoder, loading the module the first time. Null when the module cannot be loaded;
// `failure` then says why, the first time only (see CModule::TakeFailure).
std::unique_ptr<IMovieDecoder> CreateMovieDecoder(std::string& failure);

}  // namespace velmora
