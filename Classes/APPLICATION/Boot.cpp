// Process start-up: command line, game and save folders, pack archive, system.ini.
#include "APPLICATION/Boot.h"

#include "APPLICATION/Automation.h"
#include "CONFIG/CDynamicVariables.h"
#include "CONFIG/CIni.h"
#include "CONFIG/CommandLine.h"
#include "APPLICATION/MessageBox.h"
#include "APPLICATION/StartupFailure.h"
#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CFile.h"
#include "FILE/CFileName.h"
#include "FILE/Folders.h"
#include "SCRIPT/MessageGlosses.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace {

// Gives an absolute path in one spelling: "." and ".." are folded as text and trailing slashes
// dropped, so "/games/a/../b/" becomes "/games/b". Boot relies on this when it compares two
// folders as plain strings. A relative path counts from the current directory of the moment.
std::string AbsoluteFolder(const std::string& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(fs::path(ToNativePath(path)), error);
    // Without an absolute form the path goes back exactly as given, not normalised.
    if (error)
        return path;
    std::string text = absolute.lexically_normal().string();
    // The size test keeps the root folder "/" from being trimmed to an empty string.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// A folder counts as a game when system.ini lies in it or an entry has the extension ".pfs",
// matched in lower case. Errors go into `error` instead of being thrown, so a folder that cannot
// be read answers false.
bool HoldsGame(const std::string& folder)
{
    std::error_code error;
    if (fs::exists(fs::path(folder) / "system.ini", error))
        return true;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".pfs")
            return true;
    }
    return false;
}

// The game folder: the first positional word, else the executable's folder when a game is
// shipped beside it, else the bundled demo.
std::string ChooseGameFolder(const StringMap& arguments, const BootOptions& options)
{
    // ParseArguments files the first positional word under the key "0". The folder is taken as
    // named, without a look inside; Boot checks the chosen one with DescribeGameFolderProblem.
    auto positional = arguments.find("0");
    if (positional != arguments.end() && !positional->second.empty())
        return AbsoluteFolder(positional->second);
    // A bare program name has no parent path. An empty folder would make HoldsGame look in the
    // current directory, hence the test for empty before it.
    std::string executableFolder = fs::path(options.executablePath).parent_path().string();
    if (!executableFolder.empty() && HoldsGame(executableFolder))
        return AbsoluteFolder(executableFolder);
    return AbsoluteFolder(options.demoFolder);
}

// CFile::Open returns true on failure, so the result is turned round here.
bool CanOpen(const std::string& path)
{
    CFile file;
    return !file.Open(path);
}

// Picks the save folder in this order: -savedir, the fallback for the demo, SAVEPATH below the
// game folder, the game folder itself. It reads ini.SavePath from the registry, so
// ReadConfiguration must have run. Except for the demo, a folder that cannot be written is
// exchanged for the fallback.
std::string ChooseSaveFolder(const std::string& gameFolder, const StringMap& arguments,
                             bool isDemo, std::vector<std::string>& notes)
{
    // Made only when it is used: a run that saves where it should leaves nothing in the
    // user's data folder.
    auto fallback = [&gameFolder] { return FallbackSaveFolder(gameFolder); };
    // A folder that cannot be written: its saves are copied to the fallback, used from now on.
    auto instead = [&](const std::string& folder) {
        const std::string other = fallback();
        notes.push_back("save folder " + folder + " cannot be written; saving to " + other);
        CopySaves(folder, other, notes);
        return other;
    };
    auto savedir = arguments.find("savedir");
    if (savedir != arguments.end() && !savedir->second.empty()) {
        std::string folder = AbsoluteFolder(savedir->second);
        std::error_code error;
        // The result is not looked at: if the folder could not be made, the writability test on
        // the next line sends the run to the fallback.
        fs::create_directories(folder, error);
        return FolderIsWritable(folder) ? folder : instead(folder);
    }
    // The demo goes straight to the user's data folder; its own folder is not tried and SAVEPATH
    // is not consulted.
    if (isDemo) {
        const std::string other = fallback();
        notes.push_back("save folder: " + other);
        return other;
    }
    std::string savePath = CDynamicVariables::Instance().GetString("ini.SavePath");
    std::string folder = gameFolder;
    if (!savePath.empty()) {
        // The two parts are joined with a backslash for CFileName, and ToNativePath turns the
        // result into a path the file system calls below can take.
        folder = ToNativePath(CFileName(gameFolder + "\\" + savePath).GetPath());
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        CreateFolder(folder);
    }
    // Also covers a SAVEPATH folder that could not be created a few lines above.
    return FolderIsWritable(folder) ? folder : instead(folder);
}

}  // namespace

