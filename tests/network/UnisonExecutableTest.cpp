// The unison tag through the engine executable, against an in-memory save store the test starts.
#include "network/TestServer.h"
#include "support/TestSupport.h"

#include "FILE/CSerializer.h"
#include "SAVE/SaveFile.h"
#include "SCRIPT/CMainScript.h"
#include "VARIABLES/CKelVariables.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <filesystem>
#include <map>
#include <optional>

namespace velmora::test {
namespace {

// Runs the engine executable as a child process and judges the unison tag from outside: by the
// script variables dumped at exit, the files in the save folder, the error output and the requests
// the store recorded. A test first fills the store with Seed and the save folder with Local, then
// calls Play, which starts the server, runs the script and loads the variables. Var and Requests
// have something to report only after that. Case builds the script lines and leaves each outcome
// in its own f. variable, so one run can hold several cases that build on each other.
constexpr int64_t kServerTime = 1700000000;

// Whole seconds only. A file that cannot be examined gives -1, which matches none of the times the
// tests expect.
int64_t WriteTime(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_mtime) : -1;
}

void SetWriteTime(const std::string& path, int64_t seconds)
{
    // Zeroed, so the nanoseconds stay 0 and the time lands on an exact second.
    struct timespec times[2] {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every recorded request of the store, in order.
std::vector<std::string> Requests(const TempDir& records)
{
    std::vector<std::string> requests;
    // Files are numbered from 0 without gaps. The first missing or empty one ends the list, so a
    // gap would hide every request after it.
    for (int n = 0;; ++n) {
        std::string bytes = ReadFileBytes(records / ("request-" + std::to_string(n) + ".bin"));
        if (bytes.empty())
            return requests;
        requests.push_back(bytes);
    }
}

// A game save a load of the test's game takes: its caret in `file`, `marker` in a variable.
std::string GameSave(const std::string& marker, const std::string& file = "main.iet")
{
    CMainScript::CCaret caret;
    caret.file = file;
    CSerializer document;
    document.Write(caret, 3);
    CKelVariables variables;
    variables.SetString("f.marker", marker);
    document.Write(variables, 30);
    return WrapSaveFile(kSaveGame, document.FinishToString());
}

std::string RequestLine(const std::string& request)
{
    // Without a line break, find gives npos and substr returns the whole request.
    return request.substr(0, request.find("\r\n"));
}

class UnisonExecutableTest : public ::testing::Test {
protected:
    const std::string kSaveDoc = GameSave(std::string("server copy \0 with bytes", 24));

    // Seeds the store (name -> time, bytes; no bytes: claimed but not deliverable), starts it,
    // then runs a UTF-8 game whose main.iet is `main` ({URL} is the store's address) in real
    // time, at most 1200 frames; the script ends itself with `exit`.
    ProcessResult Play(std::string main, const std::vector<std::string>& extra = {})
    {
        // The server must be running before the script is written, since its address goes into the
        // text. The fixture owns it, so it stays up after Play returns.
        server = std::make_unique<TestServer>(std::vector<std::string>{"--seed", seed.Path(), "--record", records.Path()},
                                              "unison_server.py");
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(server->Port(), 0) << "store did not start";
        // Searches from the start each time until no placeholder is left; 5 is the length of
        // {URL}.
        for (size_t at; (at = main.find("{URL}")) != std::string::npos;)
            main.replace(at, 5, server->Url(""));
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.Write("main.iet", main);
        // The variable dump goes to the work folder, which keeps the save folder for the game's
        // own files.
        std::vector<std::string> args{game.Path(), "-frames", "1200", "-vars", work / "vars.txt", "-log", "2",
                                      "-savedir", save.Path()};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-headless");
        // The XDG data folder is redirected too, so the run does not use the data folder of the
        // user running the tests.
        ProcessResult result = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
        vars = ReadVarsFile(work / "vars.txt");
        return result;
    }

    // A null pointer writes the time alone, whereas an empty string would still write an empty
    // file beside it.
    void Seed(const std::string& name, int64_t time, const std::string* bytes)
    {
        seed.Write(name + ".time", std::to_string(time));
        if (bytes)
            seed.Write(name, *bytes);
    }

    // The time is set after the write, because writing itself would stamp the file with the
    // current time.
    std::string Local(const std::string& name, const std::string& bytes, int64_t time)
    {
        std::string path = save.Write(name, bytes);
        SetWriteTime(path, time);
        return path;
    }

    // Tells a variable the script never reached apart from one that is empty or still "none".
    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        return it == vars.end() ? "<unset>" : it->second;
    }

    // Members are destroyed in reverse order, so the server goes before the folders it was given.
    TempDir seed, records, game, work, save;
    std::unique_ptr<TestServer> server;
    std::map<std::string, std::string> vars;
};

// Each case: s.result is set to "none", unison runs, the result is copied.
std::string Case(const std::string& name, const std::string& attributes)
{
    // The attributes are pasted in as they are, so the caller must quote a value that contains a
    // space.
    return "[var name=s.result data=none]\n[unison " + attributes + "]\n[var name=f." + name + " data=$s.result]\n";
}

// All five cases run in one game, in order: "again" relies on the file that "down" has just
// written. Success leaves s.result alone, so "none" is the expected result of every case but "ng".
TEST_F(UnisonExecutableTest, TheNewerSideWinsAndTheStoresNgTextIsTheResult)
{
    Seed("srv.sav", kServerTime, &kSaveDoc);
    Seed("eq.sav", kServerTime, &kSaveDoc);
    const std::string older = WrapSaveFile(kSaveGame, "older");
    Seed("up.sav", 1000, &older);
    const std::string mine = WrapSaveFile(kSaveGame, "my newer game");
    // Same time but different bytes, so a transfer in either direction would show up in the file
    // or in the request list.
    Local("eq.sav", "local copy, same time", kServerTime);
    // 1700000050 against the store's 1000: the local side is newer and must be uploaded.
    Local("up.sav", mine, kServerTime + 50);

    const std::string credentials = "appname=\"my game\" id=alice pass=secret";
    ProcessResult run = Play(Case("down", "file=srv.sav server={URL}/store?v=2 " + credentials) +
                             Case("ng", "file=srv.sav server={URL}/store appname=x id=alice pass=wrong") +
                             Case("eq", "file=eq.sav server={URL}/store " + credentials) +
                             Case("up", "file=up.sav server={URL}/store " + credentials) +
                             Case("again", "file=srv.sav server={URL}/store " + credentials) + "[exit]\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // No local file: the server's copy, byte for byte, with the server's time.
    EXPECT_EQ(Var("f.down"), "none");
    EXPECT_TRUE(ReadFileBytes(save / "srv.sav") == kSaveDoc);
    // Taking over the server's time is what makes the later "again" case compare as equal.
    EXPECT_EQ(WriteTime(save / "srv.sav"), kServerTime);
    EXPECT_EQ(Var("f.ng"), "ユーザーかパスワードが違います");
    EXPECT_NE(run.err.find("[unison] ユーザーかパスワードが違います"), std::string::npos) << run.err;
    EXPECT_EQ(Var("f.eq"), "none");
    EXPECT_EQ(ReadFileBytes(save / "eq.sav"), "local copy, same time");
    EXPECT_EQ(Var("f.up"), "none");
    // The downloaded file took the server's time: nothing goes back up.
    EXPECT_EQ(Var("f.again"), "none");

    const std::vector<std::string> requests = Requests(records);
    std::vector<std::string> lines;
    for (const std::string& request : requests)
        lines.push_back(RequestLine(request));
    // Seven requests for five cases: "down" asks for info and then fetches, "up" asks and then
    // posts, and the other three stop after info.
    const std::vector<std::string> expected{
        "GET /store?v=2&mode=info&appname=my%20game&id=alice&pass=secret&filename=srv.sav HTTP/1.1",
        "GET /store?v=2&mode=down&appname=my%20game&id=alice&pass=secret&filename=srv.sav HTTP/1.1",
        "GET /store?mode=info&appname=x&id=alice&pass=wrong&filename=srv.sav HTTP/1.1",
        "GET /store?mode=info&appname=my%20game&id=alice&pass=secret&filename=eq.sav HTTP/1.1",
        "GET /store?mode=info&appname=my%20game&id=alice&pass=secret&filename=up.sav HTTP/1.1",
        "POST /store HTTP/1.1",
        "GET /store?mode=info&appname=my%20game&id=alice&pass=secret&filename=srv.sav HTTP/1.1",
    };
    EXPECT_EQ(lines, expected);

    // The upload: every field in order, values unencoded, the file as it is on disk.
    ASSERT_GE(requests.size(), 6u);
    // The sixth request is the POST, following the info request for up.sav.
    const std::string& upload = requests[5];
    const std::string body = upload.substr(upload.find("\r\n\r\n") + 4);
    // Listed in the order they must appear, because the search below only moves forward. The file
    // time is that of the local copy, 1700000050.
    std::vector<std::pair<std::string, std::string>> parts{
        {"name=\"mode\"", "up"},
        {"name=\"appname\"", "my game"},
        {"name=\"id\"", "alice"},
        {"name=\"pass\"", "secret"},
        {"name=\"filename\"", "up.sav"},
        {"name=\"filetime\"", std::to_string(kServerTime + 50)},
        {"name=\"file\"; filename=\"up.sav\"\r\nContent-Type: application/octet-stream", mine},
    };
    size_t at = 0;
    for (const auto& [header, value] : parts) {
        const std::string part = "Content-Disposition: form-data; " + header + "\r\n\r\n" + value + "\r\n";
        const size_t found = body.find(part, at);
        EXPECT_NE(found, std::string::npos) << header << "\n" << body;
        // Moving past each match enforces the order. A missing part leaves the position alone, so
        // the remaining parts are still checked.
        if (found != std::string::npos)
            at = found + part.size();
    }
    EXPECT_NE(upload.find("\r\nContent-Type: multipart/form-data; boundary="), std::string::npos);
}

// A download that fails, or that is not a save a load would take whole as the kind of file it
// replaces, leaves the local save as it was; the server's time is not taken either.
TEST_F(UnisonExecutableTest, AFailedDownloadLeavesTheSaveByteIdentical)
{
    std::string eight = WrapSaveFile(kSaveGame, "");
    ASSERT_EQ(eight.size(), 8u);
    const std::string communication = "サーバとの通信中に問題が発生しました";
    const std::string invalid = "ダウンロード中にサーバが不正な応答を返しました";
    struct Download {
        const char* file;
        std::optional<std::string> served;  // none: claimed, then 404
        const std::string& says;
    } cases[] = {
        {"gone.sav", std::nullopt, communication},
        {"cut.sav", kSaveDoc, communication},  // half of it, then the connection closes
        {"junk.sav", std::string("not a save file at all"), invalid},
        {"eight.sav", eight, invalid},  // the envelope and nothing after it
        {"kind.sav", WrapSaveFile(kSaveGlobal, ""), invalid},
        {"climbs.sav", GameSave("escape", "../x.iet"), invalid},
        {"gamefile.sav", GameSave("missing", "removed.iet"), invalid},
    };
    std::string main;
    for (const Download& c : cases) {
        Seed(c.file, kServerTime, c.served ? &*c.served : nullptr);
        Local(c.file, std::string("my ") + c.file, 1000);
        main += Case(std::string(c.file).substr(0, std::string(c.file).find('.')),
                     std::string("file=") + c.file + " server={URL}/store appname=a id=alice pass=secret");
    }
    ProcessResult run = Play(main + "[exit]\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    for (const Download& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string name = std::string(c.file).substr(0, std::string(c.file).find('.'));
        EXPECT_EQ(Var("f." + name), c.says);
        EXPECT_EQ(ReadFileBytes(save / c.file), std::string("my ") + c.file);
        EXPECT_EQ(WriteTime(save / c.file), 1000);
    }
    for (const auto& entry : std::filesystem::directory_iterator(save.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".sav."), std::string::npos) << entry.path();
    EXPECT_NE(run.err.find("main.iet(2): [unison] " + communication), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("[unison] " + invalid), std::string::npos) << run.err;
}

TEST_F(UnisonExecutableTest, UnreachableSilentAndBrokenStoresAreReportedAndTheGameGoesOn)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/store";
    // -httptimeout 500 makes the idle time-out half a second and the deadline 2.5 s.
    ProcessResult run = Play(Case("silent", "file=a.sav server={URL}/silent id=alice pass=secret") +
                                 Case("trickle", "file=a.sav server={URL}/trickle id=alice pass=secret") +
                                 Case("refused", "file=a.sav server=" + refused + " id=alice pass=secret") +
                                 Case("badinfo", "file=a.sav server={URL}/nothing id=alice pass=secret") +
                                 Case("outside", "file=../a.sav server={URL}/store id=alice pass=secret") +
                                 "[var name=f.after data=1]\n[exit]\n",
                             {"-httptimeout", "500"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Var("f.silent"), "サーバとの通信中に問題が発生しました");
    EXPECT_EQ(Var("f.trickle"), "サーバとの通信中に問題が発生しました");  // never idle, but too slow
    EXPECT_EQ(Var("f.refused"), "サーバへの接続に失敗しました");
    EXPECT_EQ(Var("f.badinfo"), "情報取得中にサーバが不正な応答を返しました");
    EXPECT_EQ(Var("f.outside"), "指定されたファイルが開けません");
    EXPECT_EQ(Var("f.after"), "1");
}

TEST_F(UnisonExecutableTest, AStoresTextIsCutAndCannotSteerTheTerminal)
{
    ProcessResult run = Play(Case("hostile", "file=a.sav server={URL}/store id=hostile") +
                             Case("chatty", "file=a.sav server={URL}/store id=chatty") + "[exit]\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.substr(0, 2000);
    // Megabytes of NG text: s.result keeps its first kilobyte, cut before a split character.
    std::string kept;
    while (kept.size() + 3 <= 1024)
        kept += "あ";
    EXPECT_EQ(Var("f.chatty"), kept);
    // And so does system.dat, where s. variables go.
    EXPECT_LT(ReadFileBytes(save / "system.dat").size(), 4096u);
    // The log line quotes the store's text with its escapes and line ends made harmless: one
    // line, the forged one inside it.
    const std::string line = "main.iet(2): [unison] ?[31mred?[0m??main.iet(1): forged";
    EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.err.find('\r'), std::string::npos);
    EXPECT_EQ(run.err.find("\nmain.iet(1): forged"), std::string::npos);
}

}  // namespace
}  // namespace velmora::test
