// The httpget and httppost tags through the interpreter: the HTTP wait, variables, handlers,
// form fields, refused input, cancelling and re-initialisation.
#include "NETWORK/CKelHttp.h"
#include "network/TestServer.h"
#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace velmora::test {
namespace {

// Plays small scripts in the interpreter against the test server and judges them by the variables
// they leave behind. Game writes the settings and the script to a temporary folder and returns a
// ScenarioRun whose setup callback attaches the HTTP tags; RunScenario then plays it frame by
// frame. Tests that must act at a certain moment put their own afterFrame in place of Game's,
// which also drops its 2 ms pause. This text is what varname_data must hold when a request cannot
// start, along with -1 in varname_code.
const std::string kStartFailed = "ドメインが見つからないか、不正なURLです(110,0)";

class HttpTagsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.Port(), 0) << "test server did not start"; }

    // A UTF-8 game whose main.iet is `main`; `{URL}` stands for the server's address.
    ScenarioRun Game(std::string main, int frames = 5000)
    {
        // Replaces every "{URL}", which is 5 characters long. The search starts from the front
        // each time and ends because the address put in does not contain the mark itself.
        for (size_t at; (at = main.find("{URL}")) != std::string::npos;)
            main.replace(at, 5, server.Url(""));
        dir.Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        dir.Write("main.iet", main);
        ScenarioRun run;
        run.folder = dir.Path();
        // 5000 frames with pauses of at least 2 ms give a request 10 seconds or more before the
        // run stops.
        run.frames = frames;
        // The callback captures the fixture, so the returned run must be used while the test is
        // still alive.
        run.setup = [this](CMainScript& script) { http = AttachHttp(script); };
        // Frames 2 ms apart: the server has time to answer within the frame limit.
        run.afterFrame = [](CMainScript&, int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
        return run;
    }

    TestServer server;
    TempDir dir;
    // Null until a run's setup callback fills it; a further run in the same test replaces it.
    // Declared last, so it is destroyed before the folder and the server.
    std::unique_ptr<CKelHttp> http;
};

TEST_F(HttpTagsTest, GetStoresStatusAndBodyThenJumps)
{
    // f.skipped is set between the tag and the label, so finding it unset proves that completion
    // jumped to *done instead of going on with the next line.
    ScenarioResult result = RunScenario(Game(
        "[httpget url={URL}/hello varname_code=f.c varname_data=f.d label=done]\n"
        "[var name=f.skipped data=1]\n"
        "*done\n[var name=f.state data=1]\n[exit]\n"));
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.Var("f.c"), "200");
    EXPECT_EQ(result.Var("f.d"), "hello");
    EXPECT_EQ(result.Var("f.skipped"), "<unset>");
    EXPECT_EQ(result.Var("f.state"), "1");
    EXPECT_FALSE(http->IsActive());
}

TEST_F(HttpTagsTest, CompletionRunsCallAndHandlerAttributes)
{
    // With call=1 the label is entered as a subroutine, and [return] comes back to the line after
    // the tag, which sets f.back. In the second request handler=var runs the var tag with the name
    // and data written on httpget itself, giving f.handled = 7. f.after copies that value, so it
    // would differ if the handler ran late.
    ScenarioResult result = RunScenario(Game(
        "[httpget url={URL}/empty varname_code=f.c varname_data=f.d label=sub call=1]\n"
        "[var name=f.back data=1]\n"
        "[httpget url={URL}/missing varname_code=f.c2 handler=var name=f.handled data=7]\n"
        "[var name=f.after data=$f.handled]\n[exit]\n"
        "*sub\n[var name=f.sub data=1]\n[return]\n"));
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.Var("f.c"), "200");
    EXPECT_EQ(result.Var("f.d"), "");  // an empty body completes at once
    EXPECT_EQ(result.Var("f.sub"), "1");
    EXPECT_EQ(result.Var("f.back"), "1");
    // An error status completes the tag like any other, and its handler still runs.
    EXPECT_EQ(result.Var("f.c2"), "404");
    EXPECT_EQ(result.Var("f.handled"), "7");  // the handler tag ran with the tag's attributes
    EXPECT_EQ(result.Var("f.after"), "7");    // before the script went on
}

