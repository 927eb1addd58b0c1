// The player's text options through the engine executable: a larger text size continuing on a
// new page, another font, high contrast, the settings kept for the next run, a font that is not
// there, and menu screens laid out with a fixed layout keeping their rows.
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

constexpr uint32_t kGrey = 0x808080u;

// A 320 x 120 game (or taller) on a grey picture; its layer m has a 300 x 100 box at (10, 10) and red text
// with a blue shadow in IPAexGothic at size 24 (a line is 26 pixels high).
class TextGame {
public:
    explicit TextGame(int height = 120)
    {
        m_dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=" +
                                           std::to_string(height) + "\n");
        CSurface grey;
        EXPECT_FALSE(grey.create(320, height, ISurface::PIXEL_ARGB32));
        grey.fill(0xFF000000u | kGrey);
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(grey, png, -1));
        m_dir.Write("game/grey.png", png);
    }

    // The settings back at their defaults (the last run's are in system.dat), then `prefs`,
    // then the page `text` on `layer`.
    void Script(const std::string& prefs, const std::string& text, const std::string& layer = kLayer)
    {
        Write("main.iet", "[&linetag allow=0][var name=s.pref.text.font data=game][var name=s.pref.text.scale "
                          "data=100][var name=s.pref.text.contrast data=0]" +
                              prefs + "[lyc id=bg file=grey][flip]" + layer + "\n" + text + "\n[stop]\n");
    }
    void Write(const std::string& name, const std::string& text) { m_dir.Write("game/" + name, text); }

    // Runs `frames` frames with a click at each of `clicks`; `shots` are taken at those frames.
    void Run(int frames, const std::vector<int>& clicks = {},
                                           const std::vector<int>& shots = {},
                                           const std::vector<std::string>& environment = {})
    {
        std::string input;
        for (int frame : clicks)
            input += std::to_string(frame) + " click 5 5\n";
        std::vector<std::string> args{m_dir / "game", "-frames", std::to_string(frames), "-vars", m_dir / "vars.txt",
                                      "-log", "2", "-savedir", m_dir / "save", "-input",
                                      m_dir.Write("input.txt", input), "-fsr"};
        std::string list;
        for (int frame : shots)
            list += (list.empty() ? "" : ",") + std::to_string(frame) + ":" + (m_dir / Shot(frame));
        if (!list.empty())
            args.insert(args.end(), {"-shots", list});
        args.insert(args.end(), {"-fixedstep", "-headless"});
        std::vector<std::string> env{"XDG_DATA_HOME=" + m_dir.Path()};
        env.insert(env.end(), environment.begin(), environment.end());
        m_process = RunProcess(VELMORA_EXECUTABLE, args, env);
        EXPECT_EQ(m_process.exitCode, 0) << m_process.err;
        m_vars = ReadVarsFile(m_dir / "vars.txt");
    }
    std::string Var(const std::string& name) const
    {
        auto found = m_vars.find(name);
        return found == m_vars.end() ? "<unset>" : found->second;
    }

    // The picture of frame `frame` of the last run.
    std::unique_ptr<CSurface> Picture(int frame) const
    {
        auto picture = std::make_unique<CSurface>();
        CFile file;
        CPng png;
        EXPECT_TRUE(!file.Open(m_dir / Shot(frame)) && !png.load(picture.get(), file)) << "no shot of frame " << frame;
        return picture;
    }
    const std::string& Err() const { return m_process.err; }
    const TempDir& Dir() const { return m_dir; }

    static constexpr const char* kLayer =
        "[chgmsg id=m][font face=IPAexGothic rubyface=IPAexGothic left=10 top=10 width=300 height=100 size=24 "
        "rubysize=0 color=ff0000 style=shadow shadowcolor=0000ff]";

private:
    static std::string Shot(int frame) { return "shot" + std::to_string(frame) + ".png"; }

    TempDir m_dir;
    ProcessResult m_process;
    std::map<std::string, std::string> m_vars;
};

// 0xRRGGBB of a pixel of a shot.
uint32_t Pixel(CSurface& picture, int32_t x, int32_t y)
{
    uint32_t argb = 0;
    std::memcpy(&argb, picture.getRow(y) + 4 * x, 4);
    return argb & 0xFFFFFFu;
}

