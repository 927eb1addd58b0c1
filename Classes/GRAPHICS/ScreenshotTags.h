// The screenshot tags takess and savess, bound to the renderer that takes the picture.
#pragma once

namespace velmora {

class CMainScreen;
class CSceneRenderer;
class CScriptBlock;
class CTagTable;

// takess: the window's picture into the renderer's screenshot surface.
// savess file= width= height=: that screenshot as a PNG thumbnail in the save folder.
// The renderer and the scene must outlive this object.
class CScreenshotTags final {
public:
    CScreenshotTags(CSceneRenderer& renderer, CMainScreen& scene) : m_renderer(renderer), m_scene(scene) {}

    void RegisterTags(CTagTable& table);

private:
    bool TakeScreenshot(const CScriptBlock& block, bool replay);
    bool SaveScreenshot(const CScriptBlock& block, bool replay);

    CSceneRenderer& m_renderer;
    CMainScreen& m_scene;
};

}  // namespace velmora