TEST_F(HttpTagsTest, HeadersAreReadUpToTheFirstMissingPairAndNeverReplaceTheEngines)
{
    // Pairs 0 and 1 are read, and the missing pair 2 ends the list, so pair 3 is ignored. The
    // lower-case "host" checks that a header the engine sets itself is recognised whatever its
    // case.
    ScenarioResult result = RunScenario(Game(
        "[httpget url={URL}/echo varname_code=f.c varname_data=f.d header_key0=X-Zero header_value0=0 "
        "header_key1=host header_value1=evil header_key3=X-Three header_value3=3]\n[exit]\n"));
    EXPECT_EQ(result.Var("f.c"), "200");
    const std::string echo = result.Var("f.d");
    EXPECT_NE(echo.find("\r\nX-Zero: 0\r\n"), std::string::npos) << echo;
    EXPECT_EQ(echo.find("X-Three"), std::string::npos) << echo;  // after the gap at 2
    EXPECT_EQ(echo.find("evil"), std::string::npos) << echo;     // the engine's own Host stays
}

TEST_F(HttpTagsTest, PostSendsAnEncodedFormOrMultipartParts)
{
    dir.Write("data/note.txt", "line1\nline2");
    // The first tag has only values and goes out as an encoded form; file1 turns the second into
    // multipart. Its key2 names a file that does not exist and key3 has neither value nor file:
    // both are logged and left out, and the rest is still sent.
    ScenarioResult result = RunScenario(Game(
        "[httppost url={URL}/echo varname_data=f.form key0=name value0=alice key1=age value1=20 "
        "key2=say value2=\"a b&c\" header_key0=Content-Type header_value0=text/plain]\n"
        "[httppost url={URL}/echo varname_data=f.multi key0=name value0=alice key1=doc file1=data\\\\note.txt "
        "key2=gone file2=data/none.txt key3=lonely]\n[exit]\n"));
    const std::string form = result.Var("f.form");
    EXPECT_NE(form.find("\r\nContent-Type: application/x-www-form-urlencoded\r\n"), std::string::npos) << form;
    EXPECT_EQ(form.find("text/plain"), std::string::npos) << form;  // the form's type replaces it
    // A space becomes %20 rather than a plus sign, and the "&" inside the value becomes %26 so
    // that it cannot be taken for a separator.
    EXPECT_EQ(form.substr(form.find("\r\n\r\n") + 4), "name=alice&age=20&say=a%20b%26c");

    const std::string multi = result.Var("f.multi");
    size_t at = multi.find("Content-Type: multipart/form-data; boundary=");
    ASSERT_NE(at, std::string::npos) << multi;
    // 44 is the length of the text searched for above. The boundary is random, so it has to be
    // read from the header before the body can be compared.
    at += 44;
    const std::string boundary = multi.substr(at, multi.find("\r\n", at) - at);
    // An exact comparison, which also proves that the two incomplete keys left no part behind. The
    // file name is sent without its folder.
    EXPECT_EQ(multi.substr(multi.find("\r\n\r\n") + 4),
              "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nalice\r\n" +
              "--" + boundary + "\r\nContent-Disposition: form-data; name=\"doc\"; filename=\"note.txt\"\r\n\r\n" +
              "line1\nline2\r\n--" + boundary + "--\r\n");
    EXPECT_TRUE(result.Logged("httppostタグ file2パラメータで指定されたファイルが見つかりません。"));
    EXPECT_TRUE(result.Logged("httppostタグ key3パラメータに対応する value3パラメータまたは file3パラメータがありません。"));
}

