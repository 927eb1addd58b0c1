// Self-voicing through the engine executable: the V key, what each click wait and a stop's links
// say (in order, once, ruby read as its reading) in the -tts transcript, the notice without a
// speech service, and Shift+C's copy of the page.
#include "GRAPHICS/PNG/CPng.h"
#include "GRAPHICS/CSurface.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <tuple>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {
namespace {

const char kThreePages[] =
    "[&linetag allow=0]\n"
    "[rp]First line.[rt][ruby text=かんじ]漢字[/ruby]を読む。@\n"
    "More of page one.@\n"
    "[rp]Second page.@\n"
    "[rp]Third page.@\n"
    "[stop]\n";

struct SpeechRun {
    std::vector<std::string> lines;  // the transcript
    std::map<std::string, std::string> vars;
    ProcessResult process;
};

// A page, then a choice of two links at a stop; each link leads to a page of its own.
const char kChoice[] =
    "[&linetag allow=0]\n"
    "[rp]The road forks.@\n"
    "[rp]Which way?[rt][link label=L]左へ[/link][link label=R]右へ[/link][stop]\n"
    "*L\n[rp]Went left.@\n[stop]\n"
    "*R\n[rp]Went right.@\n[stop]\n";

SpeechRun RunGame(TempDir& dir, const std::string& input, bool transcript, const char* script = kThreePages,
                  const char* systemLines = "", int frames = 24)
{
    dir.Write("game/system.ini", std::string("[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n") + systemLines +
                                     "[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    dir.Write("game/main.iet", script);
    std::vector<std::string> args{dir / "game", "-frames", std::to_string(frames), "-vars", dir / "vars.txt", "-log", "1",
                                  "-savedir", dir / "save", "-input", dir.Write("input.txt", input),
                                  "-fixedstep", "-headless"};
    if (transcript)
        args.insert(args.end(), {"-tts", dir / "tts.txt"});
    SpeechRun run;
    run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + dir.Path()});
    EXPECT_EQ(run.process.exitCode, 0) << run.process.err;
    run.vars = ReadVarsFile(dir / "vars.txt");
    std::istringstream text(transcript ? ReadFileBytes(dir / "tts.txt") : std::string());
    for (std::string line; std::getline(text, line);)
        run.lines.push_back(line);
    return run;
}

TEST(SpeechExecutable, EachWaitSaysWhatAppearedOnceAndInOrder)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> lines;
        const char* setting;
    };
    const Case cases[] = {
        {"off by default: nothing is said", "3 click 5 5\n6 click 5 5\n", {}, ""},
        {"on from the first wait: every wait once, ruby as its reading",
         "1 key v\n4 click 5 5\n7 click 5 5\n10 click 5 5\n",
         {"First line. かんじを読む。", "[cancel]", "More of page one.", "[cancel]", "Second page.", "[cancel]",
          "Third page."},
         "1"},
        {"turned off, then on again in a wait: that wait's page is said then",
         "1 key v\n4 click 5 5\n6 key v\n8 click 5 5\n10 click 5 5\n12 key v\n",
         {"First line. かんじを読む。", "[cancel]", "More of page one.", "[cancel]", "Third page."}, "1"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SpeechRun run = RunGame(dir, c.input, true);
        EXPECT_EQ(run.lines, c.lines) << c.name;
        EXPECT_EQ(run.vars["s.pref.selfvoicing"], c.setting) << c.name;
    }
}

TEST(SpeechExecutable, AStopSaysItsLinksOnceTheyHaveAppeared)
{
    TempDir dir;
    SpeechRun run = RunGame(dir, "1 key v\n4 click 5 5\n", true, kChoice);
    const std::vector<std::string> lines{"The road forks.", "[cancel]", "Which way? 左へ 右へ"};
    EXPECT_EQ(run.lines, lines);
}

// Shift+C copies the whole page (the transcript records each copy), self-voicing on or off; the
// chord leaves skipping off, and C alone copies nothing.
TEST(SpeechExecutable, ShiftCCopiesTheCurrentPage)
{
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"self-voicing off: the page so far, ruby as its reading",
         "3 click 5 5\n6 down shift\n6 key c\n7 up shift\n",
         {"[clipboard] First line. かんじを読む。More of page one."}},
        {"self-voicing on: what is said, then the copy",
         "1 key v\n5 down shift\n5 key c\n6 up shift\n8 click 5 5\n",
         {"First line. かんじを読む。", "[clipboard] First line. かんじを読む。", "[cancel]", "More of page one."}},
        {"C without Shift copies nothing", "3 key c\n", {}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SpeechRun run = RunGame(dir, c.input, true);
        EXPECT_EQ(run.lines, c.lines) << c.name;
    }
}

