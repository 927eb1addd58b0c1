// The system tags against a stand-in desktop: which paths may be deleted, which addresses
// open, what the title and the message boxes get, and the input file's answers.
#include "APPLICATION/Automation.h"
#include "APPLICATION/SystemTags.h"
#include "FILE/CFile.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/ScriptServices.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

TEST(SystemTags, DeletablePaths)
{
    std::string root = testing::TempDir() + "velmora_deletable";
    std::filesystem::create_directories(root + "/game/sub");
    std::filesystem::create_directories(root + "/xdg/saves");
    std::string game = root + "/game", saves = root + "/xdg/saves";
    struct Case {
        const char* target;
        const char* saveName;
        std::string expected;  // empty: refused
    } cases[] = {
        {"a.txt", "", game + "/a.txt"},
        {"sub\\b.txt", "", game + "/sub/b.txt"},
        {"sub/../c.txt", "", game + "/c.txt"},
        {"save/d.dat", "save", saves + "/d.dat"},   // the real save folder, wherever it is
        {"save\\d.dat", "save\\", saves + "/d.dat"},
        {"saved.txt", "save", game + "/saved.txt"}, // only the folder name itself counts
        {"/etc/passwd", "", ""},                    // absolute
        {"../x.txt", "", ""},                       // leaves the game folder
        {"sub/../../x.txt", "", ""},
        {"save/../../x.txt", "save", ""},
        {"", "", ""},
        {".", "", ""},                               // the folder itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSystemTags::DeletablePath(c.target, game, saves, c.saveName), c.expected) << c.target;

    // A link inside the game folder that points out of it is not followed out.
    std::filesystem::create_directory_symlink(root + "/xdg", game + "/link");
    EXPECT_EQ(CSystemTags::DeletablePath("link/saves/x", game, saves, ""), "");
    std::filesystem::remove_all(root);
}

TEST(SystemTags, OpenableAddresses)
{
    struct Case {
        const char* url;
        bool openable;
    } cases[] = {{"http://a.example/", true}, {"HTTPS://a.example/x?y", true}, {"mailto:a@b.example", true},
                 {"file:///etc/passwd", false}, {"/usr/bin/xterm", false}, {"javascript:x", false},
                 {"-e", false}, {"", false}, {"httpx://a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(CSystemTags::IsOpenableUrl(c.url), c.openable) << c.url;
}

TEST(SystemTags, AnswersComeFromTheInputFileInOrder)
{
    CScriptedInput input;
    std::string error;
    ASSERT_FALSE(input.Parse("0 answer yes\n2 answer no\n2 answer yes\n", error)) << error;
    EXPECT_TRUE(input.Parse("0 answer maybe\n", error));
    ASSERT_FALSE(input.Parse("0 answer yes\n2 answer no\n2 answer yes\n", error));
    CInput& keys = CInput::Instance(&input);
    EXPECT_FALSE(input.TakeAnswer());  // nothing given yet: No
    input.Advance(0, keys);
    EXPECT_TRUE(input.TakeAnswer());
    EXPECT_FALSE(input.TakeAnswer());  // used up
    input.Advance(5, keys);
    EXPECT_FALSE(input.TakeAnswer());
    EXPECT_TRUE(input.TakeAnswer());
}

class Desktop final : public ISystemHost {
public:
    std::vector<std::string> titles, dialogs, urls;
    bool answer = true;
    void SetTitle(const std::string& text) override { titles.push_back(text); }
    bool ShowDialog(const std::string& title, const std::string& message, bool yesNo, bool& yes,
                    std::function<void(bool)>) override
    {
        dialogs.push_back(title + "|" + message + (yesNo ? "|?" : ""));
        yes = answer;
        return false;
    }
    void OpenUrl(const std::string& url) override { urls.push_back(url); }
    int Vibrate(uint32_t ms) override
    {
        rumbles.push_back(ms);
        return 1;
    }
    std::vector<uint32_t> rumbles;
};

TEST(SystemTags, TextReachesTheDesktopInUtf8)
{
    CFileFactory files;
    CMainScript script(files);  // a Shift_JIS game
    Desktop desktop;
    CSystemTags tags(script, desktop, nullptr);
    tags.RegisterTags(script.GetTags());
    auto tag = [&](const char* name, CScriptBlock::Attributes attributes) {
        CScriptBlock block(CScriptBlock::kTag, 1, name);
        block.attributes = std::move(attributes);
        return script.Execute(block, false);
    };
    EXPECT_FALSE(tag("caption", {{"data", "\x82\xA0"}}));  // あ
    EXPECT_FALSE(tag("caption", {{"data", ""}}));          // clears it
    EXPECT_FALSE(tag("dialog", {{"title", "T"}, {"message", "\x82\xA2"}, {"varname", "f.ok"}}));
    EXPECT_EQ(script.GetVariables().GetInt("f.ok"), 1);
    desktop.answer = false;
    EXPECT_FALSE(tag("dialog", {{"title", "T"}, {"message", "m"}, {"varname", "f.ok"}}));
    EXPECT_EQ(script.GetVariables().GetInt("f.ok"), 0);
    EXPECT_FALSE(tag("dialog", {{"message", "ok only"}}));
    EXPECT_FALSE(tag("openbrowser", {{"url", "https://a.example/"}}));
    EXPECT_FALSE(tag("openbrowser", {{"url", "/bin/sh"}}));
    for (const char* name : {"statusbar", "vibrate", "direction"})
        EXPECT_FALSE(tag(name, {{"dir", "1"}})) << name;
    // vibrate: the default length, its own, the longest, none for nothing.
    for (const char* time : {"200", "99999", "0", "-5"})
        EXPECT_FALSE(tag("vibrate", {{"time", time}})) << time;
    EXPECT_EQ(desktop.rumbles,
              (std::vector<uint32_t>{CSystemTags::kVibrateDefault, 200, CSystemTags::kVibrateLongest}));

    EXPECT_EQ(desktop.titles, (std::vector<std::string>{"\xE3\x81\x82", ""}));
    EXPECT_EQ(desktop.dialogs, (std::vector<std::string>{"T|\xE3\x81\x84|?", "T|m|?", "|ok only"}));
    EXPECT_EQ(desktop.urls, std::vector<std::string>{"https://a.example/"});
}

class CountingSaves final : public IScriptSaveData {
public:
    int global = 0, system = 0, loads = 0;
    void LoadPersistent() override { ++loads; }
    void WriteGlobal() override { ++global; }
    void WriteSystem() override { ++system; }
    void WriteAutosave() override {}
    void ClearTemporaryRecords() override {}
};

TEST(SystemTags, ResetWritesWhatChangedThenRestartsNextFrame)
{
    CFileFactory files;
    CMainScript script(files);
    CountingSaves saves;
    script.SetSaveData(saves);
    Desktop desktop;
    CSystemTags tags(script, desktop, &saves);
    tags.RegisterTags(script.GetTags());
    script.GetVariables().TakeSystemChanged();
    script.GetVariables().TakeGlobalChanged();

    // Nothing changed: the global file (it holds the read table) is written all the same.
    CScriptBlock reset(CScriptBlock::kTag, 1, "reset");
    EXPECT_TRUE(script.Execute(reset, false));  // stops the frame
    EXPECT_EQ(saves.global, 1);
    EXPECT_EQ(saves.system, 0);
    EXPECT_EQ(saves.loads, 0);  // the restart waits for the next frame
    script.Step(0);
    EXPECT_EQ(saves.loads, 1);

    script.GetVariables().SetInt("s.volume", 5);
    script.GetVariables().SetInt("g.x", 5);
    EXPECT_TRUE(script.Execute(reset, false));
    EXPECT_EQ(saves.global, 2);
    EXPECT_EQ(saves.system, 1);
    EXPECT_FALSE(script.GetVariables().TakeGlobalChanged());  // written, so no longer pending

    // A replayed reset (a loaded game's records) does nothing.
    EXPECT_FALSE(script.Execute(reset, true));
    EXPECT_EQ(saves.global, 2);
}

}  // namespace
}  // namespace velmora
