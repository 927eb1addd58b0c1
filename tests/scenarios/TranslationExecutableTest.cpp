// Translations through the engine and its tools: velmora-translate writes a game's texts as a
// .po file, msgmerge brings it up to date after an edit, and the engine shows what it translates
// in the player's language.
#include "support/TestSupport.h"

#include "BASE/Encoding.h"
#include "graphics/ImageFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

const std::string kTranslateTool = (fs::path(VELMORA_EXECUTABLE).parent_path() / "velmora-translate").string();

// The page's blocks after a line with ruby and a link, then a Yes/No dialog whose question the
// headless engine prints on stderr.
const char* const kScript =
    "[&linetag allow=0]\n"
    "[chgmsg id=m]\n"
    "*start\n"
    "[ruby text=あさ]朝[/ruby]です。@\n"
    "[link label=yes]はい[/link]\n"
    "[var name=t.page system=get_message_tags id=m]\n"
    "[dialog title=題 message=終わりますか？ varname=t.quit]\n"
    "[exit]\n"
    "*yes\n"
    "[exit]\n";

struct Played {
    test::ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }
    // The page's text runs, joined.
    std::string PageText() const
    {
        std::string text;
        for (int i = 0; vars.count("t.page." + std::to_string(i)); ++i) {
            const std::string& block = vars.at("t.page." + std::to_string(i));
            if (block.rfind("\\,", 0) == 0)
                text += block.substr(2);
        }
        return text;
    }
};

