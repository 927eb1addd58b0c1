// Scenario runs with a scene: a game folder of its own, run through the interpreter with the
// layer tree (and, on request, the message layers) attached, in the engine's frame order.
#pragma once

#include "support/ScenarioDriver.h"
#include "support/TestSupport.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/PNG/CPng.h"
#include "SCRIPT/CMainScript.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace velmora {
class CMessageLayers;
}

namespace velmora::test {

// A game folder of its own: a copy of a scenario folder (or a generated script) and the
// images the scenario needs, written with the engine's PNG encoder.
class Game {
public:
    // A copy of tests/scenarios/`name`.
    static Game Copy(const std::string& name)
    {
        Game game;
        std::filesystem::copy(ScenarioFolder(name), game.m_dir->Path(), std::filesystem::copy_options::recursive);
        return game;
    }
    // A game whose main.iet is `script`.
    static Game Script(const std::string& script)
    {
        Game game;
        game.m_dir->Write("system.ini", "[SYSTEM]\nBOOT=main.iet\nCHARSET=utf-8\n");
        game.m_dir->Write("main.iet", "[&linetag allow=0]\n" + script);
        return game;
    }
    Game(Game&&) = default;

    // `name`.png, every pixel `pixel` (format 2: 0xAARRGGBB).
    Game& Image(const std::string& name, int32_t width, int32_t height, uint32_t pixel = 0xFF336699u,
                int32_t format = ISurface::PIXEL_ARGB32)
    {
        CSurface surface;
        EXPECT_FALSE(surface.create(width, height, format));
        surface.fill(pixel);
        std::string png;
        EXPECT_FALSE(CPng().saveSimple(surface, png, -1));
        m_dir->Write(name + ".png", png);
        return *this;
    }
    const std::string& Folder() const { return m_dir->Path(); }

private:
    Game() = default;
    std::unique_ptr<TempDir> m_dir = std::make_unique<TempDir>();
};

struct LayerRun {
    const Game* game = nullptr;
    int frames = 200;
    int logLevel = 2;
    std::string input;           // scripted input (ScriptedInput.h syntax)
    bool messageLayers = false;  // the message layers take the text instead of the recorder
    // Before the run (message layers), after attaching the scene (extra tags), and after each
    // frame's interpreter step.
    std::function<void(CMainScreen&)> prepare;
    std::function<void(CMainScript&)> setup;
    std::function<void(CMainScript&, CMainScreen&, int)> observe;
};

struct LayerResult {
    ScenarioResult result;
    std::unique_ptr<CTweenRegistry> tweens;  // the run's tweens; outlives the scene
    std::unique_ptr<CFileFactory> files;
    std::unique_ptr<CMainScreen> scene;  // as the run left it
    std::map<std::string, int> first;    // the frame in which each variable appeared

    int At(const std::string& name) const
    {
        auto found = first.find(name);
        return found != first.end() ? found->second : -1;
    }
};

// Runs the game with a scene attached to the interpreter, in the engine's frame order: the
// tweens advance to the frame time, the scene runs its update pass, the interpreter steps.
LayerResult RunLayers(const LayerRun& run);

// The message layers of an interpreter run with `messageLayers`.
CMessageLayers& MessageLayers(CMainScript& script);

}  // namespace velmora::test