// Shift pressed on its own first starts command skip, which reads on through pages read before;
// the C that follows copies the page that was showing when Shift went down, not the one the skip
// reached.
TEST(SpeechExecutable, ShiftHeldBeforeCCopiesThePageShiftWentDownOn)
{
    TempDir dir;
    RunGame(dir, "3 click 5 5\n6 click 5 5\n9 click 5 5\n", false);  // every page read once
    SpeechRun run = RunGame(dir, "3 click 5 5\n6 down shift\n12 key c\n13 up shift\n", true);
    EXPECT_EQ(run.lines, std::vector<std::string>{"[clipboard] First line. かんじを読む。More of page one."});
    EXPECT_EQ(run.vars["s.status.commandskip"], "0");
}

TEST(SpeechExecutable, WithoutASpeechServiceTurningItOnSaysWhyOnce)
{
    TempDir dir;
    SpeechRun run = RunGame(dir, "1 key v\n3 key v\n5 key v\n", false);
    const std::string notice = "no speech service is available";
    const size_t first = run.process.err.find(notice);
    ASSERT_NE(first, std::string::npos) << run.process.err;
    EXPECT_EQ(run.process.err.find(notice, first + 1), std::string::npos) << run.process.err;
    EXPECT_EQ(run.vars["s.pref.selfvoicing"], "1");
}

// Three buttons and a slider under a choice of two links: the focus reads each item's
// alternative text, a link without one by its own text (a ruby group as its reading), and skips
// the button that has neither.
const char kFocus[] =
    "[&linetag allow=0]\n"
    "[lyc id=ok file=red alt=決定ボタン][lyprop id=ok left=10 top=180]\n"
    "[lyc id=plain file=red][lyprop id=plain left=100 top=180]\n"
    "[lyc id=back file=red alt=\"Back to the title\"][lyprop id=back left=200 top=180]\n"
    "[flip]\n"
    "[setonclick id=ok handler=debugprint data=ok][setonclick id=plain handler=debugprint data=plain]\n"
    "[setonclick id=back handler=debugprint data=back]\n"
    "[slider id=loud x=250 y=190 width=60 background_path=track controller_path=knob var_min=0 var_max=10 var_name=f.v "
    "alt=Loudness]\n"
    "[rp]Choose.[rt][link label=L alt=\"Go left\"]左へ[/link][link label=R][ruby text=みぎ]右[/ruby]へ[/link][stop]\n"
    "*L\n[rp]Went left.@\n[stop]\n"
    "*R\n[rp]Went right.@\n[stop]\n";

// The buttons' picture, and the slider's track and knob.
void WriteButtonImage(TempDir& dir)
{
    for (const auto& [name, width, height] : {std::tuple{"red", 40, 30}, {"track", 60, 10}, {"knob", 10, 10}}) {
        CSurface surface;
        ASSERT_FALSE(surface.create(width, height, ISurface::PIXEL_ARGB32));
        surface.fill(0xFFFF0000u);
        std::string png;
        ASSERT_FALSE(CPng().saveSimple(surface, png, -1));
        dir.Write(std::string("game/") + name + ".png", png);
    }
}

TEST(SpeechExecutable, TheFocusReadsEachItemsAlternativeTextOrALinksOwnText)
{
    TempDir dir;
    WriteButtonImage(dir);
    SpeechRun run = RunGame(dir, "1 key v\n4 key tab\n6 key tab\n8 key tab\n10 key tab\n12 key tab\n14 key tab\n"
                            "16 key tab\n", true, kFocus);
    const std::vector<std::string> lines{"Choose. 左へ みぎへ", "Go left", "みぎへ", "決定ボタン", "Back to the title",
                                         "Loudness, 0%", "Go left"};
    EXPECT_EQ(run.lines, lines);
}