// The environment's locale as LANG alone: whatever the test runner has set is cleared.
std::vector<std::string> Locale(const std::string& lang, const test::TempDir& work)
{
    return {"LANG=" + lang, "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "XDG_DATA_HOME=" + work.Path()};
}

Played Play(const test::TempDir& game, const std::string& lang, std::vector<std::string> extra = {})
{
    test::TempDir work;
    std::vector<std::string> args = {game.Path(), "-frames", "60", "-input", work.Write("input.txt", "20 click 5 5\n0 answer yes\n"),
                                     "-vars", work / "vars.txt", "-log", "2", "-savedir", work / "save", "-fsr",
                                     "-fixedstep", "-headless"};
    args.insert(args.end(), extra.begin(), extra.end());
    Played run;
    run.process = test::RunProcess(VELMORA_EXECUTABLE, args, Locale(lang, work));
    run.vars = test::ReadVarsFile(work / "vars.txt");
    return run;
}

// Writes msgstr for the entries whose msgid is each key, as a translator's editor would.
void Translate(const std::string& po, const std::map<std::string, std::string>& translations)
{
    std::string text = test::ReadFileBytes(po);
    for (const auto& [source, translation] : translations) {
        const std::string entry = "msgid \"" + source + "\"\nmsgstr \"\"";
        const size_t at = text.find(entry);
        ASSERT_NE(at, std::string::npos) << source << "\n" << text;
        text.replace(at, entry.size(), "msgid \"" + source + "\"\nmsgstr \"" + translation + "\"");
    }
    std::ofstream(po, std::ios::binary) << text;
}

test::ProcessResult Extract(const test::TempDir& game, const std::string& file)
{
    return test::RunProcess(kTranslateTool, {"extract", game.Path(), "-o", game / file});
}

const std::map<std::string, std::string> kEnglish = {
    {"[ruby text=あさ]朝[/ruby]です。", "It is [ruby text=morning]dawn[/ruby]."},
    {"はい", "Yes"},
    {"題", "Title"},
    {"終わりますか？", "Quit?"},
};

TEST(TranslationExecutable, TheToolWritesEveryTextWithItsLineIdAndPlace)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", kScript);
    test::ProcessResult extract = Extract(game, "tl/en.po");
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    const std::string po = test::ReadFileBytes(game / "tl/en.po");
    for (const char* entry : {"#: main.iet:4\nmsgctxt \"main.iet:start:0\"\nmsgid \"[ruby text=あさ]朝[/ruby]です。\"\n",
                              "msgctxt \"main.iet:start:1\"\nmsgid \"はい\"\n",
                              "msgctxt \"main.iet:start:2\"\nmsgid \"題\"\n",
                              "msgctxt \"main.iet:start:3\"\nmsgid \"終わりますか？\"\n",
                              "\"Language: en\\n\"\n"})
        EXPECT_NE(po.find(entry), std::string::npos) << entry << "\n" << po;
    // Debian's own tool reads it as a valid catalog.
    test::ProcessResult check = test::RunProcess("/usr/bin/msgfmt", {"-c", "-o", "/dev/null", game / "tl/en.po"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST(TranslationExecutable, ThePlayersLanguageShowsTranslatedLinesLinksAndDialogs)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", kScript);
    ASSERT_EQ(Extract(game, "tl/en.po").exitCode, 0);
    Translate(game / "tl/en.po", kEnglish);
    // A script that chooses for the player, as a config page does.
    test::TempDir chooser;
    chooser.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    chooser.Write("main.iet", "[var name=s.pref.language data=en]\n" + std::string(kScript));
    fs::copy(game / "tl", chooser / "tl");

    struct Case {
        const test::TempDir* game;
        const char* lang;
        const char* setting;
        const char* page;
        const char* dialog;
    } cases[] = {
        {&game, "C.UTF-8", "<unset>", "朝です。はい", "題: 終わりますか？ [yes/no]\n"},
        {&game, "en_US.UTF-8", "en", "It is dawn.Yes", "Title: Quit? [yes/no]\n"},
        {&game, "en", "en", "It is dawn.Yes", "Title: Quit? [yes/no]\n"},
        // No French translation: the script's own text, and no setting made for the player.
        {&game, "fr_FR.UTF-8", "<unset>", "朝です。はい", "題: 終わりますか？ [yes/no]\n"},
        {&chooser, "C.UTF-8", "en", "It is dawn.Yes", "Title: Quit? [yes/no]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.game == &chooser ? " chosen by the script" : ""));
        Played run = Play(*c.game, c.lang);
        EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
        EXPECT_EQ(run.Var("s.pref.language"), c.setting);
        EXPECT_EQ(run.PageText(), c.page);
        EXPECT_EQ(run.process.err, c.dialog);
    }
    // The translation's ruby is the translator's, and the link keeps its target.
    Played english = Play(game, "en_US.UTF-8");
    EXPECT_EQ(english.Var("t.page.1"), "ruby,text,morning");
    EXPECT_EQ(english.Var("t.page.5"), "link,file,main.iet,label,yes");
}

TEST(TranslationExecutable, AnEditedLineKeepsItsOldTranslationOnlyAsFuzzyAndShowsItsSource)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", kScript);
    ASSERT_EQ(Extract(game, "tl/en.po").exitCode, 0);
    Translate(game / "tl/en.po", kEnglish);

    // The author rewrites the first line; the template of the new script is merged in.
    std::string script = kScript;
    script.replace(script.find("です。"), std::string("です。").size(), "でした。");
    game.Write("main.iet", script);
    ASSERT_EQ(Extract(game, "game.pot").exitCode, 0);
    test::ProcessResult merge =
        test::RunProcess("/usr/bin/msgmerge", {"--quiet", "--update", "--backup=off", game / "tl/en.po", game / "game.pot"});
    ASSERT_EQ(merge.exitCode, 0) << merge.err;
    const std::string po = test::ReadFileBytes(game / "tl/en.po");
    const size_t edited = po.find("msgid \"[ruby text=あさ]朝[/ruby]でした。\"");
    ASSERT_NE(edited, std::string::npos) << po;
    EXPECT_NE(po.rfind("#, fuzzy", edited), std::string::npos) << po;
    EXPECT_NE(po.find("msgid \"はい\"\nmsgstr \"Yes\""), std::string::npos) << po;

    Played run = Play(game, "en_US.UTF-8");
    EXPECT_EQ(run.PageText(), "朝でした。Yes");
    EXPECT_EQ(run.process.err, "Title: Quit? [yes/no]\n");

    // velmora-check counts what the translation lacks, and lists it with -v.
    const std::string checker = (fs::path(VELMORA_EXECUTABLE).parent_path() / "velmora-check").string();
    test::ProcessResult counts = test::RunProcess(checker, {game.Path()});
    EXPECT_EQ(counts.exitCode, 1);
    EXPECT_NE(counts.err.find("tl/en.po: 0 entries for texts that are gone, 1 texts not translated"), std::string::npos)
        << counts.err;
    test::ProcessResult listed = test::RunProcess(checker, {"-v", game.Path()});
    EXPECT_NE(listed.err.find("main.iet(4): not translated in tl/en.po: [ruby text=あさ]朝[/ruby]でした。"),
              std::string::npos)
        << listed.err;
}

TEST(TranslationExecutable, AnEntryForALineThatIsGoneIsReported)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", "[&linetag allow=0]\n*start\nおはよう。@\n[exit]\n");
    game.Write("tl/en.po", "msgctxt \"main.iet:start:0\"\nmsgid \"おはよう。\"\nmsgstr \"Morning.\"\n\n"
                           "msgctxt \"main.iet:gone:0\"\nmsgid \"さようなら。\"\nmsgstr \"Goodbye.\"\n");
    const std::string checker = (fs::path(VELMORA_EXECUTABLE).parent_path() / "velmora-check").string();
    test::ProcessResult listed = test::RunProcess(checker, {"-v", game.Path()});
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(listed.err, "tl/en.po: 1 entries for texts that are gone, 0 texts not translated\n"
                          "tl/en.po: gone: main.iet:gone:0\n");
}

// A game that saves on its second page (a line with ruby and a printed name, and a link) and, when
// the save is there, loads it first. The name changes after the save, so that a page shown again
// shows the name it was read with.
const char* const kSavingScript =
    "[&linetag allow=0]\n"
    "[chgmsg id=m]\n"
    "[backlog allow=1]\n"
    "[var name=s.pref.selfvoicing data=1]\n"
    "[var name=t.saved system=file_exist file=slot1.dat save=1]\n"
    "[if estimate=\"t.saved == 1\"]\n"
    "[load file=slot1.dat]\n"
    "[/if]\n"
    "*start\n"
    "[var name=f.name data=太郎]\n"
    "一ページ目です。@\n"
    "[rp]\n"
    "[ruby text=に]二[/ruby]ページ目、[print data=$f.name]さん。[rt]\n"
    "[link label=yes]はい[/link][save file=slot1.dat]\n"
    "[var name=f.name data=花子]\n"
    "[var name=t.page system=get_message_tags id=m]\n"
    "[var name=t.log system=get_backlog_tags page=0]\n"
    "[stop]\n"
    "*yes\n"
    "[exit]\n";

const std::map<std::string, std::string> kSavingEnglish = {
    {"一ページ目です。", "Page one."},
    {"[ruby text=に]二[/ruby]ページ目、[print data=$f.name]さん。", "Page [ruby text=two]2[/ruby], [print data=$f.name]-san."},
    {"はい", "Yes"},
};

// The text runs of a page that get_message_tags or get_backlog_tags stored under `name`, joined.
std::string TextOf(const Played& run, const std::string& name)
{
    std::string text;
    for (int i = 0; run.vars.count(name + "." + std::to_string(i)); ++i) {
        const std::string& block = run.vars.at(name + "." + std::to_string(i));
        if (block.rfind("\\,", 0) == 0)
            text += block.substr(2);
    }
    return text;
}

// Whether one of the blocks stored under `name` is `block`.
bool Holds(const Played& run, const std::string& name, const std::string& block)
{
    for (int i = 0; run.vars.count(name + "." + std::to_string(i)); ++i) {
        if (run.vars.at(name + "." + std::to_string(i)) == block)
            return true;
    }
    return false;
}

// A save holds each line by its id and source: made in English it loads and reads in Japanese, and
// the other way. The restored page, the backlog and what self-voicing says are in the language of
// the load; the page looks exactly as the same page read in that language; printed values are the
// ones the line was read with.
TEST(TranslationExecutable, ASaveMadeInOneLanguageLoadsAndReadsInTheOther)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", kSavingScript);
    ASSERT_EQ(Extract(game, "tl/en.po").exitCode, 0);
    Translate(game / "tl/en.po", kSavingEnglish);

    struct Reading {
        const char* page;
        const char* ruby;
        const char* backlog;
        const char* said;
    };
    const std::map<std::string, Reading> readings = {
        {"C.UTF-8", {"二ページ目、太郎さん。はい", "ruby,text,に", "一ページ目です。", "にページ目、太郎さん。"}},
        {"en_US.UTF-8", {"Page 2, 太郎-san.Yes", "ruby,text,two", "Page one.", "Page two, 太郎-san."}},
    };
    std::map<std::string, std::string> readShots, loadedShots;
    for (const auto& [saved, loaded] : {std::pair<std::string, std::string>{"en_US.UTF-8", "C.UTF-8"},
                                        std::pair<std::string, std::string>{"C.UTF-8", "en_US.UTF-8"}}) {
        SCOPED_TRACE("saved in " + saved + ", loaded in " + loaded);
        test::TempDir work;
        auto play = [&](const std::string& lang, const std::string& saves, const std::string& shot) {
            Played run;
            run.process = test::RunProcess(
                VELMORA_EXECUTABLE,
                {game.Path(), "-frames", "50", "-input", work.Write("input.txt", "10 click 5 5\n"), "-vars",
                 work / "vars.txt", "-log", "2", "-savedir", saves, "-shots", "45:" + shot, "-tts", work / "tts.txt",
                 "-fsr", "-fixedstep", "-headless"},
                Locale(lang, work));
            run.vars = test::ReadVarsFile(work / "vars.txt");
            return run;
        };
        Played first = play(saved, work / "first", work / "read.png");
        EXPECT_EQ(first.process.err, "");
        EXPECT_EQ(TextOf(first, "t.page"), readings.at(saved).page);
        readShots[saved] = test::ReadFileBytes(work / "read.png");

        fs::create_directories(work / "second");
        fs::copy_file(work / "first/slot1.dat", work / "second/slot1.dat");
        Played second = play(loaded, work / "second", work / "loaded.png");
        EXPECT_EQ(second.process.err, "");
        const Reading& reading = readings.at(loaded);
        EXPECT_EQ(TextOf(second, "t.page"), reading.page);
        EXPECT_TRUE(Holds(second, "t.page", reading.ruby));
        EXPECT_EQ(TextOf(second, "t.log"), reading.backlog);
        EXPECT_NE(test::ReadFileBytes(work / "tts.txt").find(reading.said), std::string::npos)
            << test::ReadFileBytes(work / "tts.txt");
        EXPECT_EQ(second.Var("f.name"), "花子");
        loadedShots[loaded] = test::ReadFileBytes(work / "loaded.png");
    }
    for (const char* lang : {"C.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(lang);
        EXPECT_FALSE(readShots[lang].empty());
        EXPECT_TRUE(readShots[lang] == loadedShots[lang]) << "the restored page differs from the page read";
    }
    EXPECT_NE(readShots["C.UTF-8"], readShots["en_US.UTF-8"]);
}

// A page saved in a short language and loaded in a longer one shows what fits of its line, says
// the rest did not fit, and the game goes on from the saved place with one click as before.
TEST(TranslationExecutable, ARestoredPageTooLongInTheLanguageOfTheLoadShowsWhatFits)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", "[&linetag allow=0]\n[chgmsg id=m][font width=200 height=70]\n"
                           "[var name=t.saved system=file_exist file=s.dat save=1]\n"
                           "[if estimate=\"t.saved == 1\"]\n[load file=s.dat]\n[/if]\n"
                           "*start\nあいう。[save file=s.dat]\n@\n[rp]\nえお。\n"
                           "[var name=t.next system=get_message_tags id=m]\n[stop]\n");
    game.Write("tl/en.po", "msgid \"あいう。\"\nmsgstr \"A line far too long for the small window of this game.\"\n\n"
                           "msgid \"えお。\"\nmsgstr \"Next.\"\n");
    test::TempDir work;
    auto play = [&](const std::string& lang) {
        Played run;
        run.process = test::RunProcess(
            VELMORA_EXECUTABLE,
            {game.Path(), "-frames", "40", "-input", work.Write("input.txt", "20 click 5 5\n"), "-vars",
             work / "vars.txt", "-log", "2", "-savedir", work / "save", "-fsr", "-fixedstep", "-headless"},
            Locale(lang, work));
        run.vars = test::ReadVarsFile(work / "vars.txt");
        return run;
    };
    Played saved = play("C.UTF-8");
    EXPECT_EQ(saved.process.err, "");
    EXPECT_EQ(TextOf(saved, "t.next"), "えお。");
    Played loaded = play("en_US.UTF-8");
    // Where the line breaks is the font's: the rest named is some last words of it.
    EXPECT_EQ(loaded.process.err.rfind("main.iet(8): メッセージレイヤがあふれました。(", 0), 0u) << loaded.process.err;
    EXPECT_NE(loaded.process.err.find(" this game.)\n"), std::string::npos) << loaded.process.err;
    EXPECT_EQ(TextOf(loaded, "t.next"), "Next.");
}

