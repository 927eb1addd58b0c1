// Image decoders that live in modules (WebP, AVIF): the file is read whole, told by its first
// bytes, and handed to the module, which only a file of its format loads.
#include "GRAPHICS/CModuleImageLoader.h"

#include "FILE/CFile.h"

namespace velmora {

const ModuleImageFormat& WebpImageFormat()
{
    static CModule module(VELMORA_WEBP_MODULE, "VelmoraCreateWebpDecoder");
    static const ModuleImageFormat format{MediaFormat::kWebp, {"webp", "WEBP"}, module};
    return format;
}

const ModuleImageFormat& AvifImageFormat()
{
    static CModule module(VELMORA_AVIF_MODULE, "VelmoraCreateAvifDecoder");
    static const ModuleImageFormat format{MediaFormat::kAvif, {"avif", "AVIF"}, module};
    return format;
}

CModuleImageLoader::CModuleImageLoader(const ModuleImageFormat& format, std::shared_ptr<const FormatNotice> notice)
    : m_format(format), m_notice(std::move(notice))
{
}

void CModuleImageLoader::getExtensions(std::vector<std::string>& out) const
{
    out.insert(out.end(), m_format.extensions.begin(), m_format.extensions.end());
}

IImageDecoder* CModuleImageLoader::Decoder()
{
    std::string failure;
    if (!m_decoder)
        m_decoder = m_format.module.Create<IImageDecoder>(failure);
    if (!failure.empty() && m_notice && *m_notice)
        (*m_notice)(failure + "; " + MediaFormatName(m_format.format) + " pictures are not shown");
    return m_decoder.get();
}

bool CModuleImageLoader::load(ISurface* surface, CFile& file)
{
    m_lastError.clear();
    if (SniffMediaFile(file) != m_format.format) {
        m_lastError = std::string("not ") + MediaFormatName(m_format.format);
        return true;
    }
    // Both libraries decode from memory, so the file is read whole (PNG and JPEG stream it).
    std::string bytes;
    if (ReadAll(file, bytes)) {
        m_lastError = "cannot read the file";
        return true;
    }
    IImageDecoder* decoder = Decoder();
    if (!decoder) {
        m_lastError = std::string(m_format.module.GetFileName()) + " cannot be loaded";
        return true;
    }
    IImageDecoder::Header header;
    if (decoder->Open(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), header)) {
        m_lastError = decoder->GetLastError();
        return true;
    }
    // Flat pictures compress far beyond any fixed ratio in these formats, so only the sides and
    // the pixel count bound what a small file can make the engine allocate.
    if (!ImageSizeIsPlausible(header.width, header.height, 4 * header.width * header.height, -1, 1)) {
        decoder->Decode(nullptr, 0);  // forgets the picture
        m_lastError = "implausible image size";
        return true;
    }
    if (!surface) {
        decoder->Decode(nullptr, 0);
        return false;
    }
    const int format = header.alpha ? ISurface::PIXEL_ARGB32 : ISurface::PIXEL_XRGB32;
    const int32_t width = static_cast<int32_t>(header.width), height = static_cast<int32_t>(header.height);
    if (surface->create(width, height, format, 0)) {
        decoder->Decode(nullptr, 0);
        m_lastError = "cannot create the surface";
        return true;
    }
    surface->lock();
    uint8_t* first = surface->getRow(0);
    const int64_t pitch = surface->getPitch();
    // Rows are decoded in place, which needs them evenly spaced, as every surface class has them.
    const bool contiguous = first && surface->getRow(height - 1) == first + (height - 1) * pitch;
    const bool failed = !contiguous || decoder->Decode(first, pitch);
    if (!contiguous)
        decoder->Decode(nullptr, 0);
    surface->unlock();
    if (failed)
        m_lastError = contiguous ? decoder->GetLastError() : "the surface's rows are not evenly spaced";
    return failed;
}

}  // namespace velmora
