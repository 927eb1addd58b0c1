// httpget and httppost through the engine executable, headless, against the test's own server.
#include "network/TestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace velmora::test {
namespace {

// What is left of one engine run: the process result and the script variables the engine wrote to
// its -vars file.
struct EngineRun {
    ProcessResult process;
    std::map<std::string, std::string> vars;

    std::string Var(const std::string& name) const
    {
        auto it = vars.find(name);
        // A marker instead of an empty string, so tests can tell a variable never set from one set
        // to nothing.
        return it == vars.end() ? "<unset>" : it->second;
    }
};

class HttpExecutableTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a server.
    void SetUp() override { ASSERT_NE(server.Port(), 0) << "test server did not start"; }

    // Runs a UTF-8 game whose main.iet is `main` ({URL} is the server's address) in real time:
    // at most 1200 frames (20 s); the script ends itself with `exit`.
    EngineRun Play(std::string main, const std::vector<std::string>& extra = {})
    {
        // Replaces one {URL} per round until none is left; 5 is the length of that placeholder.
        for (size_t at; (at = main.find("{URL}")) != std::string::npos;)
            main.replace(at, 5, server.Url(""));
        // `iniExtra` lands at the end of the [SYSTEM] section, so a test has to set it before
        // calling Play, as whole lines with their line ends.
        game.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n" + iniExtra);
        game.Write("main.iet", main);
        // Belongs to this run alone and goes out of scope with Play, so the variables are read
        // into `run` before returning. The game folder stays for the test to inspect.
        TempDir work;
        std::vector<std::string> args{game.Path(), "-frames", "1200", "-vars", work / "vars.txt", "-log", "2",
                                      "-savedir", work / "save"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back("-headless");
        EngineRun run;
        // XDG_DATA_HOME points into the work folder, which keeps the run away from the real user's
        // data directory.
        run.process = RunProcess(VELMORA_EXECUTABLE, args, {"XDG_DATA_HOME=" + work.Path()});
        run.vars = ReadVarsFile(work / "vars.txt");
        return run;
    }

    std::string iniExtra;  // more [SYSTEM] lines
    // Has to stand before `server`: members are initialised in order of declaration, and the
    // server's arguments use this path.
    TempDir records;
    TestServer server{{"--record", records.Path()}};
    TempDir game;
};

TEST_F(HttpExecutableTest, GetStoresTheBodyAndJumpsToItsLabel)
{
    // The line between the request and *got runs only if the jump fails, so f.skipped has to stay
    // unset.
    EngineRun run = Play("[httpget url={URL}/hello varname_code=f.c varname_data=f.d label=got]\n"
                         "[var name=f.skipped data=1]\n*got\n[var name=f.reached data=1]\n[exit]\n");
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.c"), "200");
    EXPECT_EQ(run.Var("f.d"), "hello");
    EXPECT_EQ(run.Var("f.skipped"), "<unset>");
    EXPECT_EQ(run.Var("f.reached"), "1");
    EXPECT_EQ(run.process.err, "");
}

TEST_F(HttpExecutableTest, PostsReachTheServerAsFormsAndMultipartParts)
{
    // `file1` belongs to `key1` through the shared number. One file in the request is enough to
    // turn the whole form into multipart, with "name" as an ordinary part.
    game.Write("data/note.txt", "note body");
    EngineRun run = Play("[httppost url={URL}/hello key0=name value0=alice key1=age value1=20 varname_code=f.c]\n"
                         "[httppost url={URL}/hello key0=name value0=alice key1=doc file1=data/note.txt "
                         "varname_code=f.c2]\n[exit]\n");
    EXPECT_EQ(run.Var("f.c"), "200");
    EXPECT_EQ(run.Var("f.c2"), "200");
    // The server's records are numbered from 0 in the order of the requests, so 0 is the plain
    // form and 1 the multipart one.
    const std::string form = ReadFileBytes(records / "request-0.bin");
    EXPECT_NE(form.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << form;
    // The + 4 steps over the blank line "\r\n\r\n" that ends the header.
    EXPECT_EQ(form.substr(form.find("\r\n\r\n") + 4), "name=alice&age=20");

    const std::string multi = ReadFileBytes(records / "request-1.bin");
    const std::string body = multi.substr(multi.find("\r\n\r\n") + 4);
    size_t name = body.find("Content-Disposition: form-data; name=\"name\"\r\n\r\nalice\r\n");
    // The file name is sent without its folder: data/note.txt becomes note.txt.
    size_t doc = body.find("Content-Disposition: form-data; name=\"doc\"; filename=\"note.txt\"\r\n\r\nnote body\r\n");
    EXPECT_NE(name, std::string::npos) << body;
    EXPECT_NE(doc, std::string::npos) << body;
    // The parts keep the order of the key numbers.
    EXPECT_LT(name, doc);
    EXPECT_NE(multi.find("Content-Type: multipart/form-data; boundary="), std::string::npos);
}

TEST_F(HttpExecutableTest, DownloadsReplaceTheirTargetOnlyWhenComplete)
{
    // Old contents are put in place first, so a failed download that touched its target would
    // show.
    game.Write("dl/a.bin", "old a");
    game.Write("dl/b.bin", "old b");
    game.Write("dl/c.bin", "old c");
    game.Write("dl/d.bin", "old d");
    // One download succeeds; the others end in a 404, a cut body, a cut header and a target
    // outside the game folder.
    EngineRun run = Play("[httpget url={URL}/big?3000 filename=dl/a.bin varname_code=f.a varname_data=f.ad]\n"
                         "[httpget url={URL}/missing filename=dl/b.bin varname_code=f.b]\n"
                         "[httpget url={URL}/cut filename=dl/c.bin varname_code=f.c varname_data=f.cd]\n"
                         "[httpget url={URL}/headcut filename=dl/d.bin varname_code=f.d varname_data=f.dd]\n"
                         "[httpget url={URL}/hello filename=../outside.txt varname_code=f.o]\n[exit]\n");
    EXPECT_EQ(run.Var("f.a"), "200");
    EXPECT_EQ(run.Var("f.ad"), "");  // a download's body is in the file
    EXPECT_EQ(ReadFileBytes(game / "dl/a.bin").size(), 3000u);
    EXPECT_EQ(run.Var("f.b"), "404");
    // A 404 is a complete answer, but its page must not replace the file.
    EXPECT_EQ(ReadFileBytes(game / "dl/b.bin"), "old b");
    EXPECT_EQ(run.Var("f.c"), "-3");
    EXPECT_EQ(run.Var("f.cd"), "サーバからの受信に失敗しました(148,0)");
    EXPECT_EQ(ReadFileBytes(game / "dl/c.bin"), "old c");
    EXPECT_EQ(run.Var("f.d"), "-3");  // the server closed inside the header: no 200, no empty file
    EXPECT_EQ(run.Var("f.dd"), "サーバからの受信に失敗しました(148,0)");
    EXPECT_EQ(ReadFileBytes(game / "dl/d.bin"), "old d");
    EXPECT_EQ(run.Var("f.o"), "-1");
    // Neither success nor failure may leave bytes under the .part name beside the target.
    for (const char* part : {"dl/a.bin.part", "dl/b.bin.part", "dl/c.bin.part", "dl/d.bin.part"})
        EXPECT_EQ(ReadFileBytes(game / part), "") << part;
}

TEST_F(HttpExecutableTest, FailuresAndALargeBodyAreReportedToTheScript)
{
    const std::string refused = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/x";
    // One script covers the failure codes: -2 for a refused connection, -1 for a URL without a
    // host and -3 for a server that stays silent. A failed request does not end the script, so the
    // later ones still run.
    EngineRun run = Play("[httpget url=" + refused + " varname_code=f.r varname_data=f.rd]\n"
                         "[httpget url=http:///x varname_code=f.u varname_data=f.ud]\n"
                         "[httpget url={URL}/silent varname_code=f.t varname_data=f.td]\n"
                         "[httpget url={URL}/big?2097152 varname_code=f.b varname_data=f.bd]\n"
                         "[httpget url={URL}/bigerror?2097152 varname_code=f.e varname_data=f.ed]\n[exit]\n",
                         {"-httptimeout", "500"});
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.r"), "-2");
    EXPECT_EQ(run.Var("f.rd"), "サーバとの通信に失敗しました(199,111)");
    EXPECT_EQ(run.Var("f.u"), "-1");
    EXPECT_EQ(run.Var("f.ud"), "ドメインが見つからないか、不正なURLです(110,0)");
    EXPECT_EQ(run.Var("f.t"), "-3");
    EXPECT_EQ(run.Var("f.td"), "サーバからの受信に失敗しました(374,0)");
    EXPECT_EQ(run.Var("f.b"), "200");
    std::string expected;
    // Rebuilds the expected body from its 16-byte pattern: 2097152 / 16 = 131072 rounds, which end
    // exactly on the size.
    while (expected.size() < 2097152)
        expected += "0123456789abcdef";
    // Compared inside EXPECT_TRUE so that a mismatch prints the size received and not two texts of
    // two megabytes.
    EXPECT_TRUE(run.Var("f.bd") == expected) << run.Var("f.bd").size();
    // An error page of the same size is the server's word, not data: its first kilobyte.
    EXPECT_EQ(run.Var("f.e"), "500");
    EXPECT_EQ(run.Var("f.ed"), expected.substr(0, 1024));
    EXPECT_EQ(run.process.err, "");
}

TEST_F(HttpExecutableTest, ATricklingServerEndsAtTheDeadline)
{
    // A byte every 200 ms: the idle time-out (1 s) never runs out. HTTP_DEADLINE=60 s scaled
    // by -httptimeout (1000 ms against the default 60000 ms) leaves one second for the whole
    // request.
    iniExtra = "HTTP_DEADLINE=60\n";
    // `0.2` is the server's pause between bytes in seconds. The second request shows that the
    // engine goes on after the deadline has ended the first.
    EngineRun run = Play("[httpget url={URL}/trickle?0.2 filename=slow.bin varname_code=f.c varname_data=f.d]\n"
                         "[httpget url={URL}/hello varname_code=f.after]\n[exit]\n",
                         {"-httptimeout", "1000"});
    EXPECT_EQ(run.process.exitCode, 0);
    EXPECT_EQ(run.Var("f.c"), "-3");
    EXPECT_EQ(run.Var("f.d"), "サーバからの受信に失敗しました(374,0)");
    EXPECT_EQ(run.Var("f.after"), "200");  // the next request is served as usual
    // The bytes that had trickled in before the deadline appear neither in the target nor under
    // its .part name.
    EXPECT_EQ(ReadFileBytes(game / "slow.bin"), "");
    EXPECT_EQ(ReadFileBytes(game / "slow.bin.part"), "");
}

}  // namespace
}  // namespace velmora::test