// Pages read before the player switches the language show in the new one when the backlog opens:
// the view looks exactly as it does for a player who read them in that language.
TEST(TranslationExecutable, TheBacklogShowsEarlierPagesInTheLanguageChosenSince)
{
    const std::string head = "[&linetag allow=0]\n[chgmsg id=backlog][font left=0 top=120][/chgmsg]\n"
                             "[backlog allow=1]\n[chgmsg id=m]\n*start\n一ページ目です。@\n[rp]\n";
    const std::string tail = "[var name=t.log system=get_backlog_tags page=0]\n"
                             "[var name=t.text system=get_backlog_text page=0]\n二ページ目です。@\n[stop]\n";
    const std::string po = "msgid \"一ページ目です。\"\nmsgstr \"Page one.\"\n\nmsgid \"二ページ目です。\"\nmsgstr \"Page two.\"\n";
    struct Case {
        const char* name;
        const char* lang;
        std::string between;
        const char* backlog;
    } cases[] = {
        {"switched", "C.UTF-8", "[var name=s.pref.language data=en]\n", "Page one."},
        {"english", "en_US.UTF-8", "", "Page one."},
        {"japanese", "C.UTF-8", "", "一ページ目です。"},
    };
    std::map<std::string, std::string> shots;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir game;
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
        game.Write("main.iet", head + c.between + tail);
        game.Write("tl/en.po", po);
        test::TempDir work;
        test::ProcessResult process = test::RunProcess(
            VELMORA_EXECUTABLE,
            {game.Path(), "-frames", "45", "-input", work.Write("input.txt", "10 click 5 5\n30 wheel up\n"), "-vars",
             work / "vars.txt", "-log", "2", "-savedir", work / "save", "-shots", "40:" + work / "backlog.png", "-fsr",
             "-fixedstep", "-headless"},
            Locale(c.lang, work));
        EXPECT_EQ(process.err, "");
        Played run;
        run.vars = test::ReadVarsFile(work / "vars.txt");
        EXPECT_EQ(TextOf(run, "t.log"), c.backlog);
        EXPECT_EQ(run.Var("t.text.0"), c.backlog);
        shots[c.name] = test::ReadFileBytes(work / "backlog.png");
    }
    EXPECT_TRUE(shots["switched"] == shots["english"]) << "the backlog differs from one read in English";
    EXPECT_NE(shots["switched"], shots["japanese"]);
}

