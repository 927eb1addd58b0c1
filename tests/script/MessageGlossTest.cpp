// English glosses: which message gets which, the environment's language, and that only the
// mirror carries them.
#include "SCRIPT/CScriptLog.h"
#include "SCRIPT/MessageGlosses.h"
#include "SCRIPT/ScriptServices.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Checks the gloss lookup on finished log lines, the language decision drawn from the locale
// variables, and where CScriptLog puts a gloss. The first test calls EnglishGloss directly and the
// second calls EnvironmentIsJapanese under a replaced environment. The third sends formatted
// messages through one log with a mirror and a window attached, switching glosses off between
// writes. The environment is shared by the whole process, so each case has to put it back before
// the next one starts.
TEST(MessageGlosses, EachMessageGetsItsOwnGloss)
{
    struct Case {
        std::string line;
        const char* gloss;  // null: none
    };
    const Case cases[] = {
        {"main.iet(3): [foo] 未知のタグ、または未定義のマクロです。", "no tag and no macro of this name"},
        {"main.iet(2): [ERROR] タグ lyc の必須パラメータ file が見つかりません。このタグは無視されます。",
         "a required attribute is missing; the tag is dropped"},
        // Messages that end as a shorter one does take their own gloss.
        {"main.iet(5): [lyc id=\"x\"] 指定されたレイヤーが見つかりません。", "no layer with this id"},
        {"main.iet(5): [load] セーブデータが見つかりません。", "no such save"},
        {"-warp: main.iet:nowhere が見つかりません。", "not found"},
        {"main.iet(2): メッセージレイヤがあふれました。(abc)",
         "the page is full; the rest follows on a new page after a click"},
        {"main.iet(9): [debugprint] 日本語の作者の言葉", nullptr},
        {"main.iet(4): [lua] stopped after running for more than 5000 ms", nullptr},
    };
    for (const Case& c : cases) {
        const char* gloss = EnglishGloss(c.line);
        // Compares the characters and takes null as equal to null only, so the cases without a
        // gloss need no branch.
        EXPECT_STREQ(gloss, c.gloss) << c.line;
    }
}

// Replaces the locale variables for one scope and restores them at its end. All four are cleared
// first, so the locale of whoever runs the tests cannot change a result. A case may set only names
// from this list, since others would not be restored.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(const std::vector<std::pair<const char*, const char*>>& values)
    {
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            const char* old = std::getenv(name);
            // Copied at once, because the later unsetenv and setenv calls may invalidate the
            // pointer from getenv. A single NUL character marks a variable that was unset: no
            // environment value can contain one, so it stays distinct from a variable set to
            // empty.
            m_saved.emplace_back(name, old ? std::string(old) : std::string(1, '\0'));
            ::unsetenv(name);
        }
        for (const auto& [name, value] : values)
            ::setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value == std::string(1, '\0'))
                ::unsetenv(name.c_str());
            else
                ::setenv(name.c_str(), value.c_str(), 1);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST(MessageGlosses, TheEnvironmentsLanguageDecides)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> environment;
        bool japanese;
    };
    // Where LANG and another variable disagree, the other one wins: LC_MESSAGES=C over a Japanese
    // LANG gives false, and LANGUAGE=ja:en over en_US gives true by its first entry.
    const Case cases[] = {
        {{}, false},
        {{{"LANG", "ja_JP.UTF-8"}}, true},
        {{{"LANG", "en_GB.UTF-8"}}, false},
        {{{"LANG", "en_GB.UTF-8"}, {"LC_ALL", "ja_JP.UTF-8"}}, true},
        {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "C"}}, false},
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "ja:en"}}, true},
        {{{"LANG", "C"}, {"LANGUAGE", "ja"}}, false},  // LANGUAGE counts under a real locale only
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment(c.environment);
        // The guard is for the first case, as back() on an empty vector is undefined.
        EXPECT_EQ(EnvironmentIsJapanese(), c.japanese) << (c.environment.empty() ? "" : c.environment.back().second);
    }
}

class CWindowLines final : public ILogWindow {
public:
    std::vector<std::string> lines;
    void AppendLine(const std::string& line) override { lines.push_back(line); }
};

// Turns a plain argument list into the va_list that CScriptLog::Write takes; va_start and va_end
// must pair up in this same function.
void Write(CScriptLog& log, int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    log.Write(level, 0, format, arguments);
    va_end(arguments);
}

TEST(MessageGlosses, OnlyTheMirrorCarriesThem)
{
    CScriptLog log;
    log.SetEncodingKind(kEncodingUtf8);
    std::vector<std::string> mirrored;
    log.SetMirror(2, [&mirrored](const std::string& line) { mirrored.push_back(line); });
    CWindowLines window;
    log.SetWindow(window);
    log.SetMode(1);
    log.SetGlosses(true);
    Write(log, 1, "%s(%d): [%s] 未知のタグ、または未定義のマクロです。", "main.iet", 3, "foo");
    // No gloss fits this line, so the mirror gets it without the " -- " suffix although glosses
    // are on.
    Write(log, 2, "%s(%d): plain English", "main.iet", 4);
    log.SetGlosses(false);
    Write(log, 1, "%s(%d): [%s] 未知のタグ、または未定義のマクロです。", "main.iet", 5, "bar");
    EXPECT_EQ(mirrored, (std::vector<std::string>{
                            "main.iet(3): [foo] 未知のタグ、または未定義のマクロです。 -- no tag and no macro of this name",
                            "main.iet(4): plain English", "main.iet(5): [bar] 未知のタグ、または未定義のマクロです。"}));
    EXPECT_EQ(window.lines, (std::vector<std::string>{"main.iet(3): [foo] 未知のタグ、または未定義のマクロです。",
                                                      "main.iet(4): plain English",
                                                      "main.iet(5): [bar] 未知のタグ、または未定義のマクロです。"}));
}

}  // namespace
}  // namespace velmora