using RowRuns = std::vector<std::pair<int32_t, int32_t>>;

// Rows of [left, right) x [top, bottom) of a picture with a pixel `ink` accepts, as [first,
// last] runs.
template <typename Ink>
RowRuns RowsWith(CSurface& picture, int32_t left, int32_t top, int32_t right, int32_t bottom, Ink ink)
{
    RowRuns runs;
    bool inRun = false;
    for (int32_t y = top; y < bottom; ++y) {
        bool found = false;
        for (int32_t x = left; x < right && !found; ++x)
            found = ink(Pixel(picture, x, y));
        if (found && !inRun)
            runs.push_back({y, y});
        if (found)
            runs.back().second = y;
        inRun = found;
    }
    return runs;
}

// Rows of the picture with a pixel other than the background (its top-left pixel's).
RowRuns InkRows(CSurface& picture)
{
    const uint32_t background = Pixel(picture, 0, 0);
    return RowsWith(picture, 0, 0, picture.getWidth(), picture.getHeight(),
                    [background](uint32_t p) { return p != background; });
}

// Rows of a rectangle with a light pixel (every channel above 200): the menus' and the story's
// white letters on their dark plates.
RowRuns LightRows(CSurface& picture, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return RowsWith(picture, left, top, right, bottom, [](uint32_t p) {
        return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200;
    });
}

int32_t Count(const std::string& text, const std::string& part)
{
    int32_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// Thirty full-width characters fill three lines of the box at the game's size; at 150 % the box
// holds two lines, and the rest waits for a click and goes on the next page, as text
// overflowing any page does. The letters on both pages are half as tall again.
TEST(TextOptionsExecutable, LargerTextContinuesOnANewPageAfterAClick)
{
    const std::string text = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ";
    TextGame game;
    struct Case {
        const char* scale;
        const char* afterFirstPage;  // f.page at frame 10, before any click
        size_t lines;                // lines of text on the first page
    } cases[] = {{"100", "1", 3}, {"150", "<unset>", 2}};
    int32_t lineInk100 = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        game.Script(std::string("[var name=s.pref.text.scale data=") + c.scale + "]",
                    text + "[var name=f.page data=1]@[var name=f.clicked data=1]");
        game.Run(12, {}, {10});
        EXPECT_EQ(game.Var("f.page"), c.afterFirstPage);
        const auto rows = InkRows(*game.Picture(10));
        ASSERT_EQ(rows.size(), c.lines);
        const int32_t lineInk = rows[0].second - rows[0].first + 1;
        if (lineInk100 == 0)
            lineInk100 = lineInk;
        EXPECT_NEAR(lineInk, lineInk100 * std::stoi(c.scale) / 100, 2);
        if (c.lines == 3)
            continue;
        // Sixteen characters fit, eight a line; the other fourteen wait.
        EXPECT_EQ(Count(game.Err(), "メッセージレイヤがあふれました。"), 1) << game.Err();
        EXPECT_NE(game.Err().find("メッセージレイヤがあふれました。(" + text.substr(16 * 3) + ")"), std::string::npos)
            << game.Err();
        game.Run(32, {20}, {30});
        EXPECT_EQ(game.Var("f.page"), "1");
        EXPECT_EQ(game.Var("f.clicked"), "<unset>");  // waiting at the page's own click wait
        EXPECT_EQ(game.Var("s.overflowed"), "1");
        const auto rest = InkRows(*game.Picture(30));
        ASSERT_EQ(rest.size(), 2u);
        EXPECT_EQ(rest[0].second - rest[0].first, rows[0].second - rows[0].first);
    }
}

// A box one line of the game's font high keeps showing its line at 200 %: the text grows only
// as far as a line still fits, instead of the layer dropping everything as too low.
TEST(TextOptionsExecutable, AOneLineBoxKeepsItsLineAtAnyScale)
{
    const std::string layer =
        "[chgmsg id=m][font face=IPAexGothic left=10 top=10 width=300 height=30 size=24 rubysize=0 color=ff0000]";
    TextGame game;
    int32_t ink[2] = {0, 0};
    const char* const scales[] = {"100", "200"};
    for (int i = 0; i < 2; ++i) {
        game.Script(std::string("[var name=s.pref.text.scale data=") + scales[i] + "]", "Hello@[var name=f.done data=1]",
                    layer);
        game.Run(6, {}, {4});
        EXPECT_EQ(game.Err(), "");
        const auto rows = InkRows(*game.Picture(4));
        ASSERT_EQ(rows.size(), 1u) << scales[i];
        ink[i] = rows[0].second - rows[0].first;
    }
    EXPECT_GT(ink[1], ink[0]);
}

