// The module loader: where modules are looked for, and what a missing or broken one gives.
#include "FILE/CModule.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TempDir;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kFixture = VELMORA_TEST_MODULE_NAME;
constexpr const char* kFixtureFolder = VELMORA_TEST_MODULE_DIR;
constexpr const char* kFunction = "VelmoraTestModuleAnswer";

TEST(Module, FoundInALaterFolderAndItsFunctionCalled)
{
    TempDir empty;
    CModule module(kFixture, kFunction, {empty.Path(), kFixtureFolder});
    auto* answer = module.ResolveAs<int()>();
    ASSERT_NE(answer, nullptr) << module.TakeFailure();
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module.GetPath(), std::string(kFixtureFolder) + "/" + kFixture);
    EXPECT_EQ(module.Resolve(), reinterpret_cast<void*>(answer));
    EXPECT_EQ(module.TakeFailure(), "");
}

// Each failure: Resolve gives null, the reason names the file and says what the loader said,
// once; the module is not tried again.
TEST(Module, FailureIsReportedOnceAndNotRetried)
{
    TempDir folder;
    folder.Write("broken.so", "not a shared object");
    struct Case {
        const char* name;
        std::string file;
        std::string function;
        std::vector<std::string> folders;
        std::vector<std::string> reason;
    };
    const std::vector<Case> cases = {
        {"missing everywhere", "velmora-missing.so", kFunction, {folder.Path(), kFixtureFolder},
         {"velmora-missing.so cannot be loaded: ", "No such file or directory",
          "looked in " + folder.Path() + ", " + kFixtureFolder}},
        // One that is there but does not load is the one explained; later folders are not tried.
        {"present but broken", "broken.so", kFunction, {folder.Path(), kFixtureFolder},
         {"broken.so cannot be loaded: ", folder.Path() + "/broken.so"}},
        {"function missing", kFixture, "VelmoraNoSuchFunction", {kFixtureFolder},
         {std::string(kFixture) + " cannot be loaded: ", "VelmoraNoSuchFunction"}},
        {"no folders", "velmora-missing.so", kFunction, {}, {"velmora-missing.so cannot be loaded: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModule module(c.file, c.function, c.folders);
        EXPECT_EQ(module.Resolve(), nullptr);
        const std::string reason = module.TakeFailure();
        for (const std::string& part : c.reason)
            EXPECT_THAT(reason, HasSubstr(part));
        EXPECT_EQ(module.TakeFailure(), "");
        EXPECT_EQ(module.Resolve(), nullptr);
        EXPECT_EQ(module.TakeFailure(), "") << "tried again";
    }
}

// A program outside the build's top folder (this test) finds the engine's modules there, and
// each exports its factory.
TEST(Module, EngineModulesFoundFromAnotherFolder)
{
    const std::vector<std::string> folders = CModule::DefaultFolders();
    ASSERT_GE(folders.size(), 2u);
    EXPECT_NE(folders[0], VELMORA_BUILD_DIR);  // the test's own folder comes first
    for (const auto& [file, function] : {std::pair{"velmora-ffmpeg.so", "VelmoraCreateMovieDecoder"},
                                         std::pair{"velmora-curl.so", "VelmoraCreateHttpTransport"},
                                         std::pair{"velmora-opus.so", "VelmoraCreateOpusDecoder"},
                                         std::pair{"velmora-webp.so", "VelmoraCreateWebpDecoder"},
                                         std::pair{"velmora-avif.so", "VelmoraCreateAvifDecoder"},
                                         std::pair{"velmora-speechd.so", "VelmoraCreateSpeechService"}}) {
        SCOPED_TRACE(file);
        CModule module(file, function);
        EXPECT_NE(module.Resolve(), nullptr) << module.TakeFailure();
        EXPECT_EQ(module.GetPath(), std::string(VELMORA_BUILD_DIR) + "/" + file);
    }
}

// The executables start without the modules' libraries: none of them is a NEEDED entry.
TEST(Module, ExecutablesDoNotLinkTheModulesLibraries)
{
    for (const char* program : {"velmora", "velmora-check", "velmora-pack", "velmora-font", "velmora-debug"}) {
        SCOPED_TRACE(program);
        const test::ProcessResult dynamic =
            test::RunProcess("/usr/bin/readelf", {"-d", std::string(VELMORA_BUILD_DIR) + "/" + program});
        ASSERT_EQ(dynamic.exitCode, 0) << dynamic.err;
        ASSERT_THAT(dynamic.out, HasSubstr("(NEEDED)"));
        for (const char* library : {"[libavformat", "[libavcodec", "[libavutil", "[libswscale", "[libswresample",
                                    "[libcurl", "[libopus", "[libwebp", "[libsharpyuv", "[libavif", "[libdav1d",
                                    "[libaom", "[libspeechd"})
            EXPECT_THAT(dynamic.out, Not(HasSubstr(library)));
    }
}

// An engine copied where none of its modules is (no build folder above it, nothing installed
// beside it) still plays a game of Opus music and WebP and AVIF pictures: each format module's
// failure is said once, at level 1, and those files are then missing or unsupported ones.
TEST(Module, WithoutTheFormatModulesTheEngineSaysSoOnceAndPlaysOn)
{
    TempDir place;
    const std::string engine = place / "velmora";
    std::filesystem::copy_file(VELMORA_EXECUTABLE, engine);
    const std::string data = VELMORA_TEST_DATA;
    place.Write("game/system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n[WINDOW]\nWIDTH=64\nHEIGHT=48\n");
    place.Write("game/bgm.opus", test::ReadFileBytes(data + "/sound/data/music.opus"));
    place.Write("game/a.webp", test::ReadFileBytes(data + "/graphics/data/sprite-lossless.webp"));
    place.Write("game/b.avif", test::ReadFileBytes(data + "/graphics/data/sprite.avif"));
    place.Write("game/main.iet",
                "[&linetag allow=0][splay file=bgm][lyc id=a file=a][lyc id=b file=b][lyc id=c file=a]"
                "[seplay id=s file=bgm][var name=f.end data=1][wait time=50][exit]");
    const test::ProcessResult run = test::RunProcess(
        engine, {place / "game", "-frames", "20", "-log", "1", "-vars", place / "vars.txt", "-savedir",
                 place / "save", "-fsr", "-fixedstep", "-headless"},
        {"XDG_DATA_HOME=" + place.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(test::ReadFileBytes(place / "vars.txt"), HasSubstr("f.end=1\n"));
    for (const char* line : {"sound: velmora-opus.so cannot be loaded: ", "image: velmora-webp.so cannot be loaded: ",
                             "image: velmora-avif.so cannot be loaded: "}) {
        const size_t at = run.err.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << run.err;
        EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << "said twice: " << line;
    }
    EXPECT_THAT(run.err, HasSubstr("; Opus sounds are not played"));
    EXPECT_THAT(run.err, HasSubstr("; WebP pictures are not shown"));
    EXPECT_THAT(run.err, HasSubstr("; AVIF pictures are not shown"));
    EXPECT_THAT(run.err, HasSubstr("[lyc file=\"b\"]"));  // then reported as any missing picture
}

}  // namespace
}  // namespace velmora