// A picture under tl/LANG/ with the game's own path stands in for it while that language is
// chosen; a picture the language lacks is the game's own.
TEST(TranslationExecutable, APictureOfTheChosenLanguageStandsInForTheGamesOwn)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("main.iet", "[&linetag allow=0]\n[lyc id=sign file=image/sign]\n[lyc id=sky file=image/sky]\n"
                           "[var name=t.layers system=get_layer_info style=map]\n[exit]\n");
    game.Write("image/sign.png", test::NoisePng(4, 4));
    game.Write("image/sky.png", test::NoisePng(6, 6));
    game.Write("tl/en/image/sign.png", test::NoisePng(8, 8));
    game.Write("tl/en.po", "msgid \"はい\"\nmsgstr \"Yes\"\n");
    struct Case {
        const char* lang;
        const char* sign;
    } cases[] = {{"C.UTF-8", "4"}, {"en_US.UTF-8", "8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Played run = Play(game, c.lang);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.Var("t.layers.sign.width"), c.sign);
        EXPECT_EQ(run.Var("t.layers.sky.width"), "6");
    }
}

TEST(TranslationExecutable, AShiftJisGameShowsAUtf8TranslationInItsOwnEncoding)
{
    test::TempDir game;
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\n");
    // 表示 ends in the byte 0x5C, which the line's source must keep whole.
    game.Write("main.iet", ConvertEncoding("[&linetag allow=0]\n[chgmsg id=m]\n*start\n表示です。@\n"
                                           "[var name=t.page system=get_message_tags id=m]\n[exit]\n",
                                           "UTF-8", "CP932"));
    ASSERT_EQ(Extract(game, "tl/ja.po").exitCode, 0);
    const std::string po = test::ReadFileBytes(game / "tl/ja.po");
    EXPECT_NE(po.find("msgid \"表示です。\""), std::string::npos) << po;
    Translate(game / "tl/ja.po", {{"表示です。", "ひょうじです。"}});
    Played run = Play(game, "ja_JP.UTF-8");
    EXPECT_EQ(run.PageText(), ConvertEncoding("ひょうじです。", "UTF-8", "CP932"));
    EXPECT_EQ(run.process.err, "");
}