// Looks at the files directly in `from`, not in its subfolders. Each file stands alone: one that
// cannot be read or copied is passed over and the rest still get their turn.
void CopySaves(const std::string& from, const std::string& to, std::vector<std::string>& notes)
{
    std::error_code error;
    fs::create_directories(to, error);
    // increment() sets `error` afresh, so an error left by the body for one file does not end the
    // walk; a failure to read the folder itself does.
    for (fs::directory_iterator it(from, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        const fs::path target = fs::path(to) / it->path().filename();
        // A save already in the target may be newer, made on an earlier run that used the
        // fallback, so it is not overwritten.
        if (fs::exists(target, error))
            continue;
        char magic[3] = {};
        FileHandle file(std::fopen(it->path().c_str(), "rb"));
        // The engine's saves begin with the three bytes "BOW". A file shorter than that, or one
        // that cannot be opened, is skipped like a foreign one.
        if (!file || std::fread(magic, 1, 3, file.get()) != 3 || std::string(magic, 3) != "BOW")
            continue;
        file.reset();
        if (fs::copy_file(it->path(), target, error))
            notes.push_back("save " + it->path().string() + " copied to " + target.string());
    }
}

// For "/" the parent path is "/" again and its file name is empty, so callers must be ready for an
// empty result, as FallbackSaveFolder is.
std::string GameFolderName(const std::string& gameFolder)
{
    fs::path path(gameFolder);
    if (!path.has_filename())  // a trailing separator
        path = path.parent_path();
    return path.filename().string();
}

// An environment variable that is set but empty counts as unset; with neither of the two, the base
// is /tmp. The folder is created on the way, so call this when the fallback is really to be used.
// A failure to create it is not reported: the path is returned either way.
std::string FallbackSaveFolder(const std::string& gameFolder)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    std::string name = GameFolderName(gameFolder);
    // The root folder has no name of its own; "game" keeps its saves in a subfolder instead of
    // directly in the shared velmora folder.
    if (name.empty())
        name = "game";
    std::string folder = base + "/velmora/" + name;
    std::error_code error;
    fs::create_directories(folder, error);
    return folder;
}

