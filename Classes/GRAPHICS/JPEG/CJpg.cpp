// libjpeg binding: JPEG colour and alpha streams decoded from memory into surfaces.
//
// libjpeg reports errors through error_exit, which here longjmps back. Every function that
// calls setjmp holds only plain data in its frame, so the jump never skips a destructor; the
// decompressor's owner and all C++ objects live in the callers' frames.
#include "GRAPHICS/JPEG/CJpg.h"

#include "FILE/CFile.h"

#include <cstdio>
// jpeglib.h needs size_t and FILE declared first, and jerror.h needs jpeglib.h's configuration.
#include <jpeglib.h>
#include <jerror.h>

#include <csetjmp>
#include <cstring>

namespace velmora {

namespace {

// Decoded pixels per compressed byte beyond which a Huffman-coded header is not believed:
// every 8 x 8 block of a scan costs at least one bit, and a flat picture from a real encoder
// stays below 200 pixels a byte. Arithmetic coding has no such floor (a flat 1920 x 1080
// picture fits in 208 bytes), so arithmetic-coded files meet the absolute limits only.
constexpr int64_t kJpegMaxRatio = 1024;

struct JpegError {
    jpeg_error_mgr manager;  // first, so libjpeg's pointer is ours
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnErrorExit(j_common_ptr cinfo)
{
    auto* error = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, error->message);
    std::longjmp(error->jump, 1);
}

// Warnings that mean pixels were invented: truncated or corrupt data.
bool LosesData(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void OnEmitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;  // trace messages
    cinfo->err->num_warnings++;
    if (LosesData(cinfo->err->msg_code))
        OnErrorExit(cinfo);
}

void OnOutputMessage(j_common_ptr) {}

struct JpegDecoder {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    ~JpegDecoder() { jpeg_destroy_decompress(&cinfo); }
};

bool ReadHeader(JpegDecoder& d, const uint8_t* data, size_t length)
{
    d.cinfo.err = jpeg_std_error(&d.error.manager);
    d.error.manager.error_exit = OnErrorExit;
    d.error.manager.emit_message = OnEmitMessage;
    d.error.manager.output_message = OnOutputMessage;
    if (setjmp(d.error.jump))
        return true;
    jpeg_create_decompress(&d.cinfo);
    jpeg_mem_src(&d.cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&d.cinfo, TRUE);
    return false;
}

bool Start(JpegDecoder& d, J_COLOR_SPACE space)
{
    if (setjmp(d.error.jump))
        return true;
    d.cinfo.out_color_space = space;
    d.cinfo.dct_method = JDCT_IFAST;
    d.cinfo.do_fancy_upsampling = FALSE;
    d.cinfo.quantize_colors = FALSE;
    d.cinfo.dither_mode = JDITHER_NONE;
    d.cinfo.two_pass_quantize = FALSE;
    d.cinfo.desired_number_of_colors = 216;
    jpeg_start_decompress(&d.cinfo);
    return false;
}

// Rows go to the surface's rows, or to `buffer` with `pitch` bytes per row.
bool ReadRows(JpegDecoder& d, ISurface* surface, uint8_t* buffer, size_t pitch)
{
    if (setjmp(d.error.jump))
        return true;
    JSAMPROW rows[16];
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        const JDIMENSION first = d.cinfo.output_scanline;
        JDIMENSION count = d.cinfo.output_height - first;
        if (count > 16)
            count = 16;
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = surface ? surface->getRow(int32_t(first + i)) : buffer + (first + i) * pitch;
        if (jpeg_read_scanlines(&d.cinfo, rows, count) == 0)
            ERREXIT(&d.cinfo, JERR_INPUT_EMPTY);
    }
    jpeg_finish_decompress(&d.cinfo);
    return false;
}

bool SizeIsPlausible(const jpeg_decompress_struct& cinfo, size_t length)
{
    const int64_t pixels = int64_t(cinfo.image_width) * cinfo.image_height;
    return ImageSizeIsPlausible(cinfo.image_width, cinfo.image_height, pixels,
                                cinfo.arith_code ? -1 : int64_t(length), kJpegMaxRatio);
}

}  // namespace

void CJpg::getExtensions(std::vector<std::string>& out) const
{
    out.push_back("jpg");
    out.push_back("jpeg");
    out.push_back("JPG");
    out.push_back("JPEG");
}

bool CJpg::load(ISurface* surface, CFile& file)
{
    std::string data;
    if (ReadAll(file, data)) {
        m_lastError = "cannot read the file";
        return true;
    }
    return decode(surface, reinterpret_cast<const uint8_t*>(data.data()), data.size(), nullptr, 0);
}

bool CJpg::decode(ISurface* surface, const uint8_t* data, size_t length, const uint8_t* alpha,
                  size_t alphaLength)
{
    m_lastError.clear();
    auto fail = [this](const char* reason) {
        m_lastError = reason;
        return true;
    };
    if (!surface || !data || length <= 1 || data[0] != 0xFF || data[1] != 0xD8)
        return fail("not a JPEG stream");

    JDIMENSION alphaWidth = 0;
    JDIMENSION alphaHeight = 0;
    if (alpha) {
        if (alphaLength <= 1 || alpha[0] != 0xFF || alpha[1] != 0xD8)
            return fail("the alpha stream is not a JPEG stream");
        JpegDecoder d;
        if (ReadHeader(d, alpha, alphaLength))
            return fail(d.error.message);
        if (d.cinfo.num_components != 1)
            return fail("the alpha stream has colour");
        if (!SizeIsPlausible(d.cinfo, alphaLength))
            return fail("implausible image size");
        if (Start(d, JCS_GRAYSCALE))
            return fail(d.error.message);
        alphaWidth = d.cinfo.output_width;
        alphaHeight = d.cinfo.output_height;
        const size_t needed = size_t(alphaWidth) * alphaHeight;
        if (m_alpha.size() < needed)
            m_alpha.resize(needed);
        if (ReadRows(d, nullptr, m_alpha.data(), alphaWidth))
            return fail(d.error.message);
    }

    JpegDecoder d;
    if (ReadHeader(d, data, length))
        return fail(d.error.message);
    int format;
    J_COLOR_SPACE space;
    if (d.cinfo.num_components == 3) {
        format = alpha ? ISurface::PIXEL_ARGB32 : ISurface::PIXEL_XRGB32;
        space = JCS_EXT_BGRX;
    } else if (d.cinfo.num_components == 1 && !alpha) {
        format = ISurface::PIXEL_GRAY8;
        space = JCS_GRAYSCALE;
    } else {
        return fail("unsupported number of colour components");
    }
    if (!SizeIsPlausible(d.cinfo, length))
        return fail("implausible image size");
    if (alpha && (d.cinfo.image_width != alphaWidth || d.cinfo.image_height != alphaHeight))
        return fail("the alpha stream's size differs from the image's");
    if (Start(d, space))
        return fail(d.error.message);
    const int32_t width = int32_t(d.cinfo.output_width);
    const int32_t height = int32_t(d.cinfo.output_height);
    if (surface->create(width, height, format, 0))
        return fail("cannot create the surface");

    surface->lock();
    bool failed = surface->getRow(0) == nullptr || ReadRows(d, surface, nullptr, 0);
    if (!failed && alpha) {
        const uint8_t* a = m_alpha.data();
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* row = surface->getRow(y);
            for (int32_t x = 0; x < width; ++x)
                row[size_t(x) * 4 + 3] = *a++;
        }
    }
    surface->unlock();
    if (failed)
        return fail(d.error.message[0] ? d.error.message : "surface has no pixels");
    return false;
}

}  // namespace velmora
