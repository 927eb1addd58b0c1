// Test image writers over libpng and libjpeg, and header patches for damaged-file tests.
#include "ImageFixtures.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>

namespace velmora::test {

namespace {

// Builds PNG and JPEG files as strings from raw samples, decodes a JPEG independently for
// comparison, and edits size fields in finished files. The noise functions fill an image
// description from a repeatable hash and pass it to the general writers, which follow the call
// order that libpng and libjpeg require. libpng hands its output piece by piece to a callback that
// appends to the result string, while libjpeg fills a buffer that is copied once it is complete.
// The patch functions overwrite bytes in place, so the file keeps its length and offsets.
void AppendBytes(png_structp png, png_bytep data, size_t count)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), count);
}
// A string needs no flushing, but a null callback would make libpng install its default one, which
// treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// Counts samples per pixel as stored, so a palette image has one, the index, whatever its colours
// are.
int Channels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

}  // namespace

size_t PngRowBytes(const PngImage& image)
{
    // Rounds bits up to whole bytes, since depths below 8 can end in a partly used byte: 5 grey
    // pixels of 1 bit take (5 + 7) / 8 = 1 byte, and 3 RGB pixels of 16 bits take 18.
    return (size_t(image.width) * Channels(image.colorType) * image.bitDepth + 7) / 8;
}

std::string WritePng(const PngImage& image)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No setjmp: a fixture libpng refuses is a broken test, and libpng then aborts.
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_compression_level(png, image.level);
    png_set_IHDR(png, info, image.width, image.height, image.bitDepth, image.colorType,
                 image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    std::vector<png_color> palette;
    // Adding 2 to the index, not subtracting from the size, keeps an empty palette from wrapping
    // around; an incomplete last triple is ignored.
    for (size_t i = 0; i + 2 < image.palette.size(); i += 3)
        palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!image.paletteAlpha.empty())
        png_set_tRNS(png, info, image.paletteAlpha.data(), int(image.paletteAlpha.size()), nullptr);
    std::vector<png_text> text;
    // Must be a reference: the text entries keep pointers into these strings, which would dangle
    // if each turn worked on a copy.
    for (const auto& entry : image.text) {
        png_text t{};
        t.compression = PNG_TEXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(entry.first.c_str());
        t.text = const_cast<char*>(entry.second.c_str());
        text.push_back(t);
    }
    if (!text.empty())
        png_set_text(png, info, text.data(), int(text.size()));
    // Writes the chunks that precede the image data, so palette, transparency and text have to be
    // set by now.
    png_write_info(png, info);
    // The rows point straight into the sample vector, which must hold height times PngRowBytes
    // bytes. png_write_image takes them all at once and makes the seven Adam7 passes itself when
    // interlacing is on.
    std::vector<png_bytep> rows(image.height);
    for (int y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.rows.data() + y * PngRowBytes(image));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string WriteJpeg(const JpegImage& image)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    // Starting from null makes libjpeg allocate the buffer and replace it as it grows. Pointer and
    // size are final only after jpeg_finish_compress, and releasing the memory is left to the
    // caller.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = image.width;
    cinfo.image_height = image.height;
    cinfo.input_components = image.components;
    cinfo.in_color_space = image.components == 1 ? JCS_GRAYSCALE : image.components == 3 ? JCS_RGB : JCS_CMYK;
    // Derives the file's settings from the input colour space, which must therefore be set first.
    // It also resets quality and scan layout, so those choices come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, image.quality, TRUE);
    if (image.progressive)
        jpeg_simple_progression(&cinfo);
    cinfo.arith_code = image.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&cinfo, TRUE);
    const size_t stride = size_t(image.width) * image.components;
    // jpeg_write_scanlines advances next_scanline, which is what moves the row pointer and ends
    // the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> DecodeJpegPlain(const std::string& jpeg, int& width, int& height, int& components)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // These choices belong between the header, which resets them to defaults, and the start of
    // decompression, which uses them. Other DCT or upsampling settings would change pixel values
    // and break the byte-exact comparisons.
    cinfo.dct_method = JDCT_IFAST;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size and component count are settled once decompression has started.
    width = int(cinfo.output_width);
    height = int(cinfo.output_height);
    components = cinfo.output_components;
    std::vector<uint8_t> pixels(size_t(width) * height * components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * width * components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

void PatchPngWord(std::string& png, size_t chunkStart, size_t offset, uint32_t value)
{
    // The offset counts from the start of the string, not of the chunk. The highest byte goes
    // first, so 256 is stored as 0, 0, 1, 0.
    for (int i = 0; i < 4; ++i)
        png[offset + i] = char(value >> (24 - 8 * i));
    // Each char passes through uint8_t, since a signed char above 127 would spread its sign into
    // the upper bits. The length is read after the patch, so the chunk it describes must still lie
    // inside the string.
    const uint32_t length = (uint32_t(uint8_t(png[chunkStart])) << 24) |
                            (uint32_t(uint8_t(png[chunkStart + 1])) << 16) |
                            (uint32_t(uint8_t(png[chunkStart + 2])) << 8) | uint8_t(png[chunkStart + 3]);
    const auto* typeAndData = reinterpret_cast<const Bytef*>(png.data() + chunkStart + 4);
    // The CRC covers the four type bytes and the data but not the length field. For IHDR at 8 with
    // length 13 that is bytes 12 to 28, and the CRC sits at 8 + 8 + 13 = 29.
    const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), typeAndData, length + 4));
    const size_t crcAt = chunkStart + 8 + length;
    for (int i = 0; i < 4; ++i)
        png[crcAt + i] = char(crc >> (24 - 8 * i));
}

void PatchJpegSize(std::string& jpeg, uint16_t width, uint16_t height)
{
    // Starts behind the two-byte start marker and steps byte by byte. After an SOF marker come a
    // two-byte length and one precision byte, which puts the height at i + 5 and the width at i +
    // 7. Markers outside 0xC0 to 0xC2, such as those of arithmetic-coded files, do not match, and
    // without a match the file stays as it was.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
        const uint8_t marker = uint8_t(jpeg[i + 1]);
        if (uint8_t(jpeg[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            jpeg[i + 5] = char(height >> 8);
            jpeg[i + 6] = char(height);
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width);
            return;
        }
    }
}

uint8_t Noise(uint32_t x, uint32_t y, uint32_t c)
{
    // Unsigned arithmetic wraps by definition, so the pattern is the same on each platform. The
    // shifts fold high bits down into the one byte that is returned.
    uint32_t h = x * 374761393u + y * 668265263u + c * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return uint8_t(h ^ (h >> 16));
}

std::string NoisePng(int width, int height, int colorType, uint32_t seed)
{
    PngImage image;
    image.width = width;
    image.height = height;
    image.colorType = colorType;
    // Needs width and colour type set first, because PngRowBytes reads both.
    image.rows.resize(PngRowBytes(image) * height);
    for (size_t i = 0; i < image.rows.size(); ++i)
        image.rows[i] = Noise(uint32_t(i), seed, 1);
    return WritePng(image);
}

std::string NoiseJpeg(int width, int height, bool progressive)
{
    JpegImage image;
    image.width = width;
    image.height = height;
    image.progressive = progressive;
    image.pixels.resize(size_t(width) * height * 3);
    // The running index is the only input that varies, so two calls with the same arguments give
    // the same file.
    for (size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = Noise(uint32_t(i), 7, 2);
    return WriteJpeg(image);
}

}  // namespace velmora::test