// The game's own page in `face` at each size from 24 to 40, each size in its own layer 48
// pixels below the last, for finding the size an override's picture matches.
std::string SizeLadder(const std::string& face, const std::string& text)
{
    std::string script;
    for (int size = 24; size <= 40; ++size)
        script += "[chgmsg id=s" + std::to_string(size) + "][font face=\"" + face + "\" rubyface=\"" + face +
                  "\" left=10 top=" + std::to_string(10 + 48 * (size - 24)) + " width=300 height=48 size=" +
                  std::to_string(size) + " rubysize=0 color=ff0000 style=shadow shadowcolor=0000ff]" + text + "\n";
    return script;
}

bool SameRows(CSurface& a, int32_t ay, CSurface& b, int32_t by, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        if (std::memcmp(a.getRow(ay + y), b.getRow(by + y), size_t(a.getWidth()) * 4) != 0)
            return false;
    return true;
}

// The rightmost column with ink.
int32_t LastInkColumn(CSurface& picture)
{
    const uint32_t background = Pixel(picture, 0, 0);
    int32_t last = -1;
    for (int32_t y = 0; y < picture.getHeight(); ++y)
        for (int32_t x = last + 1; x < picture.getWidth(); ++x)
            if (Pixel(picture, x, y) != background)
                last = x;
    return last;
}

// The font override draws the page as the game would in that face, at a size above the game's
// that makes its letters as tall as the Japanese face's (these faces have taller cells); the
// Japanese character the face lacks comes from the Japanese face, so it still shows.
TEST(TextOptionsExecutable, TheFontOverrideDrawsThePageInThatFace)
{
    const std::string text = "Hafo \xE6\xB0\xB8";  // 永
    TextGame game(840);
    auto shot = [&game](const std::string& prefs, const std::string& page, const std::string& layer) {
        game.Script(prefs, page, layer);
        game.Run(6, {}, {4});
        return game.Picture(4);
    };
    auto own = shot("", text, TextGame::kLayer);
    for (const char* face : {"DejaVu Sans", "OpenDyslexic"}) {
        SCOPED_TRACE(face);
        const std::string prefs =
            std::string("[var name=s.pref.text.font data=") + (face[0] == 'D' ? "dejavu" : "opendyslexic") + "]";
        auto chosen = shot(prefs, text, TextGame::kLayer);
        EXPECT_EQ(game.Err(), "");
        EXPECT_FALSE(SameRows(*chosen, 0, *own, 0, 60));
        auto ladder = shot("", "", SizeLadder(face, text));
        int matched = 0;
        for (int size = 24; size <= 40 && !matched; ++size)
            if (SameRows(*chosen, 10, *ladder, 10 + 48 * (size - 24), 48))
                matched = size;
        EXPECT_GT(matched, 24) << "no size of " << face << " draws the page as the override does";
        auto latin = shot(prefs, "Hafo", TextGame::kLayer);
        EXPECT_GT(LastInkColumn(*chosen), LastInkColumn(*latin) + 10);
    }
}

// Whether a pixel is `rgb` within 3 levels a channel (full opacity draws at 255/256).
bool HasColour(CSurface& picture, uint32_t rgb)
{
    auto near = [rgb](uint32_t pixel) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 3)
                return false;
        return true;
    };
    for (int32_t y = 0; y < picture.getHeight(); ++y)
        for (int32_t x = 0; x < picture.getWidth(); ++x)
            if (near(Pixel(picture, x, y)))
                return true;
    return false;
}

