// The WebP module: lossy, lossless and alpha pictures by libwebp, an animation's first frame
// by libwebpdemux.
#include "GRAPHICS/IImageDecoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <type_traits>

namespace velmora {

namespace {

// Returns string literals, so the pointer stays valid. Codes without a case of their own, such as
// VP8_STATUS_SUSPENDED, get the general text.
const char* StatusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "damaged WebP data";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported WebP feature";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "truncated WebP file";
    default: return "WebP decoding failed";
    }
}

// Open reads only the header and remembers the input; Decode then writes the pixels once. Both
// return true on failure. The input bytes are borrowed, not copied, so they must stay alive and
// unchanged from Open until Decode returns.
class CWebpDecoder final : public IImageDecoder {
public:
    bool Open(const uint8_t* data, size_t size, Header& header) override
    {
        // Cleared before parsing, so that after a failed Open a Decode fails too instead of
        // reading the previous picture's bytes.
        m_data = nullptr;
        WebPBitstreamFeatures features;
        const VP8StatusCode status = WebPGetFeatures(data, size, &features);
        if (status != VP8_STATUS_OK) {
            m_error = StatusText(status);
            return true;
        }
        m_data = data;
        m_size = size;
        m_animated = features.has_animation != 0;
        header.width = features.width;
        header.height = features.height;
        // An animation always reports alpha, because its first frame may cover only part of the
        // canvas and leave the rest transparent.
        header.alpha = features.has_alpha != 0 || m_animated;
        m_width = features.width;
        m_height = features.height;
        return false;
    }

    bool Decode(uint8_t* pixels, int64_t pitch) override
    {
        const uint8_t* data = m_data;
        // Uses up the input whatever the outcome: a second Decode fails until Open succeeds again.
        m_data = nullptr;
        if (!pixels || !data)
            return true;
        return m_animated ? DecodeFirstFrame(data, pixels, pitch) : DecodePicture(data, pixels, pitch);
    }

    std::string GetLastError() const override { return m_error; }

private:
    // libwebp writes straight into the caller's rows; the size passed, pitch times height, bounds
    // what it may write.
    bool DecodePicture(const uint8_t* data, uint8_t* pixels, int64_t pitch)
    {
        // A picture without alpha gets A 255 from the decoder.
        if (!WebPDecodeBGRAInto(data, m_size, pixels, size_t(pitch) * size_t(m_height), int(pitch))) {
            m_error = "damaged WebP data";
            return true;
        }
        return false;
    }

    // The first frame composed on the canvas as a player shows it.
    bool DecodeFirstFrame(const uint8_t* data, uint8_t* pixels, int64_t pitch)
    {
        WebPAnimDecoderOptions options;
        if (!WebPAnimDecoderOptionsInit(&options)) {
            m_error = "libwebp version mismatch";
            return true;
        }
        options.color_mode = MODE_BGRA;
        options.use_threads = 0;
        const WebPData input = {data, m_size};
        WebPAnimDecoder* animation = WebPAnimDecoderNew(&input, &options);
        WebPAnimInfo info;
        uint8_t* frame = nullptr;
        int timestamp = 0;
        // The order matters: info is filled only once the decoder exists, and the canvas must
        // match the size Open reported before a frame is fetched, since the copy below relies on
        // m_width and m_height.
        const bool failed = !animation || !WebPAnimDecoderGetInfo(animation, &info) ||
                            int(info.canvas_width) != m_width || int(info.canvas_height) != m_height ||
                            !WebPAnimDecoderGetNext(animation, &frame, &timestamp);
        if (!failed) {
            // The canvas rows are packed while the caller's may be padded: with width 100 and
            // pitch 512, row 2 is read at byte 800 and written at 1024.
            for (int y = 0; y < m_height; ++y)
                std::memcpy(pixels + y * pitch, frame + size_t(y) * m_width * 4, size_t(m_width) * 4);
        }
        // The frame buffer belongs to the decoder, so this must come after the copy. Deleting null
        // is allowed, which covers a failed creation.
        WebPAnimDecoderDelete(animation);
        if (failed)
            m_error = "damaged WebP animation";
        return failed;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    bool m_animated = false;
    int m_width = 0, m_height = 0;
    std::string m_error;
};

}  // namespace

}  // namespace velmora

extern "C" __attribute__((visibility("default"))) void VelmoraCreateWebpDecoder(std::unique_ptr<velmora::IImageDecoder>* out)
{
    *out = std::make_unique<velmora::CWebpDecoder>();
}
// A C linkage name carries no parameter types, so a signature that differs from the factory type
// is caught here at compile time.
static_assert(std::is_same_v<decltype(VelmoraCreateWebpDecoder), velmora::ImageDecoderFactory>);