// A game whose `say` macro prints a speaker's name, marked in tag.ini as text the player reads,
// and a `tell` macro just like it that is not marked.
const char* const kSpeakerTagRules = "[say]\n0=who\ntext=who\n[tell]\n0=who\n";
const char* const kSpeakerMacros = "*say\n[print data=$who]\n[rt]\n[return]\n*tell\n[print data=$who]\n[rt]\n[return]\n";
const char* const kSpeakerScript =
    "[&linetag allow=1 prefix=#]\n"
    "[chgmsg id=m]\n"
    "*start\n"
    "#say ハナ\n"
    "おはよう。[rt]\n"
    "#say レン\n"
    "#tell ハナ\n"
    "[say who=ハナ]\n"
    "[var name=t.who data=レン]\n"
    "[say who=$t.who]\n"
    "やあ。\n"
    "[var name=t.page system=get_message_tags id=m]\n"
    "[exit]\n";

void WriteSpeakerGame(const test::TempDir& game, const std::string& tagRules)
{
    game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    game.Write("tag.ini", tagRules);
    game.Write("macro.iet", kSpeakerMacros);
    game.Write("main.iet", kSpeakerScript);
}

// The entries of a .po file, each from its first line after a blank one, without those of `id`.
std::vector<std::string> EntriesWithout(const std::string& po, const std::string& id)
{
    std::vector<std::string> entries;
    for (size_t start = po.find("\n\n"); start != std::string::npos;) {
        const size_t end = po.find("\n\n", start + 2);
        std::string entry = po.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
        if (entry.find("msgctxt \"" + id + "\"") == std::string::npos)
            entries.push_back(entry);
        start = end;
    }
    return entries;
}