// Works in two passes over the parsed file: first each row of kSettings is stored from its own
// section or its default, then the keys in kOverrides are read again from WINDOWS. Open returns
// true on failure, so without a system.ini the CIni stays empty and the defaults go through the
// same path.
void ReadConfiguration(const CFileFactory& files, std::vector<std::string>* notes)
{
    CIni ini;
    std::unique_ptr<CFile> file = files.Create();
    if (!file->Open("system.ini")) {
        std::string text;
        ReadAll(*file, text);
        ini.Parse(text);
    }
    CDynamicVariables& registry = CDynamicVariables::Instance();

    // Settings in reading order; the WINDOWS section then overrides most of them.
    enum Kind { kString, kInt, kBool };
    // The default is kept as text for each kind: kInt rows pass it through atoi, and kBool rows
    // look at its first character, where '0' means false.
    struct Setting {
        const char* section;
        const char* key;
        const char* name;
        Kind kind;
        const char* def;
    };
    static const Setting kSettings[] = {
        {"SYSTEM", "BOOT", "ini.Boot", kString, "main.iet"},
        {"SYSTEM", "CHARSET", "ini.Charset", kString, "Shift_JIS"},
        {"SYSTEM", "SAVEPATH", "ini.SavePath", kString, ""},
        {"WINDOW", "WIDTH", "ini.Width", kInt, "800"},
        {"WINDOW", "HEIGHT", "ini.Height", kInt, "600"},
        {"WINDOW", "FPS", "ini.Fps", kInt, "60"},
        {"WINDOW", "FRAMELESS", "ini.Frameless", kBool, "0"},
        {"WINDOW", "RESIZABLE", "ini.Resizable", kBool, "0"},
        {"WINDOW", "FIXED_ASPECT_RATIO", "ini.FixedAspectRatio", kBool, "0"},
        {"WINDOW", "SIDECUT", "ini.SideCut", kBool, "0"},
        {"WINDOW", "SCREEN_SAVER", "ini.ScreenSaver", kBool, "0"},
        {"WINDOW", "SCREEN_SAVER_TITLE", "ini.ScreenSaverTitle", kString, ""},
        {"WINDOW", "SCALE_MODE", "ini.ScaleMode", kString, "smooth"},
        {"SYSTEM", "FORCE_SOFTWARE_RENDER", "ini.ForceSoftwareRender", kBool, "0"},
        {"SYSTEM", "RENDERER", "ini.Renderer", kString, "auto"},
        {"SYSTEM", "PLAYER_KEYS", "ini.PlayerKeys", kBool, "0"},
        {"SYSTEM", "DEBUGPORT", "ini.DebugPort", kInt, "80"},
        {"SYSTEM", "HTTP_DEADLINE", "ini.HttpDeadline", kInt, "300"},
        {"SYSTEM", "LUA_TIME_LIMIT", "ini.LuaTimeLimit", kInt, "5000"},
        {"SYSTEM", "LUA_MEMORY_LIMIT", "ini.LuaMemoryLimit", kInt, "256"},
        {"TEXT", "SPACE_WIDTH", "ini.SpaceWidth", kString, "average"},
        {"SYSTEM", "LOG_GLOSSES", "ini.LogGlosses", kBool, "1"},
    };
    // Searches by key alone and ignores the section, so keys must stay unique across the table. An
    // unknown key yields the first row, BOOT; a key added to kOverrides therefore needs a row in
    // kSettings.
    auto find = [](const char* key) -> const Setting& {
        for (const Setting& s : kSettings) {
            if (std::string(s.key) == key)
                return s;
        }
        return kSettings[0];
    };
    for (const Setting& s : kSettings) {
        switch (s.kind) {
        case kString: registry.Set(s.name, ini.GetString(s.section, s.key, s.def)); break;
        case kInt: registry.Set(s.name, ini.GetInt(s.section, s.key, std::atoi(s.def))); break;
        case kBool: registry.Set(s.name, ini.GetBool(s.section, s.key, s.def[0] != '0')); break;
        }
    }
    static const char* const kOverrides[] = {"WIDTH", "HEIGHT", "SIDECUT", "BOOT", "CHARSET",
        "SAVEPATH", "FPS", "FRAMELESS", "RESIZABLE", "FIXED_ASPECT_RATIO", "FORCE_SOFTWARE_RENDER"};
    // The value stored by the first pass serves as the default here, so a key absent from WINDOWS
    // changes nothing. With WIDTH=1280 in WINDOW, the result is 1280; add WIDTH=1920 in WINDOWS
    // and it is 1920.
    for (const char* key : kOverrides) {
        const Setting& s = find(key);
        switch (s.kind) {
        case kString: registry.Set(s.name, ini.GetString("WINDOWS", key, registry.GetString(s.name))); break;
        case kInt: registry.Set(s.name, ini.GetInt("WINDOWS", key, registry.GetInt(s.name))); break;
        case kBool: registry.Set(s.name, ini.GetBool("WINDOWS", key, registry.GetBool(s.name))); break;
        }
    }
    // The check gets the parsed file, not the registry, because there a default can no longer be
    // told from a written value.
    if (notes)
        CheckConfiguration(ini, *notes);
}

