// Decoding a 1920 x 1080 PNG and JPEG through the engine's registry, beside plain libpng and
// libjpeg decoding the same files into a buffer (target: engine within 1.1x of plain); and WebP
// (lossy and lossless, with alpha) and AVIF (with alpha) through the registry and the format
// modules, beside plain libwebp and libavif (target: within 1.05x).
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/JPEG/CJpg.h"
#include "GRAPHICS/PNG/CPng.h"
#include "FILE/CFile.h"

#include <avif/avif.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstdio>
#include <jpeglib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace velmora;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// A picture with gradients, shapes and grain, compressing roughly like a painted background.
std::vector<uint8_t> Picture(int channels)
{
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * channels);
    // The fixed seed gives the same grain on every call, so the pictures for the different formats
    // match, apart from the alpha channel.
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Takes bits 16 to 18, since the low bits of such a generator repeat quickly; the
            // result runs from -3 to 4 and is shared by the three colour channels of a pixel.
            const int grain = int((seed >> 16) & 7) - 3;
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            // Red rises with x, blue with y, and green waves between 25 and 232. Alpha is a
            // checkerboard of 64-pixel squares: the square at x = 0, y = 0 gets 180, the one at x
            // = 64, y = 0 gets 255. With three channels the alpha value is left out.
            const int v[4] = {int(x * 255 / kWidth + grain), int(128 + 100 * wave + grain),
                              int(y * 255 / kHeight + grain), ((x / 64 + y / 64) & 1) ? 255 : 180};
            // The clamp is needed because grain can push a gradient out of range: red at x = 0 may
            // be -3, which would wrap to 253, and at x = 1919 it may be 254 + 4 = 258.
            for (int c = 0; c < channels; ++c)
                pixels[(size_t(y) * kWidth + x) * channels + c] = uint8_t(std::min(255, std::max(0, v[c])));
        }
    }
    return pixels;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string MakePng(int channels)
{
    const std::vector<uint8_t> pixels = Picture(channels);
    // Plain libpng with its adaptive filters, as an asset tool would write it (the engine's
    // own encoder writes filter "none" only).
    std::string out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // With no buffer, this call just works out the size needed; the second one writes into the
    // string. A row stride of 0 means the rows are tightly packed.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    png_image_write_to_memory(&image, &out[0], &size, 0, pixels.data(), 0, nullptr);
    // The second call stores the number of bytes it wrote in size, so the string is cut to that
    // length.
    out.resize(size);
    return out;
}

std::string MakeJpeg(bool progressive)
{
    const std::vector<uint8_t> pixels = Picture(3);
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    // The error manager must be in place before the compressor is created. The standard one ends
    // the process on a fatal error, so no error path follows.
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates the output with malloc and grows it as needed; it
    // belongs to this function, which frees it below.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality and progression come
    // afterwards because this call would reset them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // next_scanline is advanced by jpeg_write_scanlines, so it picks the row and ends the
        // loop. The cast is there because the API takes non-const rows, though it just reads them.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * kWidth * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Buffer and size hold the complete file after this call, so the copy has to wait for it.
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// The fixture files, written once into a temporary folder.
struct Files {
    std::string folder;
    std::string png[2];  // RGB, RGBA
    std::string jpeg[2];  // baseline, progressive
    Files()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const char* names[] = {"rgb.png", "rgba.png", "baseline.jpg", "progressive.jpg"};
        const std::string bytes[] = {MakePng(3), MakePng(4), MakeJpeg(false), MakeJpeg(true)};
        // Indexes 0 and 1 go to png[0] and png[1], 2 and 3 to jpeg[0] and jpeg[1], so the order of
        // names and bytes must match the order of the two arrays.
        for (int i = 0; i < 4; ++i) {
            const std::string path = folder + "/" + names[i];
            WriteFile(path, bytes[i]);
            (i < 2 ? png[i] : jpeg[i - 2]) = path;
        }
    }
    ~Files()
    {
        for (const std::string& path : {png[0], png[1], jpeg[0], jpeg[1]})
            std::remove(path.c_str());
        // rmdir removes just an empty folder, so the files have to go first.
        rmdir(folder.c_str());
    }
};

const Files& TheFiles()
{
    // Built on the first call and kept until the process exits. The benchmarks call this before
    // their timed loops, so the encoding is not measured, and repeated runs reuse the files.
    static Files files;
    return files;
}

void EngineDecode(benchmark::State& state, const std::string& path)
{
    CFileFactory factory;
    CGraphicLoaders loaders(factory);
    loaders.addLoader(std::make_shared<CPng>());
    loaders.addLoader(std::make_shared<CJpg>());
    for (auto _ : state) {
        // A new surface per iteration puts its set-up and release inside the timing, as the plain
        // loops do with malloc and free.
        CSurface surface;
        // A non-zero result counts as failure.
        if (loaders.loadFile(surface, path))
            state.SkipWithError("engine decode failed");
        benchmark::DoNotOptimize(surface.getRow(kHeight - 1));
    }
}

