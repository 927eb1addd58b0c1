// Process start-up: command line, game and save folders, pack archive, system.ini.
#pragma once

#include "GRAPHICS/BackendChoice.h"
#include "SCRIPT/ScriptStart.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CIni;
struct AutomationOptions;

struct BootOutcome {
    bool run = true;       // false: screen-saver preview or settings request, end at once
    int exitCode = 0;
    // Why the game cannot start (the game folder); the start-up message follows it.
    std::string failure;
    // What boot decided about the folders, printed to stderr at `-log 2` and above (the log
    // does not exist yet).
    std::vector<std::string> notes;
};

struct BootOptions {
    std::vector<std::string> words;  // command-line words after the program name
    std::string executablePath;      // the running executable
    std::string demoFolder;          // the bundled demo game
};

// Boot steps up to the save folder: parses the command line into ApplicationArguments,
// fixes ApplicationPath and GameDataPath (and makes it the current directory), finds the
// main pack archive, reads system.ini, handles the screen-saver modes and fixes SaveDataPath.
BootOutcome Boot(const BootOptions& options, const CFileFactory& files);

// Reads system.ini (loose file first, then the pack archive) into the registry's ini.*
// settings; a missing file leaves every setting at its default. What CheckConfiguration finds
// goes to `notes`.
void ReadConfiguration(const CFileFactory& files, std::vector<std::string>* notes = nullptr);
// Warnings about settings the engine cannot use as written: a CHARSET other than utf-8 and
// Shift_JIS, a WIDTH or HEIGHT that is not a number or is negative, an unknown RENDERER,
// SCALE_MODE or SPACE_WIDTH.
void CheckConfiguration(const CIni& ini, std::vector<std::string>& notes);

// What the engine itself acts on of system.ini and of boot's folders: read from the registry
// once boot has filled it, then handed down. (The registry keeps every value for scripts.)
struct GameSettings {
    int32_t width = 0, height = 0;  // the game picture; 0 takes the window's client size
    bool frameless = false, resizable = false, fixedAspectRatio = false, sideCut = false;
    bool screenSaver = false, forceSoftwareRender = false;
    BackendRequest renderer = BackendRequest::kAuto;  // RENDERER: auto follows the machine
    // SCALE_MODE=integer: the software back end shows the game at whole factors where one fits.
    bool integerScaling = false;
    // The player's quick save, quick load and screenshot keys (off: those keys do nothing).
    bool playerKeys = false;
    std::string bootFile, charset, gameFolder, saveFolder;
    int32_t debugPort = 80;  // the debug server's (debug mode 3), on 127.0.0.1
    int32_t httpDeadline = 300;  // seconds an HTTP request may take in all, 1 to 86400
    // One call from the engine into Lua may run this long, and the Lua state hold this much
    // (0: no limit).
    uint32_t luaTimeLimitMs = 5000;
    uint32_t luaMemoryLimitMiB = 256;
    bool logGlosses = true;  // LOG_GLOSSES: English after Japanese messages on a terminal

    static GameSettings FromRegistry();
    // The interpreter's start record for these settings and this run's switches.
    ScriptStart ScriptStartFor(const AutomationOptions& options) const;
};

// Copies the engine's own save files (those in its envelope) from `from` to `to`, leaving
// alone what `to` already has: a player whose save folder became read-only keeps the saves
// made before. One note per file copied.
void CopySaves(const std::string& from, const std::string& to, std::vector<std::string>& notes);

// The last component of the game folder's path ("/games/My Story/" gives "My Story"): the
// window's title until a script sets one. Empty for the root folder.
std::string GameFolderName(const std::string& gameFolder);

// The folder used when the game's own save folder cannot be written:
// $XDG_DATA_HOME/velmora/<game folder name> (default ~/.local/share/velmora/...).
std::string FallbackSaveFolder(const std::string& gameFolder);

}  // namespace velmora
