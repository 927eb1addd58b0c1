// The screenshot tags takess and savess.
#include "GRAPHICS/ScreenshotTags.h"

#include "BASE/StringUtil.h"
#include "FILE/Folders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "SCRIPT/CMainScript.h"

#include <cstdio>

namespace velmora {

namespace {

// ".png" unless the name has an extension of its own (a dot after the last separator).
std::string ThumbnailName(std::string name)
{
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        name += ".png";
    return name;
}

bool SaveScreenshot(CMainScript& script, const CScriptBlock& block, CSceneRenderer& renderer)
{
    const std::shared_ptr<ISurface>& shot = renderer.GetScreenshot();
    if (!shot || shot->getWidth() < 1 || shot->getHeight() < 1)
        return false;  // nothing taken yet: nothing to save
    const int32_t width = block.HasAttribute("width") ? StrToInt(block.GetAttribute("width")) : renderer.GetGameWidth();
    const int32_t height =
        block.HasAttribute("height") ? StrToInt(block.GetAttribute("height")) : renderer.GetGameHeight();
    std::string png;
    if (renderer.EncodeThumbnail(width, height, png))
        return false;
    const std::string name = ThumbnailName(block.GetAttribute("file"));
    FileHandle file;
    if (CreateFileForWriting(SaveFolderPath(name), &file))
        return false;
    std::fwrite(png.data(), 1, png.size(), file.get());
    file.reset();
    // A cached image of that name would now show stale pixels.
    if (CMainScreen* scene = script.GetScene())
        scene->GetSurfaceManager()->dropCached(name);
    return false;
}

}  // namespace

void RegisterScreenshotTags(CTagTable& table, CSceneRenderer& renderer)
{
    table.Register("takess", [&renderer](CMainScript&, const CScriptBlock&, bool) {
        renderer.TakeScreenshot();
        return false;
    });
    table.Register("savess", [&renderer](CMainScript& script, const CScriptBlock& block, bool) {
        return SaveScreenshot(script, block, renderer);
    });
}

}  // namespace velmora