void BM_EnginePng(benchmark::State& state) { EngineDecode(state, TheFiles().png[state.range(0)]); }
void BM_EngineJpeg(benchmark::State& state) { EngineDecode(state, TheFiles().jpeg[state.range(0)]); }

// Plain libpng: stdio source, natural pixel layout, rows into one malloc'd buffer.
void BM_PlainPng(benchmark::State& state)
{
    const std::string& path = TheFiles().png[state.range(0)];
    for (auto _ : state) {
        // Opening the file belongs to the measured work, because the engine's side also starts
        // from a path in each iteration.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, f);
        png_read_info(png, info);
        png_set_interlace_handling(png);
        // Must come before png_get_rowbytes, which reports the row layout as updated here: 1920 *
        // 3 = 5760 bytes for RGB, 7680 for RGBA.
        png_read_update_info(png, info);
        const size_t pitch = png_get_rowbytes(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        auto* pixels = static_cast<uint8_t*>(std::malloc(pitch * height));
        // png_read_image wants an array of row pointers; these point into the single block, pitch
        // bytes apart.
        std::vector<png_bytep> rows(height);
        for (png_uint_32 y = 0; y < height; ++y)
            rows[y] = pixels + y * pitch;
        png_read_image(png, rows.data());
        benchmark::DoNotOptimize(pixels[pitch * height - 1]);
        std::free(pixels);
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
    }
}

// Plain libjpeg: whole file read into memory, the same decoder settings as the engine, RGB
// rows into one malloc'd buffer.
void BM_PlainJpeg(benchmark::State& state)
{
    const std::string& path = TheFiles().jpeg[state.range(0)];
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        std::fseek(f, 0, SEEK_END);
        std::vector<unsigned char> data(size_t(std::ftell(f)));
        std::fseek(f, 0, SEEK_SET);
        if (std::fread(data.data(), 1, data.size(), f) != data.size())
            state.SkipWithError("read failed");
        std::fclose(f);
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr error{};
        cinfo.err = jpeg_std_error(&error);
        jpeg_create_decompress(&cinfo);
        // libjpeg reads straight from data without copying it, so the vector must outlive the
        // decompressor.
        jpeg_mem_src(&cinfo, data.data(), data.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header sets default decoding parameters, so these three overrides have to
        // stand after it and before jpeg_start_decompress. They affect the decoding cost, so the
        // comparison holds just while the engine uses the same ones.
        cinfo.out_color_space = JCS_RGB;
        cinfo.dct_method = JDCT_IFAST;
        cinfo.do_fancy_upsampling = FALSE;
        // Fixes the output size used below. For a progressive file this call also takes in the
        // whole input, so much of the work happens here and not in the row loop.
        jpeg_start_decompress(&cinfo);
        const size_t pitch = size_t(cinfo.output_width) * 3;
        auto* pixels = static_cast<uint8_t*>(std::malloc(pitch * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels + cinfo.output_scanline * pitch;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels[0]);
        std::free(pixels);
    }
}

std::string EncodeWebp(bool lossless)
{
    const std::vector<uint8_t> pixels = Picture(4);
    uint8_t* out = nullptr;
    // The encoder allocates the output and returns its length; the bytes are copied into a string
    // before WebPFree releases them.
    const size_t size = lossless ? WebPEncodeLosslessRGBA(pixels.data(), kWidth, kHeight, kWidth * 4, &out)
                                 : WebPEncodeRGBA(pixels.data(), kWidth, kHeight, kWidth * 4, 85, &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string EncodeAvif()
{
    std::vector<uint8_t> pixels = Picture(4);
    avifImage* image = avifImageCreate(kWidth, kHeight, 8, AVIF_PIXEL_FORMAT_YUV420);
    avifRGBImage rgb;
    // The defaults take size and depth from image and choose RGBA, the channel order Picture(4)
    // produces. The pixel pointer is set afterwards and stays owned by the vector, so it is not
    // freed through libavif.
    avifRGBImageSetDefaults(&rgb, image);
    rgb.pixels = pixels.data();
    rgb.rowBytes = kWidth * 4;
    avifImageRGBToYUV(image, &rgb);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    // Equal bounds leave the encoder a single quantizer level for colour.
    encoder->minQuantizer = encoder->maxQuantizer = 24;
    avifRWData output = AVIF_DATA_EMPTY;
    std::string bytes;
    // A failed encode leaves bytes empty, and ModuleFiles then writes an empty file.
    if (avifEncoderWrite(encoder, image, &output) == AVIF_RESULT_OK)
        bytes.assign(reinterpret_cast<char*>(output.data), output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

// The WebP and AVIF files, written once into a temporary folder.
struct ModuleFiles {
    std::string folder;
    std::string paths[3];  // lossy WebP, lossless WebP, AVIF
    ModuleFiles()
    {
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const char* names[] = {"lossy.webp", "lossless.webp", "picture.avif"};
        const std::string bytes[] = {EncodeWebp(false), EncodeWebp(true), EncodeAvif()};
        // The position in paths is the benchmark argument, so reordering these names means
        // changing the Arg values at the end too.
        for (int i = 0; i < 3; ++i) {
            paths[i] = folder + "/" + names[i];
            std::FILE* f = std::fopen(paths[i].c_str(), "wb");
            std::fwrite(bytes[i].data(), 1, bytes[i].size(), f);
            std::fclose(f);
        }
    }
    ~ModuleFiles()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
        rmdir(folder.c_str());
    }
};

const ModuleFiles& TheModuleFiles()
{
    // Kept apart from TheFiles, so a run filtered to PNG and JPEG does not encode WebP or AVIF.
    static ModuleFiles files;
    return files;
}

std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    std::vector<uint8_t> data(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    // A short read yields an empty vector, which WebPDecodeBGRA answers with null, so BM_PlainWebp
    // reports the failure.
    if (std::fread(data.data(), 1, data.size(), f) != data.size())
        data.clear();
    std::fclose(f);
    return data;
}

// Arguments: 0 lossy WebP, 1 lossless WebP, 2 AVIF.
void BM_EngineModuleDecode(benchmark::State& state)
{
    CFileFactory factory;
    CGraphicLoaders loaders(factory);
    RegisterImageDecoders(loaders);
    const std::string& path = TheModuleFiles().paths[state.range(0)];
    for (auto _ : state) {
        CSurface surface;
        if (loaders.loadFile(surface, path))
            state.SkipWithError("engine decode failed");
        benchmark::DoNotOptimize(surface.getRow(kHeight - 1));
    }
}

// Plain libwebp: the whole file read, decoded to BGRA into one malloc'd buffer.
void BM_PlainWebp(benchmark::State& state)
{
    const std::string& path = TheModuleFiles().paths[state.range(0)];
    for (auto _ : state) {
        const std::vector<uint8_t> data = ReadWhole(path);
        int width = 0, height = 0;
        // libwebp allocates the pixels itself, hence WebPFree and not std::free.
        uint8_t* pixels = WebPDecodeBGRA(data.data(), data.size(), &width, &height);
        if (!pixels)
            state.SkipWithError("plain decode failed");
        benchmark::DoNotOptimize(pixels);
        WebPFree(pixels);
    }
}

// Plain libavif: the whole file read, decoded, converted to BGRA into one malloc'd buffer.
void BM_PlainAvif(benchmark::State& state)
{
    const std::string& path = TheModuleFiles().paths[2];
    for (auto _ : state) {
        const std::vector<uint8_t> data = ReadWhole(path);
        avifDecoder* decoder = avifDecoderCreate();
        avifImage* image = avifImageCreateEmpty();
        // Parses and decodes in one call, leaving YUV planes in image; the conversion to BGRA is a
        // separate step below.
        if (avifDecoderReadMemory(decoder, image, data.data(), data.size()) != AVIF_RESULT_OK)
            state.SkipWithError("plain decode failed");
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // The default is RGBA, so the format is replaced here. Format and depth must be final
        // before the allocation, which sizes the buffer from them: 1920 * 1080 * 4 bytes.
        rgb.format = AVIF_RGB_FORMAT_BGRA;
        rgb.depth = 8;
        avifRGBImageAllocatePixels(&rgb);
        avifImageYUVToRGB(image, &rgb);
        benchmark::DoNotOptimize(rgb.pixels);
        avifRGBImageFreePixels(&rgb);
        avifImageDestroy(image);
        avifDecoderDestroy(decoder);
    }
}

}  // namespace

// Arguments: 0 = RGB PNG / baseline JPEG, 1 = RGBA PNG / progressive JPEG.
BENCHMARK(BM_PlainPng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Registered right after its plain counterpart with the same arguments, so the two results appear
// next to each other.
BENCHMARK(BM_EnginePng)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainWebp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineModuleDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAvif)->Unit(benchmark::kMillisecond);
// The AVIF case is registered apart from arguments 0 and 1 so that it follows BM_PlainAvif, the
// result it is compared with.
BENCHMARK(BM_EngineModuleDecode)->Arg(2)->Unit(benchmark::kMillisecond);
