// The var tag's built-in functions run through the interpreter: arguments, results, messages.
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "CONFIG/CDynamicVariables.h"
#include "FILE/Folders.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/VarFunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace velmora::test {
namespace {

// One expected variable. The pointers own nothing: a row built from a std::string needs that
// string to live until ExpectVars has returned.
struct Case {
    const char* name;
    const char* value;
};

// A UTF-8 game whose main.iet is `script`.
struct Game {
    TempDir dir;
    explicit Game(const std::string& main) { dir.Write("main.iet", main); }
    ScenarioRun Run(int frames = 3) const
    {
        // The charset matters to the tests whose script text holds あ: it is stored here as three
        // UTF-8 bytes.
        dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        ScenarioRun run;
        run.folder = dir.Path();
        run.frames = frames;
        return run;
    }
};

// The checks do not stop at the first mismatch, and each failure names its variable. The text
// <unset> means that nothing was stored, which is not the same as a stored empty text.
void ExpectVars(const ScenarioResult& result, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(result.Var(c.name), c.value) << c.name;
}

TEST(VarFunctions, StringFunctions)
{
    // Positions count from 0: cd is found at 2, and substr from 2 for 3 gives cde. Asking for 5
    // from there needs 2 + 5 = 7 bytes of a source that has 6, so nothing is stored. Encoding
    // turns a space into %20, while decoding takes + for a space as well.
    Game game("[var name=f.s data=abcdef]\n"
              "[var name=f.len system=length source=$f.s]\n"
              "[var name=f.find system=find string=cd source=$f.s]\n"
              "[var name=f.miss system=find string=x source=abc]\n"
              "[var name=f.sub system=substr position=2 length=3 source=$f.s]\n"
              "[var name=f.over system=substr position=2 length=5 source=$f.s]\n"
              "[var name=f.neg system=substr position=-1 length=2 source=$f.s]\n"
              "[var name=f.enc system=url_encode source=\"a b\"]\n"
              "[var name=f.dec system=url_decode source=a+b%21]\n"
              "[var name=f.b64 system=base64_encode source=foobar]\n"
              "[var name=f.mac system=hmac_sha1_base64 message=\"what do ya want for nothing?\" key=Jefe]\n"
              "[var name=f.both data=kept system=length source=abc]\n"
              "[var name=f.none system=no_such_function source=abc]\n"
              "[var name=f.os system=os]\n"
              "[var system=length source=abc]\n");
    ScenarioResult result = RunScenario(game.Run());
    ExpectVars(result, {{"f.len", "6"},
                        {"f.find", "2"},
                        {"f.miss", "-1"},
                        {"f.sub", "cde"},
                        {"f.over", "<unset>"},
                        {"f.neg", "<unset>"},
                        {"f.enc", "a%20b"},
                        {"f.dec", "a b!"},
                        {"f.b64", "Zm9vYmFy"},
                        {"f.mac", "7/zfauXrL6LSdBbV8YTfnCWafHk="},
                        {"f.both", "kept"},  // data wins over system
                        {"f.none", "<unset>"},
                        {"f.os", "windows"}});
    // Two lines are expected, one for f.over and one for f.neg. The negative position gets the
    // same message, although -1 + 2 does not exceed the length.
    size_t errors = 0;
    for (const std::string& line : result.log)
        errors += line.find("positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。") != std::string::npos;
    EXPECT_EQ(errors, 2u);
    EXPECT_TRUE(result.Logged("main.iet(6): positionパラメータ"));
}

TEST(VarFunctions, ArrayFunctions)
{
    // The four backslashes of the C++ literal reach the script as two, and the comma behind them
    // does not split, so there are 3 items and not 4. The source of implode is the array's name,
    // without a dollar sign.
    Game game("[var name=f.parts system=explode source=\"a,b\\\\,c,d\"]\n"
              "[var name=f.joined system=implode source=f.parts delimiter=;]\n"
              "[var name=f.default system=implode source=f.parts]\n"
              "[var name=f.colons system=explode source=x:y delimiter=:]\n"
              "[var name=f.empty system=array]\n"
              "[var name=f.noitems system=implode source=f.empty]\n"
              "[var name=f.nosource system=implode]\n"
              "[var name=f.utf system=explode source=\"あ,い\"]\n");
    ScenarioResult result = RunScenario(game.Run());
    // Joining does not put the escape back: f.default reads a,b,c,d, and exploding that again
    // would give 4 items. An array of size 0 joins to a stored empty text, but with no source at
    // all nothing is stored.
    ExpectVars(result, {{"f.parts.size", "3"},
                        {"f.parts.0", "a"},
                        {"f.parts.1", "b,c"},
                        {"f.parts.2", "d"},
                        {"f.joined", "a;b,c;d"},
                        {"f.default", "a,b,c,d"},
                        {"f.colons.size", "2"},
                        {"f.colons.1", "y"},
                        {"f.empty.size", "0"},
                        {"f.noitems", ""},
                        {"f.nosource", "<unset>"},
                        {"f.utf.size", "2"},
                        {"f.utf.0", "あ"},
                        {"f.utf.1", "い"}});
}

TEST(VarFunctions, EncodingFunctionsAndTheirMessages)
{
    // The converted bytes are checked by turning them back, since they are no longer UTF-8 that a
    // literal here could match. The length function counts bytes: あ takes 2 in Shift_JIS.
    Game game("[var name=f.sjis system=to_sjis source=あ]\n"
              "[var name=f.back system=to_utf8 source=$f.sjis]\n"
              "[var name=f.euc system=convert_encoding from=utf8 to=euc source=あ]\n"
              "[var name=f.eucback system=convert_encoding from=euc to=utf8 source=$f.euc]\n"
              "[var name=f.missing system=convert_encoding to=utf8 source=x]\n"
              "[var name=f.same system=convert_encoding from=sjis to=sjis source=x]\n"
              "[var name=f.badto system=convert_encoding from=sjis to=latin1 source=x]\n"
              "[var name=f.badfrom system=convert_encoding from=latin1 to=utf8 source=x]\n"
              "[var name=f.lsjis system=length source=$f.sjis]\n");
    ScenarioResult result = RunScenario(game.Run());
    ExpectVars(result, {{"f.lsjis", "2"},
                        {"f.back", "あ"},
                        {"f.eucback", "あ"},
                        {"f.missing", "<unset>"},
                        {"f.same", "<unset>"},
                        {"f.badto", "<unset>"},
                        {"f.badfrom", "<unset>"}});
    EXPECT_TRUE(result.Logged("main.iet(5): [var system=\"convert_encoding\"] "
                              "変換元文字コード(from)または変換先文字コード(to)の指定がありません。"));
    EXPECT_TRUE(result.Logged("main.iet(6): [var system=\"convert_encoding\"] "
                              "変換先文字コード(to)に未知の文字コードが指定されています。"));
    EXPECT_TRUE(result.Logged("main.iet(7): [var system=\"convert_encoding\"] "
                              "変換先文字コード(to)に未知の文字コードが指定されています。"));
    EXPECT_TRUE(result.Logged("main.iet(8): [var system=\"convert_encoding\"] "
                              "変換元文字コード(from)に未知の文字コードが指定されています。"));
}

TEST(VarFunctions, VarExistAsksTheScopeOrTheStore)
{
    Game game("[var name=f.here data=1]\n"
              "[var name=f.a system=var_exist target=f.here]\n"
              "[var name=f.b system=var_exist target=f.nowhere]\n"
              "[var name=f.c system=var_exist target=f.here local=1]\n"  // no scope: 0
              "[var name=f.d system=var_exist target=f.here local=0]\n"  // "0" is off
              "[probe p=1]\n");
    // The tag [probe p=1] runs the label of that name in this file. Its argument p lives in the
    // call's scope, so local=1 finds p but not f.here, which is in the general store; without
    // local, f.here is found from inside the macro too.
    game.dir.Write("macro.iet", "*probe\n"
                                "[var name=f.inP system=var_exist target=p local=1]\n"
                                "[var name=f.inHere system=var_exist target=f.here local=1]\n"
                                "[var name=f.inAny system=var_exist target=f.here]\n"
                                "[return]\n");
    ScenarioResult result = RunScenario(game.Run());
    ExpectVars(result, {{"f.a", "1"}, {"f.b", "0"}, {"f.c", "0"}, {"f.d", "1"},
                        {"f.inP", "1"}, {"f.inHere", "0"}, {"f.inAny", "1"}});
}

TEST(VarFunctions, RandomRanges)
{
    std::string script;
    // Forty throws make a missing six very unlikely: with even odds the chance is (5/6)^40, about
    // 0.0007. That lets the test insist on seeing one.
    for (int i = 0; i < 40; ++i) {
        script += "[var name=f.die" + std::to_string(i) + " system=random min=1 max=6]\n";
        script += "[var name=f.raw" + std::to_string(i) + " system=random]\n";
    }
    // The number of possible results is max - min + 1, which is 6 for the die. Here it is 4 - 5 +
    // 1 = 0, and for the reversed pair below 8 - 10 + 1 = -1.
    script += "[var name=f.empty system=random min=5 max=4]\n";
    script += "[var name=f.reversed system=random min=10 max=8]\n";
    Game game(script);
    ScenarioResult result = RunScenario(game.Run());
    bool sawSix = false;
    for (int i = 0; i < 40; ++i) {
        // An unset variable reads as <unset>, which atoi turns into 0, so a die that was never
        // stored fails the lower bound.
        int die = std::atoi(result.Var("f.die" + std::to_string(i)).c_str());
        int raw = std::atoi(result.Var("f.raw" + std::to_string(i)).c_str());
        EXPECT_GE(die, 1);
        EXPECT_LE(die, 6);
        EXPECT_GE(raw, 0);
        EXPECT_LE(raw, 65535);
        // Seeing a 6 proves that max itself can be drawn; the bounds alone would also accept a
        // range that stops at 5.
        sawSix = sawSix || die == 6;
    }
    EXPECT_TRUE(sawSix);
    EXPECT_EQ(result.Var("f.empty"), "5");  // the divisor would be 0
    // max below min: draw mod -1 is 0, so the result is min.
    EXPECT_EQ(result.Var("f.reversed"), "10");
}

TEST(VarFunctions, DateAndUnixtimeFollowTheClock)
{
    const char* oldTz = std::getenv("TZ");
    // The text is copied at once, because the pointer from getenv may no longer be valid after
    // setenv.
    std::string saved = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new zone now; localtime_r is not required to look at TZ by
    // itself.
    tzset();
    Game game("[var name=f.d system=date]\n[var name=f.u system=unixtime]\n");
    ScenarioRun run = game.Run();
    run.setup = [](CMainScript& script) {
        // A fixed clock makes the parts predictable: 1,000,000,000 seconds are 11,574 days and
        // 6,400 seconds, and the latter are 1 h 46 min 40 s. The month is counted from 1, so
        // September is 9.
        script.GetVarFunctions().SetClock([] { return static_cast<std::time_t>(1000000000); });
    };
    ScenarioResult result = RunScenario(run);
    ExpectVars(result, {{"f.d.year", "2001"}, {"f.d.month", "9"}, {"f.d.day", "9"}, {"f.d.hour", "1"},
                        {"f.d.minute", "46"}, {"f.d.second", "40"}, {"f.u", "1000000000"}});
    // An unset TZ is not the same as an empty one, so the variable is removed when it was not
    // there before. The checks above do not return early, which means this is reached even when
    // one fails.
    if (oldTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Needed a second time, or later tests in this process would go on using UTC.
    tzset();
}

TEST(VarFunctions, FileFunctions)
{
    // The names f.crc and f.CRC are two variables, so letter case counts. The options zerox and
    // caps add the 0x and the capitals, and 0 turns them off. A missing file gives a stored empty
    // text. With save=1 only the save folder is asked, so abc.bin is not found there, while
    // file_update_time finds saved.txt without that option.
    Game game("[var name=f.crc system=file_crc file=abc.bin]\n"
              "[var name=f.CRC system=file_crc file=abc.bin zerox=1 caps=1]\n"
              "[var name=f.crc0 system=file_crc file=abc.bin zerox=0 caps=0]\n"
              "[var name=f.nocrc system=file_crc file=none.bin]\n"
              "[var name=f.inGame system=file_exist file=abc.bin]\n"
              "[var name=f.notInGame system=file_exist file=saved.txt]\n"
              "[var name=f.inSave system=file_exist file=saved.txt save=1]\n"
              "[var name=f.gameNotInSave system=file_exist file=abc.bin save=1]\n"
              "[var name=f.time system=file_update_time file=saved.txt format=yyyy/MM/dd noexist=none]\n"
              "[var name=f.notime system=file_update_time file=missing.txt noexist=none]\n"
              "[var name=f.afterSave system=file_exist file=abc.bin]\n");
    game.dir.Write("abc.bin", "abc");
    ScenarioRun run = game.Run();
    // Declared outside the setup because the table of expected values points into it after the
    // run.
    std::string expectedDate;
    // The file is made in the setup, when the driver has settled which folder holds the saves. The
    // ASSERT is allowed here because the lambda returns nothing.
    run.setup = [&expectedDate](CMainScript&) {
        std::string saves = GetSaveFolder();
        std::string path = saves + "/saved.txt";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        std::time_t now = std::time(nullptr);
        std::tm local{};
        // Local time, to match the date the script function prints. The pattern yyyy/MM/dd in the
        // script corresponds to %Y/%m/%d here.
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y/%m/%d", &local);
        expectedDate = text;
    };
    ScenarioResult result = RunScenario(run);
    ExpectVars(result, {{"f.crc", "352441c2"},
                        {"f.CRC", "0x352441C2"},
                        {"f.crc0", "352441c2"},
                        {"f.nocrc", ""},
                        {"f.inGame", "1"},
                        {"f.notInGame", "0"},
                        {"f.inSave", "1"},
                        {"f.gameNotInSave", "0"},
                        {"f.time", expectedDate.c_str()},
                        {"f.notime", "none"},
                        {"f.afterSave", "1"}});  // the game folder is the base again
}

// Engine information from stand-in providers.
class Screen final : public IScreenInfo {
public:
    // Width and height differ, so mixing them up would be noticed.
    int32_t GetScreenWidth() const override { return 800; }
    int32_t GetScreenHeight() const override { return 600; }
    bool IsFullscreen() const override { return true; }
};

class Layers final : public ILayerInfo {
public:
    std::vector<LayerInfo> GetLayers() const override
    {
        // Fields that are not set keep the defaults of LayerInfo, and the test relies on them:
        // this layer is expected to be visible, and the second one to have a yscale of 100.
        LayerInfo a;
        a.id = "bg";
        a.left = 10;
        a.width = 64;
        a.alpha = 128;
        LayerInfo b;
        // This id contains a dot and begins with the first layer's id. In the map style the names
        // f.map.bg.alpha and f.map.bg.face.xscale must therefore exist side by side, with a size
        // of 2.
        b.id = "bg.face";
        b.xscale = 150;
        b.visible = false;
        return {a, b};
    }
};

class Messages final : public IMessageInfo {
public:
    // Returns true when there is no such page. For the id other the script then stores nothing,
    // not even a size.
    bool GetPage(const std::string& id, PageRecord& page) const override
    {
        if (id != "main")
            return true;
        page.fonts = {"font,size,24", "font,color,0xff0000"};
        CScriptBlock tag(CScriptBlock::kTag, 3, "link");
        // The comma in this value must come out escaped, as *a\,b. The attributes are set in the
        // opposite order to the expected text, where file comes before target.
        tag.attributes["target"] = "*a,b";
        tag.attributes["file"] = "x.iet";
        // One block of each of four kinds, since each is written with its own mark: a backslash
        // for text, the tag's name, an asterisk for a label and a backquote for an error.
        page.blocks = {CScriptBlock(CScriptBlock::kText, 1, "hello, world"), tag,
                       CScriptBlock(CScriptBlock::kLabel, 2, "here"), CScriptBlock(CScriptBlock::kError, 4, "bad")};
        return false;
    }
    // Names with a leading @ are the vertical variants. The plain query drops them and keeps 3 of
    // these 4, vertical=1 keeps just @Gothic, and monospace=1 is answered from the other list,
    // again without its @ name.
    std::vector<std::string> GetFontFamilies(bool monospace) const override
    {
        if (monospace)
            return {"Mono", "@Mono"};
        return {"Gothic", "@Gothic", "Mincho", "Mono"};
    }
};

TEST(VarFunctions, EngineInformationFromProviders)
{
    // With allfont=1 the page's 2 font entries come before its 4 blocks. This makes 6 entries and
    // puts the first text at index 2 instead of 0.
    Game game("[var name=f.w system=screen_width]\n[var name=f.h system=screen_height]\n"
              "[var name=f.fs system=fullscreen]\n"
              "[var name=f.ly system=get_layer_info]\n[var name=f.map system=get_layer_info style=map]\n"
              "[var name=f.m system=get_message_tags id=main]\n"
              "[var name=f.all system=get_message_tags id=main allfont=1]\n"
              "[var name=f.nolayer system=get_message_tags id=other]\n"
              "[var name=f.fonts system=get_font]\n[var name=f.vfonts system=get_font vertical=1]\n"
              "[var name=f.mono system=get_font monospace=1]\n"
              "[var name=f.bl system=get_backlog_size]\n"
              "[var name=f.page system=get_backlog_tags page=0]\n"
              "[var name=f.minus system=get_backlog_tags page=-1]\n");
    Screen screen;
    Layers layers;
    Messages messages;
    ScenarioRun run = game.Run();
    // The providers are passed as plain pointers to locals of this test, which live until after
    // the run. They are set before the script starts, as its first tag already asks for the
    // screen.
    run.setup = [&](CMainScript& script) {
        script.GetVarFunctions().SetScreenInfo(&screen);
        script.GetVarFunctions().SetLayerInfo(&layers);
        script.GetVarFunctions().SetMessageInfo(&messages);
    };
    ScenarioResult result = RunScenario(run);
    ExpectVars(result, {{"f.w", "800"},
                        {"f.h", "600"},
                        {"f.fs", "1"},
                        {"f.ly.size", "2"},
                        {"f.ly.0.id", "bg"},
                        {"f.ly.0.left", "10"},
                        {"f.ly.0.width", "64"},
                        {"f.ly.0.alpha", "128"},
                        {"f.ly.0.visible", "1"},
                        {"f.ly.1.id", "bg.face"},
                        {"f.ly.1.xscale", "150"},
                        {"f.ly.1.yscale", "100"},
                        {"f.ly.1.visible", "0"},
                        {"f.map.size", "2"},
                        {"f.map.bg.alpha", "128"},
                        {"f.map.bg.face.xscale", "150"},
                        {"f.m.size", "4"},
                        // Text is written as it is: only keys and values escape their commas.
                        {"f.m.0", "\\,hello, world"},
                        {"f.m.1", "link,file,x.iet,target,*a\\,b"},
                        {"f.m.2", "*,here"},
                        {"f.m.3", "`,bad"},
                        {"f.all.size", "6"},
                        {"f.all.0", "font,size,24"},
                        {"f.all.2", "\\,hello, world"},
                        {"f.nolayer.size", "<unset>"},
                        {"f.fonts.size", "3"},
                        {"f.fonts.0", "Gothic"},
                        {"f.fonts.1", "Mincho"},
                        {"f.vfonts.size", "1"},
                        {"f.vfonts.0", "@Gothic"},
                        {"f.mono.size", "1"},
                        {"f.mono.0", "Mono"},
                        // No backlog yet: it reads as empty.
                        {"f.bl", "0"},
                        {"f.page.size", "<unset>"},
                        {"f.minus.size", "<unset>"}});
}

TEST(VarFunctions, WithoutProvidersNothingIsStored)
{
    // No setup is given, so nobody answers these queries. Even the sizes stay unset, which lets a
    // script tell a missing provider from an empty array, whose size is 0.
    Game game("[var name=f.w system=screen_width]\n[var name=f.ly system=get_layer_info]\n"
              "[var name=f.m system=get_message_tags id=main]\n[var name=f.fonts system=get_font]\n");
    ScenarioResult result = RunScenario(game.Run());
    ExpectVars(result, {{"f.w", "<unset>"}, {"f.ly.size", "<unset>"}, {"f.m.size", "<unset>"}, {"f.fonts.size", "<unset>"}});
}

}  // namespace
}  // namespace velmora::test
