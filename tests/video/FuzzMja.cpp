// Fuzzer over the .mja reader: any bytes opened as an animation, then played with and without
// its loop across a clock that jumps forward, back to a frame shown, and far ahead. Whatever
// the reader shows must be a whole picture.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/IGraphicLoader.h"
#include "VIDEO/CMja.h"
#include "graphics/MemoryFile.h"

#include <cstdlib>

using namespace velmora;

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckPicture(const CMja& mja)
{
    ISurface& surface = *mja.GetSurface();
    Check(surface.getWidth() > 0 && surface.getHeight() > 0);
    Check(int64_t(surface.getWidth()) * surface.getHeight() <= kMaxImagePixels);
    // Masked frames carry alpha; a grey image without one stays grey.
    Check(mja.HasMasks() ? surface.getFormat() == ISurface::PIXEL_ARGB32
                         : surface.getFormat() != ISurface::PIXEL_ARGB32);
    volatile uint8_t sink = 0;
    for (int32_t y = 0; y < surface.getHeight(); ++y)
        sink = sink + surface.getRow(y)[surface.getPitch() - 1];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool loop : {true, false}) {
        auto table = std::make_shared<test::MemoryFiles>();
        table->files["a.mja"] = std::string(reinterpret_cast<const char*>(data), size);
        auto file = std::make_unique<test::CMemoryFile>(table);
        if (file->Open("a.mja"))
            return 0;
        CMja mja;
        if (mja.Open(std::make_shared<CSurface>(), std::make_shared<CSurface>(), std::move(file), loop))
            return 0;
        CheckPicture(mja);
        const uint32_t times[] = {0, 1, 17, 17, 500, 40, 100000, 100001, 4000000000u, 3};
        for (uint32_t now : times) {
            const CMja::Step step = mja.Update(now);
            if (step == CMja::Step::kNewFrame)
                CheckPicture(mja);
        }
    }
    return 0;
}