// Reports and changes nothing. An empty value counts as not set and draws no note. The texts say
// what the engine does instead, so they must change together with that behaviour.
void CheckConfiguration(const CIni& ini, std::vector<std::string>& notes)
{
    // The value in force: WINDOWS overrides the key's own section.
    auto value = [&ini](const char* section, const char* key) {
        return ini.GetString("WINDOWS", key, ini.GetString(section, key, ""));
    };
    const std::string charset = value("SYSTEM", "CHARSET");
    if (!charset.empty() && !EqualsIgnoreCase(charset, "utf-8") && !EqualsIgnoreCase(charset, "Shift_JIS"))
        notes.push_back("system.ini: CHARSET \"" + charset +
                        "\" is neither utf-8 nor Shift_JIS; the game is read as Shift_JIS");
    // RENDERER, SCALE_MODE and SPACE_WIDTH are not in kOverrides, so they are read from their own
    // sections without the WINDOWS lookup.
    const std::string renderer = ini.GetString("SYSTEM", "RENDERER", "");
    BackendRequest request;
    // ParseBackendRequest returns true when the word is not a known one.
    if (!renderer.empty() && ParseBackendRequest(renderer, request))
        notes.push_back("system.ini: RENDERER \"" + renderer +
                        "\" is none of auto, opengl and software; the machine decides");
    const std::string scaleMode = ini.GetString("WINDOW", "SCALE_MODE", "");
    if (!scaleMode.empty() && !EqualsIgnoreCase(scaleMode, "smooth") && !EqualsIgnoreCase(scaleMode, "integer"))
        notes.push_back("system.ini: SCALE_MODE \"" + scaleMode +
                        "\" is neither smooth nor integer; the picture is scaled smoothly");
    const std::string spaceWidth = ini.GetString("TEXT", "SPACE_WIDTH", "");
    if (!spaceWidth.empty() && !EqualsIgnoreCase(spaceWidth, "font") && !EqualsIgnoreCase(spaceWidth, "average"))
        notes.push_back("system.ini: SPACE_WIDTH \"" + spaceWidth +
                        "\" is neither font nor average; a space is as wide as the font's average character");
    for (const char* key : {"WIDTH", "HEIGHT"}) {
        const std::string text = value("WINDOW", key);
        if (text.empty())
            continue;
        // A number as the engine reads one: blanks, a sign, then at least one digit.
        size_t i = text.find_first_not_of(" \t");
        bool negative = false;
        if (i != std::string::npos && (text[i] == '-' || text[i] == '+'))
            negative = text[i++] == '-';
        // A text of blanks leaves i at npos and a lone sign leaves it at the end; both fail the
        // range test before text[i] is read. The cast matters because isdigit is undefined for
        // negative char values, which non-ASCII bytes can be.
        const bool numeric = i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
        // "abc" and "-5" are noted. "-0" passes because its value is 0, and "800px" passes because
        // one digit after the sign is enough.
        if (!numeric || (negative && StrToInt(text) != 0))
            notes.push_back(std::string("system.ini: ") + key + " \"" + text +
                            "\" is not a size; the desktop's is used");
    }
}

// Call it after Boot has filled the registry. Numbers outside their range are replaced by the same
// defaults that kSettings holds (80, 300, 5000, 256), so a changed default has to be changed in
// both places.
GameSettings GameSettings::FromRegistry()
{
    const CDynamicVariables& registry = CDynamicVariables::Instance();
    GameSettings settings;
    settings.width = registry.GetInt("ini.Width");
    settings.height = registry.GetInt("ini.Height");
    settings.frameless = registry.GetBool("ini.Frameless");
    settings.resizable = registry.GetBool("ini.Resizable");
    settings.fixedAspectRatio = registry.GetBool("ini.FixedAspectRatio");
    settings.sideCut = registry.GetBool("ini.SideCut");
    settings.screenSaver = registry.GetBool("ini.ScreenSaver");
    settings.forceSoftwareRender = registry.GetBool("ini.ForceSoftwareRender");
    settings.integerScaling = EqualsIgnoreCase(registry.GetString("ini.ScaleMode"), "integer");
    // A word that cannot be parsed becomes kAuto, in keeping with the note CheckConfiguration
    // writes.
    if (ParseBackendRequest(registry.GetString("ini.Renderer"), settings.renderer))
        settings.renderer = BackendRequest::kAuto;
    settings.playerKeys = registry.GetBool("ini.PlayerKeys");
    const int32_t debugPort = registry.GetInt("ini.DebugPort");
    // Port 0 is inside the accepted range and is passed on; -1 or 70000 becomes 80.
    settings.debugPort = debugPort >= 0 && debugPort <= 65535 ? debugPort : 80;
    const int32_t httpDeadline = registry.GetInt("ini.HttpDeadline");
    settings.httpDeadline = httpDeadline >= 1 && httpDeadline <= 86400 ? httpDeadline : 300;
    // A negative limit is no setting; the memory one stays inside what a size_t of bytes holds.
    const int32_t luaTime = registry.GetInt("ini.LuaTimeLimit");
    settings.luaTimeLimitMs = luaTime >= 0 ? static_cast<uint32_t>(luaTime) : 5000;
    const int32_t luaMemory = registry.GetInt("ini.LuaMemoryLimit");
    // Zero stays zero, which means no limit. 2000000 is cut to 1048576 MiB, and -1 gives 256.
    settings.luaMemoryLimitMiB = luaMemory >= 0 ? static_cast<uint32_t>(std::min(luaMemory, 1 << 20)) : 256;
    settings.logGlosses = registry.GetBool("ini.LogGlosses");
    settings.bootFile = registry.GetString("ini.Boot");
    settings.charset = registry.GetString("ini.Charset");
    settings.gameFolder = registry.GetString("GameDataPath");
    settings.saveFolder = registry.GetString("SaveDataPath");
    return settings;
}

