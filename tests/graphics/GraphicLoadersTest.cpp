// The decoder registry: extension search order, content over extension, real files on disk.
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/JPEG/CJpg.h"
#include "GRAPHICS/PNG/CPng.h"
#include "FILE/CFile.h"
#include "ImageFixtures.h"
#include "MemoryFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Holds a registry over an in-memory file factory. `files` is declared before `loaders` because
// members are initialised in declaration order and the registry's constructor is given the
// factory.
class GraphicLoaders : public testing::Test {
protected:
    GraphicLoaders() : loaders(files) { RegisterImageDecoders(loaders); }
    // Format of the decoded image, or -1 when loading failed. PNG fixtures are RGBA (format
    // 2) and JPEG fixtures colour (format 1), so the format tells which file was used.
    int LoadFormat(const std::string& name)
    {
        CSurface surface;
        // loadFile returns true on failure, so a true result becomes -1 and a false one yields the
        // decoded format.
        return loaders.loadFile(surface, name) ? -1 : surface.getFormat();
    }

    test::CMemoryFileFactory files;
    CGraphicLoaders loaders;
    const std::string png = test::NoisePng(8, 8, 6);
    const std::string jpg = test::NoiseJpeg(8, 8);
    const std::string webp = test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/sprite-lossless.webp");
    const std::string opaqueWebp = test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/opaque.webp");
    const std::string avif = test::ReadFileBytes(std::string(VELMORA_TEST_DATA) + "/graphics/data/sprite.avif");
};

// Nothing is stored under any of these names, so the search runs to its end and the list of opened
// names shows the whole order: the exact name first, then the ten extensions.
TEST_F(GraphicLoaders, NamesWithoutExtensionTryEachDecodersExtensionsInOrder)
{
    EXPECT_EQ(LoadFormat("bg01"), -1);
    // The formats added later come after PNG and JPEG, so an older game finds what it found.
    EXPECT_EQ(files.Opened(), (std::vector<std::string>{"bg01", "bg01.png", "bg01.PNG", "bg01.jpg", "bg01.jpeg",
                                                          "bg01.JPG", "bg01.JPEG", "bg01.webp", "bg01.WEBP",
                                                          "bg01.avif", "bg01.AVIF"}));
    std::vector<std::string> extensions;
    loaders.getExtensions(extensions);
    EXPECT_EQ(extensions, (std::vector<std::string>{"png", "PNG", "jpg", "jpeg", "JPG", "JPEG", "webp", "WEBP",
                                                    "avif", "AVIF"}));
}