// The alternative texts written in the script are texts to translate: extract writes each as
// tag:alt beside the lines (whose ids stay as they were), and the focus says them in the
// player's language.
TEST(SpeechExecutable, TheFocusSaysAlternativeTextsInThePlayersLanguage)
{
    TempDir dir;
    WriteButtonImage(dir);
    dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
    dir.Write("game/main.iet", kFocus);
    ProcessResult extract =
        RunProcess((std::filesystem::path(VELMORA_EXECUTABLE).parent_path() / "velmora-translate").string(),
                   {"extract", dir / "game", "-o", dir / "game.pot"});
    ASSERT_EQ(extract.exitCode, 0) << extract.err;
    const std::string pot = ReadFileBytes(dir / "game.pot");
    for (const char* entry : {"msgctxt \"lyc:alt\"\nmsgid \"決定ボタン\"", "msgctxt \"lyc:alt\"\nmsgid \"Back to the title\"",
                              "msgctxt \"slider:alt\"\nmsgid \"Loudness\"", "msgctxt \"link:alt\"\nmsgid \"Go left\"",
                              "msgctxt \"main.iet::0\"\nmsgid \"Choose.\"", "msgctxt \"main.iet::1\"\nmsgid \"左へ\""})
        EXPECT_NE(pot.find(entry), std::string::npos) << entry << "\n" << pot;
    dir.Write("game/tl/xx.po", "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                               "msgctxt \"lyc:alt\"\nmsgid \"決定ボタン\"\nmsgstr \"OK button\"\n\n"
                               "msgctxt \"lyc:alt\"\nmsgid \"Back to the title\"\nmsgstr \"Retour au titre\"\n\n"
                               "msgctxt \"slider:alt\"\nmsgid \"Loudness\"\nmsgstr \"Volume\"\n\n"
                               "msgctxt \"link:alt\"\nmsgid \"Go left\"\nmsgstr \"À gauche\"\n");
    const std::string focus = "1 key v\n4 key tab\n6 key tab\n8 key tab\n10 key tab\n12 key tab\n14 key tab\n";
    struct Case {
        const char* language;
        std::vector<std::string> said;
    } cases[] = {
        {"", {"Choose. 左へ みぎへ", "Go left", "みぎへ", "決定ボタン", "Back to the title", "Loudness, 0%"}},
        {"xx", {"Choose. 左へ みぎへ", "À gauche", "みぎへ", "OK button", "Retour au titre", "Volume, 0%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // A folder of its own: self-voicing, turned on with V, is a setting the next run keeps.
        TempDir folder;
        WriteButtonImage(folder);
        std::filesystem::copy(dir / "game/tl", folder / "game/tl", std::filesystem::copy_options::recursive);
        SpeechRun run = RunGame(folder, focus, true,
                                (std::string("[var name=s.pref.language data=") + c.language + "]\n" + kFocus).c_str());
        EXPECT_EQ(run.lines, c.said);
    }
}

// Two sliders at a stop: one with an alternative text, its variable at 4 of 0 … 10; one without,
// over 100 … 200. The focus coming to a slider says its text and its value as a percentage of its
// track; each step with Left or Right says the new value alone (cutting what was being said),
// the end of the track included.
const char kSliders[] =
    "[&linetag allow=0][var name=f.v data=4][var name=f.w data=100]\n"
    "[slider id=loud x=20 y=100 width=60 background_path=track controller_path=knob var_min=0 var_max=10 var_name=f.v "
    "alt=\"Reading speed\"]\n"
    "[slider id=bare x=20 y=150 width=60 background_path=track controller_path=knob var_min=100 var_max=200 "
    "var_name=f.w]\n"
    "[rp]Sliders.[stop]\n";

TEST(SpeechExecutable, AFocusedSliderSaysItsValueAndEachStep)
{
    struct Case {
        const char* name;
        const char* keys;  // after self-voicing on (frame 1) and Tab to the first slider (frame 4)
        std::vector<std::string> lines;
        const char* v;
        const char* w;
    };
    const Case cases[] = {
        {"arriving", "", {"Sliders.", "Reading speed, 40%"}, "4", "100"},
        {"stepping on and back", "6 key right\n8 key right\n10 key left\n",
         {"Sliders.", "Reading speed, 40%", "50%", "60%", "50%"}, "5", "100"},
        {"without alt: the value alone; a step at the start of the track says the start again",
         "6 key tab\n8 key left\n10 key right\n",
         {"Sliders.", "Reading speed, 40%", "0%", "0%", "10%"}, "4", "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteButtonImage(dir);
        SpeechRun run = RunGame(dir, std::string("1 key v\n4 key tab\n") + c.keys, true, kSliders);
        EXPECT_EQ(run.lines, c.lines);
        EXPECT_EQ(run.vars["f.v"], c.v);
        EXPECT_EQ(run.vars["f.w"], c.w);
    }
}

// The alternative texts come back with the layers and links of a loaded save: the first run
// saves at the choice after an opening page, the second loads it while on that page.
TEST(SpeechExecutable, ALoadedSaveKeepsTheAlternativeTexts)
{
    TempDir dir;
    WriteButtonImage(dir);
    const std::string script = std::string("[&linetag allow=0]\n[rp]Opening.@\n") + (kFocus + 19);
    RunGame(dir, "2 click 5 5\n6 key f6\n", false, script.c_str(), "PLAYER_KEYS=1\n");
    ASSERT_TRUE(std::filesystem::exists(dir / "save/quicksave.dat"));
    // The load fades in over 500 ms (30 frames).
    SpeechRun second = RunGame(dir, "2 key f9\n40 key v\n44 key tab\n46 key tab\n48 key tab\n50 key tab\n52 key tab\n",
                               true, script.c_str(), "PLAYER_KEYS=1\n", 58);
    const std::vector<std::string> lines{"Choose. 左へ みぎへ", "Go left", "みぎへ", "決定ボタン", "Back to the title"};
    EXPECT_EQ(second.lines, lines);
}

// A click while a page is being said cuts it off ("[cancel]"), and the next page is said; the
// first utterance lasts 0.3 s and 25 units at 14 a second (2.1 s, 128 frames), so a click after
// that cuts nothing.
TEST(SpeechExecutable, AClickDuringSpeechCutsItAndTheNextPageIsSaid)
{
    struct Case {
        const char* name;
        const char* input;
        int frames;
        std::vector<std::string> lines;
    } cases[] = {
        {"a click while it lasts", "1 key v\n4 click 5 5\n", 24, {"First line. かんじを読む。", "[cancel]", "More of page one."}},
        {"a click after it ended", "1 key v\n140 click 5 5\n", 150, {"First line. かんじを読む。", "More of page one."}},
        {"turning self-voicing off", "1 key v\n4 key v\n", 24, {"First line. かんじを読む。", "[cancel]"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SpeechRun run = RunGame(dir, c.input, true, kThreePages, "", c.frames);
        EXPECT_EQ(run.lines, c.lines) << c.name;
    }
}

// A speech-dispatcher of the test's own, on a socket in `dir`: its one output module writes each
// utterance's text, rate and voice (man, its default, or woman) as a line of dir/spoken.txt instead of making sound (libao's null
// driver takes the audio it never gets). Stopped when the object goes.
class PrivateSpeechService {
public:
    static constexpr const char* kDaemon = "/usr/bin/speech-dispatcher";
    static constexpr const char* kModules = "/usr/lib/speech-dispatcher-modules";

    static bool Installed()
    {
        return access(kDaemon, X_OK) == 0 && access((std::string(kModules) + "/sd_generic").c_str(), X_OK) == 0;
    }

    explicit PrivateSpeechService(TempDir& dir) : m_socket(dir / "speechd.sock")
    {
        dir.Write("speechd/speechd.conf", "LogLevel 4\nLogDir \"" + dir / "log" +
                                              "\"\nAudioOutputMethod \"libao\"\n"
                                              "AddModule \"record\" \"sd_generic\" \"record.conf\"\n"
                                              "DefaultModule record\n");
        dir.Write("speechd/modules/record.conf",
                  "GenericExecuteSynth \"echo \\'$DATA\\' rate=$RATE voice=$VOICE >> " + dir / "spoken.txt" +
                      "\"\nGenericLanguage \"en\" \"en\" \"utf-8\"\nAddVoice \"en\" \"MALE1\" \"man\"\n"
                      "AddVoice \"en\" \"FEMALE1\" \"woman\"\n");
        dir.Write("home/.libao", "default_driver=null\n");
        std::filesystem::create_directories(dir / "log");
        const std::vector<std::string> args{kDaemon, "-s", "-t", "10", "-c", "unix_socket", "-S", m_socket,
                                            "-C", dir / "speechd", "-m", kModules, "-L", dir / "log"};
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::string home = "HOME=" + dir / "home", path = "PATH=/usr/bin:/bin";
        char* envp[] = {home.data(), path.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = dir / "log/daemon.txt";
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&m_pid, kDaemon, &actions, nullptr, argv.data(), envp) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PrivateSpeechService()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // Whether the socket appeared within `seconds`.
    bool Ready(double seconds) const { return WaitFor(seconds, [this] { return std::filesystem::exists(m_socket); }); }
    const std::string& Socket() const { return m_socket; }

    static bool WaitFor(double seconds, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    std::string m_socket;
    pid_t m_pid = -1;
};

// With a speech service to talk to, the page reaches it with the player's rate, and nothing is
// said about a missing service.
TEST(SpeechExecutable, ARealSpeechServiceHearsThePage)
{
    if (!PrivateSpeechService::Installed())
        GTEST_SKIP() << "speech-dispatcher is not installed: nothing to speak to";
    TempDir dir;
    PrivateSpeechService service(dir);
    ASSERT_TRUE(service.Ready(5.0)) << ReadFileBytes(dir / "log/daemon.txt");
    dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
    dir.Write("game/main.iet", "[&linetag allow=0][var name=s.pref.selfvoicing data=1][var name=s.pref.speech.rate data=50]\n"
                               "[rp]Spoken for real.@\n[stop]\n");
    // Paced frames (no fixed step): the service has half a second to take the utterance.
    const ProcessResult run = RunProcess(
        VELMORA_EXECUTABLE,
        {dir / "game", "-frames", "30", "-log", "1", "-savedir", dir / "save", "-headless"},
        {"XDG_DATA_HOME=" + dir.Path(), "SPEECHD_ADDRESS=unix_socket:" + service.Socket()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("no speech service"), std::string::npos) << run.err;
    const std::string spoken = dir / "spoken.txt";
    EXPECT_TRUE(PrivateSpeechService::WaitFor(5.0, [&] {
        return ReadFileBytes(spoken).find("Spoken for real.") != std::string::npos;
    })) << ReadFileBytes(spoken) << ReadFileBytes(dir / "log/speech-dispatcher.log");
    EXPECT_EQ(ReadFileBytes(spoken).find("rate=0"), std::string::npos) << ReadFileBytes(spoken);
}

// The player's voice, by its type or by its name, goes to the service (the transcript records
// it); cleared back to empty, the next page is in the service's default voice again.
const char kVoiceCleared[] =
    "[&linetag allow=0][var name=s.pref.selfvoicing data=1][var name=s.pref.speech.voice data=%s]\n"
    "[rp]In her voice.@\n"
    "[var name=s.pref.speech.voice data=\"\"][rp]In the default voice.@\n[stop]\n";

TEST(SpeechExecutable, AClearedVoiceGoesBackToTheServicesDefault)
{
    const auto script = [](const std::string& voice) {
        std::string text = kVoiceCleared;
        return text.replace(text.find("%s"), 2, voice);
    };
    {
        TempDir dir;
        const SpeechRun run = RunGame(dir, "20 click 5 5\n", true, script("female1").c_str());
        const std::vector<std::string> lines{"[settings] rate=0 volume=100 voice=female1", "In her voice.", "[cancel]",
                                             "[settings] rate=0 volume=100 voice=", "In the default voice."};
        EXPECT_EQ(run.lines, lines);
    }
    if (!PrivateSpeechService::Installed())
        GTEST_SKIP() << "speech-dispatcher is not installed: nothing to speak to";
    for (const char* voice : {"female1", "woman"}) {
        SCOPED_TRACE(voice);
        TempDir dir;
        PrivateSpeechService service(dir);
        ASSERT_TRUE(service.Ready(5.0)) << ReadFileBytes(dir / "log/daemon.txt");
        dir.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=320\nHEIGHT=240\n");
        dir.Write("game/main.iet", script(voice));
        // Paced frames: the service has two thirds of a second to take the first page.
        const ProcessResult run = RunProcess(
            VELMORA_EXECUTABLE,
            {dir / "game", "-frames", "60", "-log", "1", "-savedir", dir / "save", "-input",
             dir.Write("input.txt", "40 click 5 5\n"), "-headless"},
            {"XDG_DATA_HOME=" + dir.Path(), "SPEECHD_ADDRESS=unix_socket:" + service.Socket()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string spoken = dir / "spoken.txt";
        EXPECT_TRUE(PrivateSpeechService::WaitFor(5.0, [&] {
            return ReadFileBytes(spoken).find("In the default voice.") != std::string::npos;
        })) << ReadFileBytes(spoken);
        // Each line: the text, the rate, the voice.
        std::map<std::string, std::string> voices;
        std::istringstream heard(ReadFileBytes(spoken));
        for (std::string line; std::getline(heard, line);)
            voices[line.substr(0, line.find(" rate="))] = line.substr(line.rfind(" voice=") + 7);
        EXPECT_EQ(voices["In her voice."], "woman") << ReadFileBytes(spoken);
        EXPECT_EQ(voices["In the default voice."], "man") << ReadFileBytes(spoken);
    }
}

}  // namespace
}  // namespace velmora::test