// High contrast: an opaque black plate lies behind the line of text, reaching a little past its
// ends; the text is white and its shadow black (neither the game's red nor its blue is left).
// The rest of the box and the picture around it stay the game's, and the empty page after rp
// has no plate. A fixed layout, which keeps the game's sizes, is drawn in high contrast too.
TEST(TextOptionsExecutable, HighContrastPutsLightTextOnADarkPlate)
{
    TextGame game;
    struct Case {
        const char* contrast;
        int frame;
        bool plate;
        bool gameColours;
        const char* layout = "";
    } cases[] = {{"1", 4, true, false}, {"1", 14, false, false}, {"0", 4, false, true},
                 {"1", 4, true, false, "[font fixedlayout=1]"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.contrast) + " at frame " + std::to_string(c.frame) + c.layout);
        game.Script(std::string("[var name=s.pref.text.contrast data=") + c.contrast + "]", "あいう Hello@[rp]",
                    TextGame::kLayer + std::string(c.layout));
        game.Run(16, {10}, {c.frame});
        auto picture = game.Picture(c.frame);
        const uint32_t background = Pixel(*picture, 5, 5);
        // The line is 26 pixels high from y 10; its text starts at x 10.
        EXPECT_EQ(Pixel(*picture, 7, 11), c.plate ? 0u : background);
        EXPECT_EQ(Pixel(*picture, 7, 35), c.plate ? 0u : background);
        EXPECT_EQ(Pixel(*picture, 5, 20), background);  // past the plate's margin
        EXPECT_EQ(Pixel(*picture, 7, 37), background);  // below the line
        EXPECT_EQ(Pixel(*picture, 305, 20), background);  // past the line's end
        EXPECT_EQ(Pixel(*picture, 100, 100), background);  // the box below the text
        EXPECT_EQ(HasColour(*picture, 0xFFFFFF), c.plate);
        EXPECT_EQ(HasColour(*picture, 0xFF0000), c.gameColours);
        EXPECT_EQ(HasColour(*picture, 0x0000FF), c.gameColours);
    }
}

// A setting changed while a page shows acts from the next page: the page it was changed on
// keeps the game's colours to its end, the page after rp is drawn in high contrast.
TEST(TextOptionsExecutable, ASettingChangedOnAPageActsFromTheNextPage)
{
    TextGame game;
    game.Script("", "Hello[var name=s.pref.text.contrast data=1] world@[rp]Hello world@");
    game.Run(16, {8}, {6, 14});
    auto before = game.Picture(6);
    EXPECT_TRUE(HasColour(*before, 0xFF0000));
    EXPECT_FALSE(HasColour(*before, 0xFFFFFF));
    auto after = game.Picture(14);
    EXPECT_FALSE(HasColour(*after, 0xFF0000));
    EXPECT_TRUE(HasColour(*after, 0xFFFFFF));
}

// The settings are s. variables: set in one run, the next run of the game lays its text out
// with them without setting anything.
TEST(TextOptionsExecutable, TheSettingsStayForTheNextRun)
{
    const std::string prefs =
        "[var name=s.pref.text.font data=dejavu][var name=s.pref.text.scale data=150][var name=s.pref.text.contrast "
        "data=1]";
    TextGame game;
    game.Script(prefs, "Hello");
    game.Run(6, {}, {4});
    auto expected = game.Picture(4);
    game.Write("main.iet", "[&linetag allow=0]" + prefs + "[stop]\n");
    game.Run(3);
    game.Write("main.iet", "[&linetag allow=0][lyc id=bg file=grey][flip]" + std::string(TextGame::kLayer) + "Hello\n[stop]\n");
    game.Run(6, {}, {4});
    EXPECT_EQ(game.Var("s.pref.text.font"), "dejavu");
    EXPECT_EQ(game.Var("s.pref.text.scale"), "150");
    EXPECT_EQ(game.Var("s.pref.text.contrast"), "1");
    auto next = game.Picture(4);
    EXPECT_TRUE(SameRows(*next, 0, *expected, 0, 120));
}

