// The screenshot tags takess and savess.
#include "GRAPHICS/ScreenshotTags.h"

#include "BASE/StringUtil.h"
#include "FILE/Folders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSceneRenderer.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"

#include <cstdio>

namespace velmora {

namespace {

// ".png" unless the name has an extension of its own (a dot after the last separator).
std::string ThumbnailName(std::string name)
{
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot counts as an extension only after the last separator: "a.b/shot" has its dot at 1 and
    // its slash at 3, so it becomes "a.b/shot.png", while "a/shot.jpg" stays as it is.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        name += ".png";
    return name;
}

}  // namespace

bool CScreenshotTags::TakeScreenshot(const CScriptBlock&, bool)
{
    // The picture stays in the renderer, where savess reads it, so takess has to run first. False
    // lets the script go on to the next block in the same step.
    m_renderer.TakeScreenshot();
    return false;
}

bool CScreenshotTags::SaveScreenshot(const CScriptBlock& block, bool)
{
    const std::shared_ptr<ISurface>& shot = m_renderer.GetScreenshot();
    if (!shot || shot->getWidth() < 1 || shot->getHeight() < 1)
        return false;  // nothing taken yet: nothing to save
    // Each side falls back to the game's size on its own: width=160 alone still asks for the
    // game's full height.
    const int32_t width =
        block.HasAttribute("width") ? StrToInt(block.GetAttribute("width")) : m_renderer.GetGameWidth();
    const int32_t height =
        block.HasAttribute("height") ? StrToInt(block.GetAttribute("height")) : m_renderer.GetGameHeight();
    std::string png;
    // True means failure here. Encoding into memory before the file is opened leaves an existing
    // thumbnail untouched when it fails.
    if (m_renderer.EncodeThumbnail(width, height, png))
        return false;
    const std::string name = ThumbnailName(block.GetAttribute("file"));
    FileHandle file;
    if (CreateFileForWriting(SaveFolderPath(name), &file))
        return false;
    std::fwrite(png.data(), 1, png.size(), file.get());
    // Closed now rather than at the end of the scope, so that buffered bytes are written out
    // before the cache entry goes and the image can be loaded again.
    file.reset();
    // A cached image of that name would now show stale pixels.
    m_scene.GetSurfaceManager()->dropCached(name);
    return false;
}

void CScreenshotTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CScreenshotTags> kTags[] = {
        {"takess", &CScreenshotTags::TakeScreenshot, "Keeps a picture of the screen for the next savess", {},
         kSafeFromSave},
        {"savess", &CScreenshotTags::SaveScreenshot, "Writes the kept screen picture as a thumbnail file",
         {{"file", "the thumbnail's name in the save folder (.png added when it has no extension)"},
          {"width", "the thumbnail's width (the game's without it)", kNumber},
          {"height", "the thumbnail's height (the game's without it)", kNumber}}},
    };
    table.Register(*this, kTags, "GRAPHICS");
}

}  // namespace velmora
