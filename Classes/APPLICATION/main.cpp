// The velmora executable's entry.
#include "APPLICATION/Boot.h"
#include "APPLICATION/CDynamicVariables.h"
#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CKelPackFile.h"
#include "FILE/Folders.h"

#include <cstdio>
#include <filesystem>

using namespace velmora;

namespace {

std::string DemoFolder(const std::string& executablePath)
{
    // Installed beside the engine (<prefix>/bin/velmora, <prefix>/share/velmora/demo),
    // else the source tree the engine was built from.
    std::filesystem::path installed =
        std::filesystem::path(executablePath).parent_path() / "../share/velmora/demo";
    std::error_code error;
    if (std::filesystem::exists(installed / "system.ini", error))
        return installed.string();
    return VELMORA_DEMO_SOURCE_DIR;
}

void PrintConfiguration()
{
    CDynamicVariables& registry = CDynamicVariables::Instance();
    for (const auto& [key, value] : registry.GetMap("ApplicationArguments"))
        std::fprintf(stderr, "ApplicationArguments[%s]=%s\n", key.c_str(), value.c_str());
    for (const char* name : {"ApplicationPath", "GameDataPath", "SaveDataPath", "ini.Boot",
                             "ini.Charset", "ini.SavePath", "ini.ScreenSaverTitle"})
        std::fprintf(stderr, "%s=%s\n", name, registry.GetString(name).c_str());
    for (const char* name : {"ini.Width", "ini.Height", "ini.Fps"})
        std::fprintf(stderr, "%s=%d\n", name, registry.GetInt(name));
    for (const char* name : {"ini.Frameless", "ini.Resizable", "ini.FixedAspectRatio",
                             "ini.SideCut", "ini.ScreenSaver", "ini.ForceSoftwareRender"})
        std::fprintf(stderr, "%s=%d\n", name, registry.GetBool(name) ? 1 : 0);
    std::fprintf(stderr, "PackArchivePath=%s\n", GetPackArchivePath().c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    BootOptions options;
    options.words.assign(argv + 1, argv + argc);
    options.executablePath = ExecutablePath();
    if (options.executablePath.empty())
        options.executablePath = argv[0];
    options.demoFolder = DemoFolder(options.executablePath);

    CKelPackFileFactory files;  // system.ini: loose first, then the main archive
    BootOutcome outcome = Boot(options, files);
    int logLevel = 0;
    StringMap arguments = CDynamicVariables::Instance().GetMap("ApplicationArguments");
    if (arguments.count("log"))
        logLevel = StrToInt(arguments["log"]);
    if (logLevel >= 2) {
        for (const std::string& note : outcome.notes)
            std::fprintf(stderr, "%s\n", note.c_str());
    }
    if (outcome.run && logLevel >= 3)
        PrintConfiguration();
    CDynamicVariables::Release();
    return outcome.exitCode;
}