TEST_F(HttpTagsTest, UnsafeInputIsRefusedBeforeAnythingIsSent)
{
    // The file that the absolute download row points at; its contents are checked again after all
    // rows.
    dir.Write("old.txt", "old");
    struct Case {
        const char* what;
        std::map<std::string, std::string> attributes;
    } cases[] = {
        {"line break in a header", {{"header_key0", "X-A"}, {"header_value0", "1\r\nX-B: 2"}}},
        {"NUL in a header", {{"header_key0", "X-A"}, {"header_value0", std::string("1\0", 2)}}},
        {"colon in a header name", {{"header_key0", "X-A: 1\r\nX"}, {"header_value0", "1"}}},
        {"absolute download", {{"filename", dir / "old.txt"}}},
        {"download leaving the game", {{"filename", "../old.txt"}}},
        {"empty host", {{"url", "http:///x"}}},
        {"other scheme", {{"url", "file:///etc/passwd"}}},
        {"line break in the URL", {{"url", server.Url("/echo\r\nX-B: 2")}}},
    };
    for (const Case& c : cases) {
        // The script only waits, for three frames. The tag is executed directly from C++, so line
        // breaks and NUL bytes reach it without passing through the script text.
        ScenarioRun run = Game("[wait time=100000]\n", 3);
        run.afterFrame = [&](CMainScript& script, int frame) {
            // afterFrame runs after every frame, but the tag must be executed once.
            if (frame != 0)
                return;
            CScriptBlock tag(CScriptBlock::kTag, 1, "httpget");
            // A complete, valid request to start from. The row's attributes are laid over it, so
            // the url rows replace the good address and the others spoil only what they name.
            tag.attributes = {{"url", server.Url("/echo")}, {"varname_code", "f.c"}, {"varname_data", "f.d"}};
            for (const auto& [key, value] : c.attributes)
                tag.attributes[key] = value;
            script.Execute(tag, false);
        };
        ScenarioResult result = RunScenario(run);
        // The refusal is reported as a result of its own: -1 and the message, within the few
        // frames of the run.
        EXPECT_EQ(result.Var("f.c"), "-1") << c.what;
        EXPECT_EQ(result.Var("f.d"), kStartFailed) << c.what;
    }
    EXPECT_EQ(ReadFileBytes(dir / "old.txt"), "old");
}

TEST_F(HttpTagsTest, ASecondTagWhileOneRunsStartsNothing)
{
    // /slow keeps the first request running while the second tag is executed in frame 1.
    ScenarioRun run = Game("[httpget url={URL}/slow varname_code=f.first varname_data=f.d]\n[exit]\n");
    run.afterFrame = [](CMainScript& script, int frame) {
        // This callback replaces Game's, so the pause has to be repeated here to give the server
        // time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (frame == 1) {
            CScriptBlock second(CScriptBlock::kTag, 2, "httpget");
            // The URL is one that would be refused on start and would put -1 in f.second. Finding
            // that variable unset shows that the tag was dropped before its URL was tried.
            second.attributes = {{"url", "http:///x"}, {"varname_code", "f.second"}};
            script.Execute(second, false);
        }
    };
    ScenarioResult result = RunScenario(run);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.Var("f.first"), "200");
    EXPECT_EQ(result.Var("f.d"), "0123456789");
    EXPECT_EQ(result.Var("f.second"), "<unset>");
}

TEST_F(HttpTagsTest, CancelAndReinitialisationAbandonTheRequestSilently)
{
    // s.http.cancel ends the wait; the request's tag never reports.
    ScenarioRun run = Game("[httpget url={URL}/silent varname_code=f.c label=done]\n"
                           "[var name=f.after data=1]\n[exit]\n*done\n[var name=f.done data=1]\n[exit]\n");
    run.afterFrame = [this](CMainScript& script, int frame) {
        if (frame == 3) {
            EXPECT_TRUE(http->IsActive());
            script.GetVariables().SetInt("s.http.cancel", 1);
        }
    };
    ScenarioResult cancelled = RunScenario(run);
    EXPECT_TRUE(cancelled.exited);
    EXPECT_EQ(cancelled.exitFrame, 5);  // frame 4 leaves the wait, frame 5 goes on
    EXPECT_EQ(cancelled.Var("f.after"), "1");
    EXPECT_EQ(cancelled.Var("f.c"), "<unset>");
    EXPECT_EQ(cancelled.Var("f.done"), "<unset>");
    EXPECT_FALSE(http->IsActive());

    // Re-initialising (reset, loading a game) drops it as well, and a new request starts.
    ScenarioRun again = Game("[if estimate=\"f.pass == 0\"]\n[var name=f.pass data=1]\n"
                             "[httpget url={URL}/silent varname_code=f.c]\n[/if]\n"
                             "[httpget url={URL}/hello varname_code=f.second]\n[exit]\n");
    again.afterFrame = [this](CMainScript& script, int frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (frame == 3) {
            EXPECT_TRUE(http->IsActive());
            // Init must drop the request at once, without waiting for another frame, or the next
            // httpget would find one still running and start nothing.
            script.Init();
            EXPECT_FALSE(http->IsActive());
        }
    };
    ScenarioResult reset = RunScenario(again);
    EXPECT_TRUE(reset.exited);
    // The dropped request must not write its variable, even though the script ran on to its end.
    EXPECT_EQ(reset.Var("f.c"), "<unset>");
    EXPECT_EQ(reset.Var("f.second"), "200");
}

}  // namespace
}  // namespace velmora::test
