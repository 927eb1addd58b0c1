// The layer tree as `var system=get_layer_info` reports it.
#include "GRAPHICS/SceneLayerInfo.h"

#include "GRAPHICS/CMainScreen.h"

namespace velmora {

namespace {

// 16.16 back to the script's percent, rounded (PercentToScale's inverse).
int32_t ScaleToPercent(int32_t scale)
{
    int64_t scaled = static_cast<int64_t>(scale) * 100;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + 32768) / 65536 : -((-scaled + 32768) / 65536));
}

}  // namespace

std::vector<LayerInfo> CSceneLayerInfo::GetLayers() const
{
    CKelLayer::LayerMap nodes;
    m_scene.GetRoot()->collect("", nodes, "");
    std::vector<LayerInfo> layers;
    layers.reserve(nodes.size());
    for (const auto& [path, layer] : nodes) {
        // The values the tags last set, as the tree itself is the back generation's.
        std::shared_ptr<IDisplayObject> node = layer->getBackObject();
        LayerInfo info;
        info.id = path;
        info.left = node->getLeft();
        info.top = node->getTop();
        info.width = node->getWidth();
        info.height = node->getHeight();
        info.alpha = node->getAlpha();
        info.xscale = ScaleToPercent(node->getXScale());
        info.yscale = ScaleToPercent(node->getYScale());
        info.rotate = node->getRotate();
        info.layermode = node->getLayerMode();
        info.visible = node->getVisible();
        layers.push_back(std::move(info));
    }
    return layers;
}

}  // namespace velmora
