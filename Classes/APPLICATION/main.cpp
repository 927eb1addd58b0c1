// The velmora executable's entry: boot, the game window and its frame loop, shutdown.
#include "APPLICATION/Automation.h"
#include "APPLICATION/Boot.h"
#include "CONFIG/CDynamicVariables.h"
#include "APPLICATION/CInput.h"
#include "APPLICATION/CLogWindow.h"
#include "APPLICATION/CTimer.h"
#include "APPLICATION/CVelmora.h"
#include "APPLICATION/CloseSignals.h"
#include "CONFIG/CommandLine.h"
#include "APPLICATION/MessageBox.h"
#include "APPLICATION/SDL/CSdlWindowSystem.h"
#include "APPLICATION/StartupTrace.h"
#include "FILE/ArchivePath.h"
#include "FILE/CKelPackFile.h"
#include "FILE/Folders.h"
#include "SCRIPT/CMainScript.h"
#include "check/AuthorTool.h"
#include "check/SaveReport.h"

#include "BuildInfo.h"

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

const char kStartupCaption[] = "起動エラー";
const char kStartupText[] =
    "ウィンドウの生成に失敗したか、起動スクリプトの読み込みに失敗したため、エンジンを起動できません。";

// The window style system.ini asks for.
uint32_t ChooseStyle(const GameSettings& settings)
{
    if (settings.frameless)
        return style::kPopup;
    if (settings.resizable)
        return style::kOverlappedWindow;
    return style::kCaption | style::kSysMenu | style::kMinimizeBox;
}

// Creates the application and its window and runs the game. Returns the exit code: a start-up
// failure is reported with a message box, and in headless runs also with a non-zero code.
int RunGame(const AutomationOptions& options)
{
    const GameSettings settings = GameSettings::FromRegistry();
    CTimer& timer = CTimer::Instance();
    timer.SetFixedStep(options.fixedStep);
    int failureCode = options.headless ? 1 : 0;
    // From here a signal closes the game the way its window does, even one stuck in Lua.
    if (!options.AuthorTool() && options.checkSaves.empty())
        InstallCloseSignals();

    std::string error;
    std::unique_ptr<CSdlWindowSystem> system = CSdlWindowSystem::Create(options.headless, error);
    if (system && options.headless && options.desktopWidth > 0)
        system->SetHeadlessDesktop(WindowSize{options.desktopWidth, options.desktopHeight});
    TraceStartup("window system started");
    if (!system) {
        std::fprintf(stderr, "velmora: no window system: %s\n", error.c_str());
        ShowMessageBox(kStartupCaption, kStartupText, MessageBoxIcon::kError);
        return failureCode;
    }
    int exitCode = 0;
    {
        CVelmora application(*system, *system, timer, options);
        // Until a script sets a caption, the window is called after the game's folder.
        bool failed = application.Create(CWindow::kCentred, CWindow::kCentred, settings.width, settings.height, 0,
                                          "Velmora", GameFolderName(settings.gameFolder), ChooseStyle(settings),
                                          show::kNormal, nullptr);
        CMainScript* script = application.GetScript();
        if (!options.checkSaves.empty() && script && application.GetSaveData()) {
            // -checksaves: where the saves of a release resume in these scenarios.
            exitCode = RunSaveReport(options.checkSaves, *application.GetSaveData());
        } else if (options.AuthorTool() && script) {
            // -check, -tags and -extract: the wired engine's tag table instead of play.
            exitCode = RunAuthorTool({options.check, options.verbose, options.tagsFile, options.extractFile}, script->GetTags(), script->GetEncodingKind(),
                                     settings.bootFile);
        } else if (failed) {
            if (!application.GetFailure().empty())
                std::fprintf(stderr, "velmora: %s\n", application.GetFailure().c_str());
            ShowMessageBox(kStartupCaption, kStartupText, MessageBoxIcon::kError);
            exitCode = failureCode;
        } else {
            system->SetInputWindow(application.getHandle()->GetId());
            application.Run();
            if (application.OutputFailed())
                exitCode = 1;  // a shot or the vars file is missing: the run proved nothing
        }
    }
    // The windows go before the window system does.
    CLogWindow::Release();
    CInput::Release();
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    TraceStartup("main entered");
    BootOptions options;
    options.words.assign(argv + 1, argv + argc);
    options.executablePath = ExecutablePath();
    if (options.executablePath.empty())
        options.executablePath = argv[0];
    options.demoFolder = DemoFolder(options.executablePath);

    // Usage, version and a refused command line come before anything boots.
    std::string refusal;
    switch (CheckCommandLine(ParseArguments(options.words), refusal)) {
    case CommandLineRequest::kHelp:
        std::fputs(CommandLineUsage(), stdout);
        return 0;
    case CommandLineRequest::kVersion:
        std::printf("velmora %s (build %s)\n", VELMORA_VERSION, VELMORA_BUILD);
        return 0;
    case CommandLineRequest::kRefuse:
        std::fprintf(stderr, "velmora: %s (velmora -help lists the switches)\n", refusal.c_str());
        return 2;
    case CommandLineRequest::kRun:
        break;
    }

    CKelPackFileFactory files;  // system.ini: loose first, then the main archive
    const std::filesystem::path startFolder = std::filesystem::current_path();
    BootOutcome outcome = Boot(options, files);
    AutomationOptions automation =
        AutomationOptions::FromArguments(CDynamicVariables::Instance().GetMap("ApplicationArguments"));
    if (automation.AuthorTool())
        automation.headless = true;  // the author switches never show the game
    automation.ResolvePaths(startFolder.string());  // boot entered the game folder
    const int logLevel = automation.logLevel;
    EnableStartupTrace(logLevel >= 3 && outcome.run && !automation.AuthorTool());
    TraceStartup("boot: game folder and system.ini read");
    if (logLevel >= 2) {
        for (const std::string& note : outcome.notes)
            std::fprintf(stderr, "%s\n", note.c_str());
    }
    if (outcome.run && logLevel >= 3)
        PrintConfiguration();
    int exitCode = outcome.exitCode;
    if (!outcome.failure.empty()) {
        std::fprintf(stderr, "velmora: %s\n", outcome.failure.c_str());
        ShowMessageBox(kStartupCaption, kStartupText, MessageBoxIcon::kError);
        exitCode = automation.headless ? 1 : 0;
    } else if (outcome.run) {
        exitCode = RunGame(automation);
    }
    // Process-wide objects, in their fixed order (the log window and input went with the windows).
    CTimer::Release();
    CDynamicVariables::Release();
    return exitCode;
}
