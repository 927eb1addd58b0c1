// The layer tree as `var system=get_layer_info` reports it.
#pragma once

#include "SCRIPT/EngineInfo.h"

namespace velmora {

class CMainScreen;

class CSceneLayerInfo final : public ILayerInfo {
public:
    explicit CSceneLayerInfo(const CMainScreen& scene) : m_scene(scene) {}
    // The back generation (what the tags edit), every node under the root in path order.
    std::vector<LayerInfo> GetLayers() const override;

private:
    const CMainScreen& m_scene;
};

}  // namespace velmora