ScriptStart GameSettings::ScriptStartFor(const AutomationOptions& options) const
{
    ScriptStart start;
    // An empty BOOT leaves the boot file that ScriptStart starts out with.
    if (!bootFile.empty())
        start.bootFile = bootFile;
    start.encoding = EncodingKindFromCharset(charset);
    start.gameFolder = gameFolder;
    start.saveFolder = saveFolder;
    start.seed = options.seed;
    start.logLevel = options.logLevel;
    // Glosses are for a person reading a terminal: a log redirected to a file, or read by a
    // program, keeps the engine's exact lines.
    start.logGlosses = logGlosses && options.logLevel >= 0 && ::isatty(STDERR_FILENO) == 1 && !EnvironmentIsJapanese();
    if (options.fixedStep)
        start.frameRunBudget = 0;  // repeatable time: frames do not depend on the machine
    // The last colon splits, so a file name may contain colons itself: "a:b.iet:start" gives the
    // file "a:b.iet" and the label "start". Without a colon the whole text is the label.
    if (size_t colon = options.warp.rfind(':'); colon != std::string::npos) {
        start.warpFile = options.warp.substr(0, colon);
        start.warpLabel = options.warp.substr(colon + 1);
    } else {
        start.warpLabel = options.warp;
    }
    return start;
}

// The steps depend on each other: the folder is chosen before it is entered, the archive is set
// before system.ini is read, and the settings are read before the save folder is chosen. Each
// early return has run set to false and leaves SaveDataPath unset; a non-empty failure marks the
// one caused by the game folder.
BootOutcome Boot(const BootOptions& options, const CFileFactory& files)
{
    BootOutcome outcome;
    CDynamicVariables& registry = CDynamicVariables::Instance();
    StringMap arguments = ParseArguments(options.words);
    registry.Set("ApplicationArguments", arguments);
    registry.Set("ApplicationPath", options.executablePath);

    std::string gameFolder = ChooseGameFolder(arguments, options);
    outcome.failure = DescribeGameFolderProblem(gameFolder);
    if (!outcome.failure.empty()) {
        outcome.run = false;
        return outcome;
    }
    // Decided by path, so the demo named on the command line counts as the demo too. This must
    // come before SetCurrentFolder, or a relative demoFolder would resolve against the game
    // folder.
    bool isDemo = gameFolder == AbsoluteFolder(options.demoFolder);
    // True means failure. It is noted and boot carries on with the path in GameDataPath.
    if (SetCurrentFolder(gameFolder))
        outcome.notes.push_back("cannot enter the game folder " + gameFolder);
    registry.Set("GameDataPath", gameFolder);

    // The main archive: <game>/<executable stem>.pfs, else <game>/root.pfs, else the
    // executable itself (an archive may be appended to it).
    SetPackArchivePath(options.executablePath);
    std::string stem = CFileName(options.executablePath).GetStem();
    for (const std::string& candidate : {gameFolder + "/" + stem + ".pfs", gameFolder + "/root.pfs"}) {
        if (CanOpen(candidate)) {
            SetPackArchivePath(candidate);
            break;
        }
    }

    // system.ini may lie inside the pack archive, so the archive path has to be settled by now.
    ReadConfiguration(files, &outcome.notes);
    // The encoding comes from CHARSET, which is known only once the configuration has been read.
    SetFileNameEncoding(EncodingKindFromCharset(registry.GetString("ini.Charset")));

    // Follows the screen-saver switches: p asks for a preview and ends at once, s runs the game,
    // and neither is taken as the settings request, answered with a message box. Both cases of
    // each letter are looked up, and p wins over s.
    if (registry.GetBool("ini.ScreenSaver")) {
        if (arguments.count("p") || arguments.count("P")) {
            outcome.run = false;
            return outcome;
        }
        if (!arguments.count("s") && !arguments.count("S")) {
            ShowMessageBox("", registry.GetString("ini.ScreenSaverTitle"), MessageBoxIcon::kNone);
            outcome.run = false;
            return outcome;
        }
    }

    // Comes after the screen-saver exits because choosing may create folders and copy saves, which
    // a preview or settings request should not do.
    const std::string saveFolder = ChooseSaveFolder(gameFolder, arguments, isDemo, outcome.notes);
    registry.Set("SaveDataPath", saveFolder);
    SetSaveFolder(saveFolder);
    return outcome;
}

}  // namespace velmora
