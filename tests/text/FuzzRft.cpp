// Fuzzer over pre-rendered font files: any bytes as F_20.rft, read entry by entry and drawn
// through the glyph renderer with every effect. Entries must stay inside the file and every
// glyph image inside its surface.
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CRenderedFontFile.h"
#include "TextFixtures.h"
#include "graphics/MemoryFile.h"

#include <cstdlib>
#include <string>

using namespace velmora;

namespace {

// Aborting makes a broken rule visible to the fuzzer as a crash, and unlike assert it also works
// in builds that define NDEBUG.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The lowest and highest code, the narrow space and the Shift_JIS wide space, two letters, and one
// kana as coded in Shift_JIS and in Unicode.
const uint16_t kCodes[] = {0, 32, 'A', 'g', 0x8140, 0x82A0, 0x3042, 0xFFFF};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for later ones. It must come before the loaders, whose
    // initialiser uses it.
    static test::CMemoryFileFactory* files = [] {
        static test::CMemoryFileFactory f;
        return &f;
    }();
    static std::shared_ptr<CGraphicLoaders> loaders = [] {
        auto l = std::make_shared<CGraphicLoaders>(*files);
        l->addLoader(std::make_shared<CPng>());
        return l;
    }();
    files->Opened().clear();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    files->Add("F_20.rft", bytes);

    for (uint16_t code : kCodes) {
        CRenderedFontFile rft(*files);
        // True means the entry could not be opened. Refusing damaged data is a valid outcome, so
        // the input simply moves on to the next code.
        if (rft.openEntry("F_20.rft", code))
            continue;
        const int32_t entrySize = rft.GetSize();
        Check(entrySize > 0 && entrySize <= int32_t(size));
        std::string entry;
        // ReadAll returns true on failure. Once an entry has opened, its announced size must be
        // readable to the last byte.
        Check(!ReadAll(rft, entry));
        Check(entry.size() == size_t(entrySize));
    }

    // The lowest bit of the last byte chooses the encoding, which lets the fuzzer reach both. The
    // size is tested first because empty input has no last byte.
    const bool utf8 = size > 0 && (data[size - 1] & 1);
    for (int effects = 0; effects < 2; ++effects) {
        CFontRenderer renderer(std::make_shared<CSurfaceFactory>(), loaders, *files,
                               std::make_shared<test::CFakeRasterizer>());
        renderer.setEncoding(utf8 ? kEncodingUtf8 : kEncodingShiftJis);
        renderer.setFont(true, "F", 20, false, false, effects == 1, effects == 1);
        // Set after setFont, which would clear them.
        renderer.setShadow(effects == 1);
        renderer.setOutline(effects == 1);
        for (uint16_t code : kCodes) {
            const auto glyph = renderer.getGlyph(code, 0xFFFFFF, 0x000000, 0x808080);
            if (glyph.isEmpty())
                continue;
            const CRect& rect = glyph.getRect();
            Check(rect.getLeft() >= 0 && rect.getTop() >= 0 && rect.getWidth() > 0 && rect.getHeight() > 0);
            // Right and bottom are the last column and row inside the rectangle, so they must be
            // strictly less than the surface's size: a cell ending at column 511 just fits a page
            // 512 wide.
            Check(rect.getRight() < glyph.getSurface()->getWidth() && rect.getBottom() < glyph.getSurface()->getHeight());
        }
    }
    // The next input uses the same face, size and codes, and would otherwise be answered from
    // glyphs drawn out of this one.
    CFontRenderer::releaseSharedTables();
    return 0;
}