// Where fontconfig knows only the Japanese face, DejaVu Sans is not installed: the choice is
// said once in the log and the pages keep the game's font; so does a choice that names no font.
TEST(TextOptionsExecutable, AFontThatIsNotThereLeavesTheGamesFont)
{
    TextGame game;
    const std::string config = game.Dir().Write(
        "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                      "<dir>/usr/share/fonts/opentype/ipaexfont-gothic</dir>\n<cachedir>" +
                          game.Dir() / "fccache" + "</cachedir>\n</fontconfig>\n");
    const std::vector<std::string> onlyJapanese{"FONTCONFIG_FILE=" + config};
    game.Script("", "Hello@[rp]Hello");
    game.Run(14, {8}, {12}, onlyJapanese);
    auto own = game.Picture(12);
    struct Case {
        const char* choice;
        const char* message;
    } cases[] = {
        {"dejavu", "s.pref.text.font=dejavu: the font DejaVu Sans is not installed; the game's font stays\n"},
        {"comic", "s.pref.text.font=comic is not a font choice (game, dejavu, opendyslexic); the game's font stays\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        game.Script(std::string("[var name=s.pref.text.font data=") + c.choice + "]", "Hello@[rp]Hello");
        game.Run(14, {8}, {12}, onlyJapanese);
        EXPECT_EQ(game.Err(), c.message);
        auto picture = game.Picture(12);
        EXPECT_TRUE(SameRows(*picture, 0, *own, 0, 120));
    }
}

// The starter's screens lay their text out with a fixed layout: with the text at 200 % or in
// OpenDyslexic the title's buttons stay where a click finds them, and the Preferences page keeps
// every row where it is at the game's own size (within the few pixels a face's larger letters
// reach down), so each label still sits beside its slider and nothing spills onto a second
// page. Escape and Start then show the story's first line, which does grow with the scale.
TEST(TextOptionsExecutable, TheStartersScreensKeepTheirRowsWhileTheStoryTextGrows)
{
    struct Case {
        const char* font;
        int scale;
    } cases[] = {{"game", 100}, {"game", 200}, {"opendyslexic", 100}, {"opendyslexic", 200}};
    RowRuns ownRows;
    std::map<std::string, int32_t> storyAt100;  // per font: the first line's height at 100 %
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " at " + std::to_string(c.scale));
        TempDir work;
        const std::string game = work / "game";
        std::filesystem::copy(std::string(VELMORA_TEST_DATA) + "/../templates/starter", game,
                              std::filesystem::copy_options::recursive);
        const std::vector<std::string> env{"XDG_DATA_HOME=" + work.Path()};
        // The settings as the player left them in an earlier run.
        work.Write("game/settings.iet", "*set\n[var name=s.pref.text.font data=" + std::string(c.font) +
                                            "][var name=s.pref.text.scale data=" + std::to_string(c.scale) +
                                            "][stop]\n");
        ProcessResult set = RunProcess(VELMORA_EXECUTABLE, {game, "-frames", "3", "-warp", "settings.iet:set",
                                                            "-savedir", work / "save", "-fixedstep", "-headless"},
                                       env);
        ASSERT_EQ(set.exitCode, 0) << set.err;
        // Preferences, Escape (as Back), Start.
        const std::string input = "30 click 640 398\n90 key escape\n120 click 640 270\n";
        ProcessResult run = RunProcess(
            VELMORA_EXECUTABLE,
            {game, "-frames", "200", "-input", work.Write("input.txt", input), "-log", "2", "-savedir", work / "save",
             "-fsr", "-shots", "80:" + (work / "prefs.png") + ",190:" + (work / "story.png"), "-fixedstep",
             "-headless"},
            env);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        CSurface prefs, story;
        CFile prefsFile, storyFile;
        ASSERT_TRUE(!prefsFile.Open(work / "prefs.png") && !CPng().load(&prefs, prefsFile));
        ASSERT_TRUE(!storyFile.Open(work / "story.png") && !CPng().load(&story, storyFile));
        // The labels' column, left of the sliders.
        const auto rows = LightRows(prefs, 160, 0, 540, 720);
        if (ownRows.empty())
            ownRows = rows;
        ASSERT_EQ(rows.size(), ownRows.size());
        ASSERT_GT(rows.size(), 7u);  // the title and the sliders' labels at least
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_NEAR((rows[i].first + rows[i].second) / 2, (ownRows[i].first + ownRows[i].second) / 2, 8) << i;
        // The message window's first line.
        const auto line = LightRows(story, 90, 530, 1180, 690);
        ASSERT_FALSE(line.empty());
        const int32_t height = line[0].second - line[0].first + 1;
        if (c.scale == 100)
            storyAt100[c.font] = height;
        else
            EXPECT_GT(height, storyAt100[c.font] * 3 / 2);
    }
}

}  // namespace
}  // namespace velmora::test