TEST(TranslationExecutable, AMarkedMacroAttributeIsOneTextPerValueBesideTheLines)
{
    test::TempDir marked, unmarked;
    WriteSpeakerGame(marked, kSpeakerTagRules);
    WriteSpeakerGame(unmarked, "[say]\n0=who\n[tell]\n0=who\n");
    ASSERT_EQ(Extract(marked, "tl/en.po").exitCode, 0);
    ASSERT_EQ(Extract(unmarked, "tl/en.po").exitCode, 0);
    const std::string po = test::ReadFileBytes(marked / "tl/en.po");
    // One entry per value, with every call that passes it; a value from an expression is not
    // one, and the unmarked macro has none.
    for (const char* entry : {"#: main.iet:4 main.iet:8\nmsgctxt \"say:who\"\nmsgid \"ハナ\"\n",
                              "#: main.iet:6\nmsgctxt \"say:who\"\nmsgid \"レン\"\n"})
        EXPECT_NE(po.find(entry), std::string::npos) << entry << "\n" << po;
    EXPECT_EQ(po.find("tell:"), std::string::npos) << po;
    EXPECT_EQ(po.find("$t.who"), std::string::npos) << po;
    // The lines keep the ids they have without the marking.
    const std::vector<std::string> lines = EntriesWithout(po, "say:who");
    EXPECT_EQ(lines, EntriesWithout(test::ReadFileBytes(unmarked / "tl/en.po"), "say:who"));
    EXPECT_NE(po.find("msgctxt \"main.iet:start:1\"\nmsgid \"やあ。\""), std::string::npos) << po;
    test::ProcessResult check = test::RunProcess("/usr/bin/msgfmt", {"-c", "-o", "/dev/null", marked / "tl/en.po"});
    EXPECT_EQ(check.exitCode, 0) << check.err;
}

