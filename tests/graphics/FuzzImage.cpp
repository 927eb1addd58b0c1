// Fuzzer over the decoder registry: any bytes, named without extension, through PNG, JPEG, WebP
// and AVIF (the last two in their modules).
// A decoded image must have every row addressable and survive a PNG round trip unchanged;
// the input split in two also feeds the JPEG colour-plus-alpha path.
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/JPEG/CJpg.h"
#include "GRAPHICS/PNG/CPng.h"
#include "MemoryFile.h"

#include <cstdlib>
#include <cstring>

using namespace velmora;

namespace {

// Feeds arbitrary bytes to the image decoders and aborts the process when a decoded image breaks a
// rule, which the fuzzer then records as a crash. The entry point stores each input as an
// in-memory file, loads it through a registry kept between runs, and hands an image that decodes
// to the round-trip check. Loading, decoding and saving return true on failure, so refused input
// simply ends that path, while a failure inside the round trip aborts.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRoundTrip(ISurface& surface)
{
    const int32_t width = surface.getWidth();
    const int32_t height = surface.getHeight();
    Check(width > 0 && height > 0);
    // Widened before multiplying, because the product of two int32_t sides can overflow before it
    // reaches the limit.
    Check(int64_t(width) * height <= kMaxImagePixels);
    // Volatile keeps the compiler from dropping the reads, so the last byte of each row really is
    // touched.
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = surface.getRow(y);
        Check(row != nullptr);
        sink = sink + row[surface.getPitch() - 1];
    }
    if (int64_t(width) * height > 65536)
        return;  // keep runs fast

    CPng png;
    std::string encoded;
    Check(!png.saveSimple(surface, encoded, 1));
    test::CMemoryFileFactory files;
    files.Add("r", encoded);
    auto file = files.Create();
    Check(!file->Open("r"));
    CSurface back;
    Check(!png.load(&back, *file));
    Check(back.getFormat() == surface.getFormat() && back.getWidth() == width && back.getHeight() == height);
    // Bytes 3, 7, 11 and so on are padding in this format and may differ after the round trip.
    const bool fourthByteMeaningless = surface.getFormat() == ISurface::PIXEL_XRGB32;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = surface.getRow(y);
        const uint8_t* b = back.getRow(y);
        for (int32_t i = 0; i < surface.getPitch(); ++i)
            Check(a[i] == b[i] || (fourthByteMeaningless && i % 4 == 3));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static test::CMemoryFileFactory* files = [] {
        static test::CMemoryFileFactory f;
        return &f;
    }();
    static CGraphicLoaders* loaders = [] {
        static CGraphicLoaders l(*files);
        RegisterImageDecoders(l);
        return &l;
    }();
    files->Opened().clear();
    files->Add("img", std::string(reinterpret_cast<const char*>(data), size));
    CSurface surface;
    if (!loaders->loadFile(surface, "img"))
        CheckRoundTrip(surface);

    if (size > 4) {
        const size_t half = size / 2;
        CJpg jpg;
        CSurface withAlpha;
        if (!jpg.decode(&withAlpha, data, half, data + half, size - half))
            CheckRoundTrip(withAlpha);
    }
    return 0;
}
