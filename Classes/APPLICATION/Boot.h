// Process start-up: command line, game and save folders, pack archive, system.ini.
#pragma once

#include <string>
#include <vector>

namespace velmora {

class CFileFactory;

struct BootOutcome {
    bool run = true;       // false: screen-saver preview or settings request, end at once
    int exitCode = 0;
    std::vector<std::string> notes;  // what boot decided that the log should say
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
// settings; a missing file leaves every setting at its default.
void ReadConfiguration(const CFileFactory& files);

// The folder used when the game's own save folder cannot be written:
// $XDG_DATA_HOME/velmora/<game folder name> (default ~/.local/share/velmora/...).
std::string FallbackSaveFolder(const std::string& gameFolder);

}  // namespace velmora
