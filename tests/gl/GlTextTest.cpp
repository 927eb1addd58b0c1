// Text pictures through the engine on both back ends: the width of a space with and without
// system.ini's SPACE_WIDTH=font, and a character the face lacks, drawn from a face that has it.
#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CFontRenderer.h"
#include "gl/PictureCompare.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// A 320 x 64 game running `script`: frame 2's picture on the chosen back end. False when there
// is none, or when the engine drew it in software though OpenGL was asked for. TakeShot's
// game prints `text` at (10, 10) in `face` at size 24 and waits.
bool TakeScriptShot(const std::string& script, const std::string& spaceWidth, bool software, CSurface& picture)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=64\n" +
                                 (spaceWidth.empty() ? std::string() : "[TEXT]\nSPACE_WIDTH=" + spaceWidth + "\n"));
    game.Write("main.iet", script);
    std::vector<std::string> arguments = {game.Path(), "-frames", "4", "-log", "3", "-savedir", game / "save",
                                          "-shots", "2:" + game / "shot.png", "-fixedstep", "-headless"};
    arguments.insert(arguments.end() - 2, {"-renderer", software ? "software" : "opengl"});
    const test::ProcessResult run = test::RunProcess(VELMORA_EXECUTABLE, arguments, {"XDG_DATA_HOME=" + game.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (!software && run.err.find("renderer: software") != std::string::npos)
        return false;
    const bool taken = LoadPng(game / "shot.png", picture);
    EXPECT_TRUE(taken) << run.err;
    return taken;
}

bool TakeShot(const std::string& text, const std::string& face, const std::string& spaceWidth, bool software,
              CSurface& picture)
{
    return TakeScriptShot("[&linetag allow=0][chgmsg id=m][font face=\"" + face +
                              "\" size=24 left=10 top=10 width=300 height=50]" + text + "@\n",
                          spaceWidth, software, picture);
}

// The columns holding ink (any channel above 64), and where each run of them starts.
std::vector<int32_t> InkRunStarts(CSurface& picture)
{
    std::vector<bool> ink(size_t(picture.getWidth()), false);
    for (int32_t y = 0; y < picture.getHeight(); ++y) {
        const uint8_t* row = picture.getRow(y);
        for (int32_t x = 0; x < picture.getWidth(); ++x)
            ink[size_t(x)] = ink[size_t(x)] || row[4 * x] > 64 || row[4 * x + 1] > 64 || row[4 * x + 2] > 64;
    }
    std::vector<int32_t> starts;
    for (int32_t x = 0; x < picture.getWidth(); ++x) {
        if (ink[size_t(x)] && (x == 0 || !ink[size_t(x) - 1]))
            starts.push_back(x);
    }
    return starts;
}

// Widths of glyph cells as the engine makes them, for what the pictures should show.
int32_t CellWidth(const std::string& face, uint16_t code, bool fontSpaces)
{
    CFileFactory files;
    auto loaders = std::make_shared<CGraphicLoaders>(files);
    CFontRenderer renderer(std::make_shared<CSurfaceFactory>(), loaders, files);
    renderer.setEncoding(kEncodingUtf8);
    renderer.setFontSpaces(fontSpaces);
    renderer.setFont(false, face, 24, false, false, false, false);
    return renderer.getGlyph(code, 0xFFFFFF, 0, 0).getRect().getWidth();
}

// "I I": the second I starts one I cell and one space after the first. Without the setting (or
// with `average`) the space is the face's average character width, as before; with `font`
// it is the face's own, narrower space.
TEST(GlText, SpacesAreAsWideAsSystemIniSays)
{
    const int32_t letter = CellWidth("IPAexGothic", 'I', false);
    const int32_t average = CellWidth("IPAexGothic", ' ', false);
    const int32_t own = CellWidth("IPAexGothic", ' ', true);
    ASSERT_LT(own, average);
    CFontRenderer::releaseSharedTables();
    struct Case {
        const char* setting;
        int32_t space;
    } cases[] = {{"", average}, {"average", average}, {"font", own}};
    for (const Case& c : cases) {
        for (const bool software : {true, false}) {
            SCOPED_TRACE(std::string(c.setting) + (software ? " software" : " OpenGL"));
            CSurface picture;
            if (!TakeShot("I I", "IPAexGothic", c.setting, software, picture))
                continue;  // OpenGL did not start here
            const std::vector<int32_t> starts = InkRunStarts(picture);
            ASSERT_EQ(starts.size(), 2u);
            EXPECT_EQ(starts[1] - starts[0], letter + c.space);
        }
    }
}

// A Latin face has no 永: it comes from the Japanese face fontconfig finds for it, takes its
// room between the two letters, and both back ends draw the same picture.
TEST(GlText, ACharacterTheFaceLacksComesFromAFaceThatHasIt)
{
    CSurface sw, gl;
    ASSERT_TRUE(TakeShot("A永A", "DejaVu Sans", "", true, sw));
    const int32_t letter = CellWidth("DejaVu Sans", 'A', false);
    const int32_t kanji = CellWidth("DejaVu Sans", 0x6C38, false);
    CFontRenderer::releaseSharedTables();
    ASSERT_GT(kanji, 0) << "永 has an image";
    const std::vector<int32_t> starts = InkRunStarts(sw);
    ASSERT_GE(starts.size(), 3u) << "ink between the two letters";
    EXPECT_EQ(starts.back() - starts.front(), letter + kanji);
    if (!TakeShot("A永A", "DejaVu Sans", "", false, gl))
        GTEST_SKIP() << "OpenGL did not start here";
    EXPECT_TRUE(SamePicture(gl, sw, 4, 0.001));
}

// A font's left is the page's text origin, read whenever the page is laid out: the first I
// moves to 100 with the font that sets it, and back with the /font, so both I's end up side by
// side at 10. A label on a message layer of its own stays where its layer puts it.
TEST(GlText, TheFontsLeftPlacesTheWholePageAndALabelNeedsALayerOfItsOwn)
{
    const int32_t letter = CellWidth("IPAexGothic", 'I', false);
    CFontRenderer::releaseSharedTables();
    const std::string script =
        "[&linetag allow=0][chgmsg id=m][font face=IPAexGothic size=24 left=10 top=10 width=300 height=50]"
        "I[font left=100]I[/font]"
        "[chgmsg id=label][font face=IPAexGothic size=24 left=200 top=10 width=100 height=50]I[/chgmsg]@\n";
    for (const bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "OpenGL");
        CSurface picture;
        if (!TakeScriptShot(script, "", software, picture))
            continue;  // OpenGL did not start here
        const std::vector<int32_t> starts = InkRunStarts(picture);
        ASSERT_EQ(starts.size(), 3u);
        EXPECT_EQ(starts[1] - starts[0], letter);
        EXPECT_LT(starts[1], 100) << "the page went back to left 10";
        EXPECT_GE(starts[2], 200) << "the label stayed on its layer";
    }
}

// The player's text options draw alike on both back ends: the black plate behind the line, white
// text at 150 % in DejaVu Sans with its black outline, and the Japanese character from the
// Japanese face.
TEST(GlText, ThePlayersTextOptionsLookAlikeOnBothBackEnds)
{
    const std::string script =
        "[&linetag allow=0][var name=s.pref.text.font data=dejavu][var name=s.pref.text.scale data=150]"
        "[var name=s.pref.text.contrast data=1][chgmsg id=m][font face=IPAexGothic size=24 rubysize=0 left=10 top=6 "
        "width=300 height=52 color=ff0000 style=outline outlinecolor=0000ff]Hafo \xE6\xB0\xB8@\n";
    CSurface sw, gl;
    ASSERT_TRUE(TakeScriptShot(script, "", true, sw));
    const uint8_t* margin = sw.getRow(20) + 4 * 7;
    EXPECT_EQ(margin[0] | margin[1] | margin[2], 0) << "the plate reaches left of the text";
    if (!TakeScriptShot(script, "", false, gl))
        GTEST_SKIP() << "OpenGL did not start here";
    EXPECT_TRUE(SamePicture(gl, sw, 4, 0.01));
}

}  // namespace
}  // namespace velmora
