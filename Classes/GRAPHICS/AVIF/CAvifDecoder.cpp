// The AVIF module: still pictures (and a sequence's first frame) by libavif, with the AV1
// decoder Debian builds it with.
#include "GRAPHICS/IImageDecoder.h"

#include <avif/avif.h>

#include <type_traits>

namespace velmora {

namespace {

// Turns one AVIF image held in memory into BGRA pixels in two steps. Open creates a libavif
// decoder, parses the container and reports size and alpha; Decode then takes the first frame and
// converts it into the caller's buffer. Both return true on failure. The decoder in m_decoder
// lives from a successful Open until the next Decode, whatever its outcome, so each Decode needs
// its own Open.
class CAvifDecoder final : public IImageDecoder {
public:
    ~CAvifDecoder() override { Forget(); }

    bool Open(const uint8_t* data, size_t size, Header& header) override
    {
        Forget();
        m_decoder = avifDecoderCreate();
        if (!m_decoder)
            return Fail("out of memory");
        m_decoder->ignoreExif = AVIF_TRUE;
        m_decoder->ignoreXMP = AVIF_TRUE;
        // libavif reads these bytes in place, so the caller must keep them alive until Decode has
        // returned.
        avifResult result = avifDecoderSetIOMemory(m_decoder, data, size);
        if (result == AVIF_RESULT_OK)
            result = avifDecoderParse(m_decoder);
        if (result != AVIF_RESULT_OK)
            return Fail(result);
        header.width = m_decoder->image->width;
        header.height = m_decoder->image->height;
        header.alpha = m_decoder->alphaPresent != 0;
        return false;
    }

    bool Decode(uint8_t* pixels, int64_t pitch) override
    {
        // A null buffer gives the picture up: the decoder is released and m_error keeps its
        // earlier text.
        if (!pixels || !m_decoder) {
            Forget();
            return true;
        }
        avifResult result = avifDecoderNextImage(m_decoder);
        if (result != AVIF_RESULT_OK)
            return Fail(result);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, m_decoder->image);
        rgb.format = AVIF_RGB_FORMAT_BGRA;  // A 255 where the picture has no alpha
        rgb.depth = 8;
        rgb.pixels = pixels;
        // The row size is unsigned, so pitch must be positive and at least width * 4.
        rgb.rowBytes = static_cast<uint32_t>(pitch);
        result = avifImageYUVToRGB(m_decoder->image, &rgb);
        if (result != AVIF_RESULT_OK)
            return Fail(result);
        Forget();
        return false;
    }

    std::string GetLastError() const override { return m_error; }

private:
    bool Fail(avifResult result)
    {
        std::string text = avifResultToString(result);
        // The detail text lives inside the decoder, so it is copied before the other Fail destroys
        // it.
        if (m_decoder && m_decoder->diag.error[0])
            text += std::string(": ") + m_decoder->diag.error;
        return Fail(text.c_str());
    }

    bool Fail(const char* text)
    {
        m_error = text;
        Forget();
        return true;
    }

    void Forget()
    {
        if (m_decoder)
            avifDecoderDestroy(m_decoder);
        // Nulling the pointer lets Fail, Decode and the destructor each call this without a double
        // free.
        m_decoder = nullptr;
    }

    avifDecoder* m_decoder = nullptr;
    std::string m_error;
};

}  // namespace

}  // namespace velmora

extern "C" __attribute__((visibility("default"))) void VelmoraCreateAvifDecoder(std::unique_ptr<velmora::IImageDecoder>* out)
{
    *out = std::make_unique<velmora::CAvifDecoder>();
}
static_assert(std::is_same_v<decltype(VelmoraCreateAvifDecoder), velmora::ImageDecoderFactory>);
