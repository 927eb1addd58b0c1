// The screenshot tags takess and savess.
#pragma once

namespace velmora {

class CSceneRenderer;
class CTagTable;

// takess: the window's picture into the scene's screenshot surface.
// savess file= width= height=: that screenshot as a PNG thumbnail in the save folder.
// `renderer` must outlive the table's use.
void RegisterScreenshotTags(CTagTable& table, CSceneRenderer& renderer);

}  // namespace velmora