// Where two intact files compete, the fixtures are chosen so that their formats differ, and the
// format then names the winner. That is why "webp before avif" uses the opaque WebP (1) against
// the AVIF (2): the other WebP also decodes to 2 and would prove nothing.
TEST_F(GraphicLoaders, ExtensionSearchPicksTheFirstFileThatDecodes)
{
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> present;
        int format;
    } cases[] = {
        {"png before jpg", {{"bg01.png", png}, {"bg01.jpg", jpg}}, 2},
        {"PNG before jpg", {{"bg01.PNG", png}, {"bg01.jpg", jpg}}, 2},
        {"upper-case JPG", {{"bg01.JPG", jpg}}, 1},
        {"mixed-case Jpg is no listed extension", {{"bg01.Jpg", jpg}}, -1},
        {"a damaged png gives way to the jpg", {{"bg01.png", png.substr(0, 60)}, {"bg01.jpg", jpg}}, 1},
        {"the exact name wins", {{"bg01", jpg}, {"bg01.png", png}}, 1},
        {"an exact name that decodes as nothing gives way", {{"bg01", "not an image"}, {"bg01.png", png}}, 2},
        {"jpg before webp", {{"bg01.webp", webp}, {"bg01.jpg", jpg}}, 1},
        {"webp before avif", {{"bg01.avif", avif}, {"bg01.webp", opaqueWebp}}, 1},
        {"upper-case WEBP", {{"bg01.WEBP", webp}}, 2},
        {"avif alone", {{"bg01.avif", avif}}, 2},
        {"upper-case AVIF", {{"bg01.AVIF", avif}}, 2},
        {"a damaged webp gives way to the avif", {{"bg01.webp", webp.substr(0, 40)}, {"bg01.avif", avif}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate factory and registry per row, because the rows reuse names such as "bg01.png"
        // and a file left over from an earlier row could win the search.
        test::CMemoryFileFactory fresh;
        CGraphicLoaders registry(fresh);
        RegisterImageDecoders(registry);
        for (const auto& file : c.present)
            fresh.Add(file.first, file.second);
        CSurface surface;
        const bool failed = registry.loadFile(surface, "bg01");
        EXPECT_EQ(failed ? -1 : surface.getFormat(), c.format);
    }
}

TEST_F(GraphicLoaders, ContentDecidesWhenTheExtensionMisleads)
{
    const struct {
        const char* name;
        std::string bytes;
        int format;
    } cases[] = {
        {"x.png", jpg, 1},        // claimed by CPng, which fails; CJpg then decodes it
        {"x.png", opaqueWebp, 1}, // and WebP or AVIF named like PNG by their decoders
        {"x.jpg", avif, 2},
        {"x.webp", avif, 2},
        {"x.Png", png, 2},        // no decoder claims "Png"
        {"x.bmp", png, 2},
        {"x.gif", "GIF89a\x01\x00\x01\x00;", -1},
        {"x.jpg", "\xFF\xD8 not really", -1},
        {"dir.d\\x", png, 2},     // a dot in a folder is no extension
    };
    // These rows share the fixture's factory, and "x.png" and "x.jpg" occur twice, so a later Add
    // has to replace the earlier bytes. The second "x.jpg" shows it: the AVIF stored before would
    // give 2, not -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files.Add(c.name, c.bytes);
        EXPECT_EQ(LoadFormat(c.name), c.format);
    }
}

// The fixture's decoders list ten extensions. `extra` is a second CPng object, so it counts as a
// new decoder and adds "png" and "PNG" again, making 12. Adding the same pointer once more, or a
// null pointer, adds nothing.
TEST_F(GraphicLoaders, RegisteringTheSameDecoderTwiceKeepsOneEntry)
{
    auto extra = std::make_shared<CPng>();
    loaders.addLoader(extra);
    loaders.addLoader(extra);
    loaders.addLoader(nullptr);
    std::vector<std::string> extensions;
    loaders.getExtensions(extensions);
    EXPECT_EQ(extensions.size(), 12u);
}

TEST(GraphicLoadersOnDisk, FindsFilesThroughTheEngineFileLayer)
{
    // `dir` is declared before `cwd`, so on leaving the test `cwd` is destroyed first, while the
    // directory object still exists.
    test::TempDir dir;
    dir.Write("cg/ev01.JPG", test::NoiseJpeg(8, 8));
    dir.Write("cg.old/bg.png", test::NoisePng(4, 4, 2));
    test::ScopedCurrentDir cwd(dir.Path());
    CFileFactory files;
    CGraphicLoaders loaders(files);
    loaders.addLoader(std::make_shared<CPng>());
    loaders.addLoader(std::make_shared<CJpg>());
    CSurface surface;
    // The name has a backslash and no extension, yet it must reach "cg/ev01.JPG": the separator is
    // translated and the upper-case extension is found by the search.
    EXPECT_FALSE(loaders.loadFile(surface, "cg\\ev01"));
    EXPECT_EQ(surface.getFormat(), ISurface::PIXEL_XRGB32);
    // The dot in "cg.old" belongs to the folder, so the name still counts as having no extension.
    // The surface is reused, and its width going from 8 to 4 shows that the second image replaced
    // the first.
    EXPECT_FALSE(loaders.loadFile(surface, "cg.old\\bg"));
    EXPECT_EQ(surface.getWidth(), 4);
    EXPECT_TRUE(loaders.loadFile(surface, "cg\\missing"));
}

}  // namespace
}  // namespace velmora
