// A movie file decoded through FFmpeg: its pictures, scaled into a letter-boxed BGRA picture.
#pragma once

#include <cstdint>
#include <memory>

namespace velmora {

class CFile;

class CFFmpegMovie {
public:
    CFFmpegMovie();
    ~CFFmpegMovie();
    CFFmpegMovie(const CFFmpegMovie&) = delete;
    CFFmpegMovie& operator=(const CFFmpegMovie&) = delete;

    // Reads the movie from an open file (archives included). Returns true on failure.
    bool Open(std::unique_ptr<CFile> file);
    int32_t GetWidth() const;
    int32_t GetHeight() const;

    enum class Step { kSame, kNewPicture, kEnded };
    // Decodes up to the newest picture whose time (milliseconds from the start) has come and
    // writes it, at the movie's aspect and centred, into `pixels` (width x height BGRA rows of
    // `pitch` bytes, black around it). kSame when the shown picture is still the newest.
    Step Advance(uint32_t elapsed, uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora
