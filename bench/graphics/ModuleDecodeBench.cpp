// Decoding a 1920 x 1080 WebP (lossy and lossless, with alpha) and AVIF (with alpha) through the
// engine's registry and its modules, beside plain libwebp and libavif decoding the same files
// into a buffer (target: engine within 1.05x of plain).
#include "FILE/CFile.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CSurface.h"

#include <avif/avif.h>
#include <benchmark/benchmark.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

using namespace velmora;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// RGBA with gradients, waves, grain and a soft alpha, like a painted sprite sheet.
std::vector<uint8_t> Picture()
{
    // Four bytes a pixel in R, G, B, A order with no row padding: pixel (x, y) starts at (y * 1920
    // + x) * 4. Widening to size_t first keeps the product out of int arithmetic.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // A linear congruential step; unsigned arithmetic wraps modulo 2^32. With the fixed
            // seed each call yields the same pixels, so the WebP and AVIF fixtures hold the same
            // picture.
            seed = seed * 1103515245u + 12345u;
            // Three bits give 0 to 7, shifted to -3 to 4. The grain goes into the colours but not
            // the alpha, which stays smooth.
            const int grain = int((seed >> 16) & 7) - 3;
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            const int v[4] = {int(x * 255 / kWidth + grain), int(128 + 100 * wave + grain),
                              int(y * 255 / kHeight + grain), int(128 + 127 * std::sin(x * 0.004 + y * 0.003))};
            // The clamp matters at the ends of the gradients: at x = 0 a grain of -3 gives -3,
            // stored as 0; at x = 1919 the base 254 plus 4 gives 258, stored as 255. Without it
            // the cast to uint8_t would wrap.
            for (int c = 0; c < 4; ++c)
                pixels[(size_t(y) * kWidth + x) * 4 + c] = uint8_t(std::min(255, std::max(0, v[c])));
        }
    }
    return pixels;
}

// Returns the encoded file as a string. The quality of 85 applies to the lossy branch only;
// libwebp allocates the output, so it is copied before WebPFree releases it.
std::string EncodeWebp(bool lossless)
{
    const std::vector<uint8_t> pixels = Picture();
    uint8_t* out = nullptr;
    const size_t size = lossless ? WebPEncodeLosslessRGBA(pixels.data(), kWidth, kHeight, kWidth * 4, &out)
                                 : WebPEncodeRGBA(pixels.data(), kWidth, kHeight, kWidth * 4, 85, &out);
    std::string bytes(reinterpret_cast<char*>(out), size);
    WebPFree(out);
    return bytes;
}

std::string EncodeAvif()
{
    std::vector<uint8_t> pixels = Picture();
    avifImage* image = avifImageCreate(kWidth, kHeight, 8, AVIF_PIXEL_FORMAT_YUV420);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    // rgb only borrows this buffer, so pixels has to outlive the conversion to YUV below.
    rgb.pixels = pixels.data();
    rgb.rowBytes = kWidth * 4;
    avifImageRGBToYUV(image, &rgb);
    avifEncoder* encoder = avifEncoderCreate();
    encoder->speed = AVIF_SPEED_FASTEST;
    // Equal bounds pin the colour quantizer to one value.
    encoder->minQuantizer = encoder->maxQuantizer = 24;
    avifRWData output = AVIF_DATA_EMPTY;
    std::string bytes;
    // If the encoder fails, bytes stays empty and the cleanup below still runs.
    if (avifEncoderWrite(encoder, image, &output) == AVIF_RESULT_OK)
        bytes.assign(reinterpret_cast<char*>(output.data), output.size);
    avifRWDataFree(&output);
    avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    return bytes;
}

// The fixture files, written once into a temporary folder.
struct Files {
    std::string folder;
    std::string paths[3];  // lossy WebP, lossless WebP, AVIF
    Files()
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        folder = mkdtemp(pattern);
        const char* names[] = {"lossy.webp", "lossless.webp", "picture.avif"};
        // The order here must match names and the benchmark arguments, which index paths directly.
        const std::string bytes[] = {EncodeWebp(false), EncodeWebp(true), EncodeAvif()};
        for (int i = 0; i < 3; ++i) {
            paths[i] = folder + "/" + names[i];
            std::FILE* f = std::fopen(paths[i].c_str(), "wb");
            std::fwrite(bytes[i].data(), 1, bytes[i].size(), f);
            std::fclose(f);
        }
    }
    ~Files()
    {
        for (const std::string& path : paths)
            std::remove(path.c_str());
        // rmdir removes only an empty folder, so the files are deleted first.
        rmdir(folder.c_str());
    }
};

const Files& TheFiles()
{
    // Built on the first call and shared by later ones, so the slow encoding happens once; the
    // destructor removes the folder at normal exit.
    static Files files;
    return files;
}

// Takes the size from the end position, then rewinds to read. A short read returns an empty
// vector, which the decoders then reject.
std::vector<uint8_t> ReadWhole(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    std::vector<uint8_t> data(size_t(std::ftell(f)));
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(data.data(), 1, data.size(), f) != data.size())
        data.clear();
    std::fclose(f);
    return data;
}

// Arguments: 0 lossy WebP, 1 lossless WebP, 2 AVIF.
void BM_EngineDecode(benchmark::State& state)
{
    CFileFactory factory;
    CGraphicLoaders loaders(factory);
    RegisterImageDecoders(loaders);
    // Fetched before the loop, so creating the fixtures is not timed.
    const std::string& path = TheFiles().paths[state.range(0)];
    for (auto _ : state) {
        // A new surface each iteration keeps its allocation and release in the timing, as the
        // plain runs do with their buffers.
        CSurface surface;
        // loadFile returns true on failure.
        if (loaders.loadFile(surface, path))
            state.SkipWithError("engine decode failed");
        benchmark::DoNotOptimize(surface.getRow(kHeight - 1));
    }
}

// Plain libwebp: the whole file read, decoded to BGRA into one malloc'd buffer.
void BM_PlainWebp(benchmark::State& state)
{
    const std::string& path = TheFiles().paths[state.range(0)];
    for (auto _ : state) {
        // Read inside the loop because the engine also starts from a path, so both sides pay for
        // file access.
        const std::vector<uint8_t> data = ReadWhole(path);
        int width = 0, height = 0;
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
    const std::string& path = TheFiles().paths[2];
    for (auto _ : state) {
        const std::vector<uint8_t> data = ReadWhole(path);
        avifDecoder* decoder = avifDecoderCreate();
        avifImage* image = avifImageCreateEmpty();
        if (avifDecoderReadMemory(decoder, image, data.data(), data.size()) != AVIF_RESULT_OK)
            state.SkipWithError("plain decode failed");
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // Same channel order and depth as the plain WebP run's output.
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

// The argument picks the file in paths; BM_PlainAvif takes none because it always uses index 2.
BENCHMARK(BM_PlainWebp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainAvif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineDecode)->Arg(2)->Unit(benchmark::kMillisecond);