TEST(TranslationExecutable, AMarkedMacroAttributeShowsInThePlayersLanguage)
{
    test::TempDir marked, unmarked;
    WriteSpeakerGame(marked, kSpeakerTagRules);
    WriteSpeakerGame(unmarked, "[say]\n0=who\n[tell]\n0=who\n");
    ASSERT_EQ(Extract(marked, "tl/en.po").exitCode, 0);
    Translate(marked / "tl/en.po", {{"ハナ", "Hana"}, {"レン", "Ren"}, {"おはよう。", "Morning."}, {"やあ。", "Hi."}});
    fs::copy(marked / "tl", unmarked / "tl");
    const std::string checker = (fs::path(VELMORA_EXECUTABLE).parent_path() / "velmora-check").string();
    test::ProcessResult complete = test::RunProcess(checker, {"-v", marked.Path()});
    EXPECT_EQ(complete.err, "");

    struct Case {
        const test::TempDir* game;
        const char* lang;
        const char* page;
    } cases[] = {
        // The unmarked `tell` keeps its words; a name kept in a variable is looked up too.
        {&marked, "en_US.UTF-8", "HanaMorning.RenハナHanaRenHi."},
        {&marked, "C.UTF-8", "ハナおはよう。レンハナハナレンやあ。"},
        // Without the marking the names are the script's, and the lines are translated as before.
        {&unmarked, "en_US.UTF-8", "ハナMorning.レンハナハナレンHi."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + (c.game == &unmarked ? " unmarked" : " marked"));
        Played run = Play(*c.game, c.lang);
        EXPECT_EQ(run.process.err, "");
        EXPECT_EQ(run.PageText(), c.page);
    }
}

// A mark on anything but a macro of the game is never read: the checker says so.
TEST(TranslationExecutable, TheCheckerReportsAMarkThatNoMacroReads)
{
    test::TempDir game;
    WriteSpeakerGame(game, std::string(kSpeakerTagRules) + "[dialog]\ntext=title\n[sya]\ntext=who\n");
    const std::string checker = (fs::path(VELMORA_EXECUTABLE).parent_path() / "velmora-check").string();
    test::ProcessResult check = test::RunProcess(checker, {game.Path()});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.err, "tag.ini(0): [dialog] is a tag of the engine: text= marks the attributes of macros only\n"
                         "tag.ini(0): text= marks the attributes of [sya], which is no macro of the game\n");
}

// A name the macro prints on its own is kept by its id and source like a line: a save made in
// one language shows it in the other. A name that looks like a tag is text in either language.
TEST(TranslationExecutable, ASavedPageShowsAMarkedNameInTheLanguageOfTheLoad)
{
    test::TempDir game;
    WriteSpeakerGame(game, kSpeakerTagRules);
    game.Write("main.iet", "[&linetag allow=1 prefix=#]\n"
                           "[chgmsg id=m]\n"
                           "[var name=t.saved system=file_exist file=slot1.dat save=1]\n"
                           "[if estimate=\"t.saved == 1\"]\n"
                           "[load file=slot1.dat]\n"
                           "[/if]\n"
                           "*start\n"
                           "#say ハナ\n"
                           "おはよう。[rt]\n"
                           "[say who=\"[謎]\"]\n"
                           "[save file=slot1.dat]\n"
                           "[var name=t.page system=get_message_tags id=m]\n"
                           "[stop]\n");
    ASSERT_EQ(Extract(game, "tl/en.po").exitCode, 0);
    Translate(game / "tl/en.po", {{"ハナ", "Hana"}, {"[謎]", "[Mystery]"}, {"おはよう。", "Morning."}});
    const std::map<std::string, std::string> pages = {{"C.UTF-8", "ハナおはよう。[謎]"},
                                                      {"en_US.UTF-8", "HanaMorning.[Mystery]"}};
    for (const auto& [saved, loaded] : {std::pair<std::string, std::string>{"en_US.UTF-8", "C.UTF-8"},
                                        std::pair<std::string, std::string>{"C.UTF-8", "en_US.UTF-8"}}) {
        SCOPED_TRACE("saved in " + saved + ", loaded in " + loaded);
        test::TempDir work;
        // Each run its own save folder: the language chosen in the first is not the second's.
        auto play = [&](const std::string& lang, const std::string& saves) {
            Played run;
            run.process = test::RunProcess(VELMORA_EXECUTABLE,
                                           {game.Path(), "-frames", "20", "-vars", work / "vars.txt", "-log", "2",
                                            "-savedir", saves, "-fsr", "-fixedstep", "-headless"},
                                           Locale(lang, work));
            run.vars = test::ReadVarsFile(work / "vars.txt");
            return run;
        };
        Played first = play(saved, work / "first");
        EXPECT_EQ(first.process.err, "");
        EXPECT_EQ(first.PageText(), pages.at(saved));
        fs::create_directories(work / "second");
        fs::copy_file(work / "first/slot1.dat", work / "second/slot1.dat");
        Played second = play(loaded, work / "second");
        EXPECT_EQ(second.process.err, "");
        EXPECT_EQ(second.PageText(), pages.at(loaded));
    }
}

}  // namespace
}  // namespace velmora
