// Reading system.ini into the registry's settings.
#include "APPLICATION/Boot.h"
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ConfigCase {
    const char* name;
    const char* ini;  // nullptr: no system.ini at all
    // The three lists hold only the settings a case cares about; an empty list checks nothing of
    // that kind.
    std::vector<std::pair<const char*, std::string>> strings;
    std::vector<std::pair<const char*, int>> ints;
    std::vector<std::pair<const char*, bool>> bools;
};

TEST(Configuration, ReadsSettingsWithDefaultsAndOverrides)
{
    // Each row pins one rule. In the override row, [WINDOWS] turns the width from 800 into 640 and
    // may also set BOOT, yet its SCREEN_SAVER=1 has no effect. In the row with two SYSTEM blocks,
    // CHARSET falls back to its default because the first block is dropped whole.
    const ConfigCase cases[] = {
        {"no file: defaults", nullptr,
         {{"ini.Boot", "main.iet"}, {"ini.Charset", "Shift_JIS"}, {"ini.SavePath", ""}, {"ini.ScreenSaverTitle", ""}},
         {{"ini.Width", 800}, {"ini.Height", 600}, {"ini.Fps", 60}},
         {{"ini.Frameless", false}, {"ini.Resizable", false}, {"ini.FixedAspectRatio", false},
          {"ini.SideCut", false}, {"ini.ScreenSaver", false}, {"ini.ForceSoftwareRender", false}}},
        {"values trimmed", "[WINDOW]\nWIDTH = 1280 \nHEIGHT=720\n", {}, {{"ini.Width", 1280}, {"ini.Height", 720}}, {}},
        {"empty value keeps the default, letters give 0", "[WINDOW]\nWIDTH=\nHEIGHT=abc\n", {},
         {{"ini.Width", 800}, {"ini.Height", 0}}, {}},
        {"booleans are numbers", "[WINDOW]\nSCREEN_SAVER=true\nFRAMELESS=1\nRESIZABLE=2\n", {}, {},
         {{"ini.ScreenSaver", false}, {"ini.Frameless", true}, {"ini.Resizable", true}}},
        {"WINDOWS overrides WINDOW and SYSTEM",
         "[WINDOW]\nWIDTH=800\n[WINDOWS]\nWIDTH=640\nBOOT=win.iet\nFORCE_SOFTWARE_RENDER=1\nSCREEN_SAVER=1\n",
         {{"ini.Boot", "win.iet"}}, {{"ini.Width", 640}},
         {{"ini.ForceSoftwareRender", true}, {"ini.ScreenSaver", false}}},
        {"a later SYSTEM block discards the first", "[SYSTEM]\nBOOT=a.iet\nCHARSET=utf-8\n[SYSTEM]\nBOOT=b.iet\n",
         {{"ini.Boot", "b.iet"}, {"ini.Charset", "Shift_JIS"}}, {}, {}},
        {"a value keeps a comment", "[SYSTEM]\nBOOT=start.iet ; first\n", {{"ini.Boot", "start.iet ; first"}}, {}, {}},
        {"section names are not trimmed", "[ WINDOW ]\nWIDTH=1\n", {}, {{"ini.Width", 800}}, {}},
    };
    for (const ConfigCase& c : cases) {
        test::TempDir dir;
        if (c.ini)
            dir.Write("system.ini", c.ini);
        // ReadConfiguration is given no folder, so system.ini is found through the current
        // directory. Declared after `dir`, this object is destroyed first, before the temporary
        // folder.
        test::ScopedCurrentDir cwd(dir.Path());
        // The registry is shared by the whole process; without this, values from the previous case
        // would remain.
        CDynamicVariables::Release();
        ReadConfiguration(CFileFactory());
        CDynamicVariables& registry = CDynamicVariables::Instance();
        for (const auto& [name, value] : c.strings)
            EXPECT_EQ(registry.GetString(name), value) << c.name << ": " << name;
        // No case expects -1, so a setting that was never stored fails the comparison.
        for (const auto& [name, value] : c.ints)
            EXPECT_EQ(registry.GetInt(name, -1), value) << c.name << ": " << name;
        // The fallback is the opposite of the expected value, so a missing setting cannot pass by
        // chance.
        for (const auto& [name, value] : c.bools)
            EXPECT_EQ(registry.GetBool(name, !value), value) << c.name << ": " << name;
    }
    CDynamicVariables::Release();
}

TEST(Configuration, RegistryReplacesKindAndRejectsWrongReads)
{
    CDynamicVariables::Release();
    CDynamicVariables& registry = CDynamicVariables::Instance();
    registry.Set("x", 5);
    EXPECT_EQ(registry.GetInt("x"), 5);
    // The second Set changes the kind of "x" from number to text; the number must not linger
    // beside it.
    registry.Set("x", "text");
    EXPECT_EQ(registry.GetString("x"), "text");
    // A read of the wrong kind throws, whereas an absent name quietly gives the fallback or an
    // empty map.
    EXPECT_ANY_THROW(registry.GetInt("x"));
    EXPECT_EQ(registry.GetInt("absent", 9), 9);
    EXPECT_TRUE(registry.GetMap("absent").empty());
    CDynamicVariables::Release();
    // Instance() is asked for again because `registry` must not be used after the release.
    EXPECT_FALSE(CDynamicVariables::Instance().Has("x"));
    CDynamicVariables::Release();
}

}  // namespace
}  // namespace velmora
