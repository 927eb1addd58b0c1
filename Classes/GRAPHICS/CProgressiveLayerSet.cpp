// A two-generation node that carries an image layer and answers the image-layer interface.
#include "GRAPHICS/CProgressiveLayerSet.h"

namespace velmora {

// The raw pointer stays valid after the temporary shared pointer is gone because the node's own
// generation slot still holds the object; don't keep it across a commit or edit. Null for the
// other kinds, whatever object they carry.
ILayer* CProgressiveLayerSet::getFrontLayer() const
{
    return getKind() == KIND_LAYER ? dynamic_cast<ILayer*>(getFrontObject().get()) : nullptr;
}

// Equals the front pointer until editObject() clones the object; forBothLayers compares the two so
// that a shared layer is set once, not twice.
ILayer* CProgressiveLayerSet::getBackLayer() const
{
    return getKind() == KIND_LAYER ? dynamic_cast<ILayer*>(getBackObject().get()) : nullptr;
}

std::shared_ptr<ISurface> CProgressiveLayerSet::getSurface() const
{
    ILayer* layer = getFrontLayer();
    return layer ? layer->getSurface() : nullptr;
}

std::shared_ptr<ISurface> CProgressiveLayerSet::getMask() const
{
    ILayer* layer = getFrontLayer();
    return layer ? layer->getMask() : nullptr;
}

// A result of 0 can also mean that the node carries no image layer.
int32_t CProgressiveLayerSet::getClickableThreshold() const
{
    ILayer* layer = getFrontLayer();
    return layer ? layer->getClickableThreshold() : 0;
}

bool CProgressiveLayerSet::getDraggable() const
{
    ILayer* layer = getFrontLayer();
    return layer ? layer->getDraggable() : false;
}

LayerHandler CProgressiveLayerSet::getHandler(LAYER_EVENT event) const
{
    ILayer* layer = getFrontLayer();
    return layer ? layer->getHandler(event) : LayerHandler();
}

// The lambda may run twice, so each call copies the pointer; moving it would leave the back layer
// without a surface.
void CProgressiveLayerSet::setSurface(std::shared_ptr<ISurface> surface)
{
    forBothLayers([&surface](ILayer& layer) { layer.setSurface(surface); });
}

void CProgressiveLayerSet::setMask(std::shared_ptr<ISurface> mask)
{
    forBothLayers([&mask](ILayer& layer) { layer.setMask(mask); });
}

void CProgressiveLayerSet::setClickableThreshold(int32_t threshold)
{
    forBothLayers([threshold](ILayer& layer) { layer.setClickableThreshold(threshold); });
}

// Without an image layer the value is dropped, and getDraggable() still gives false.
void CProgressiveLayerSet::setDraggable(bool draggable)
{
    forBothLayers([draggable](ILayer& layer) { layer.setDraggable(draggable); });
}

// Copied per layer for the same reason as in setSurface().
void CProgressiveLayerSet::setHandler(LAYER_EVENT event, LayerHandler handler)
{
    forBothLayers([event, &handler](ILayer& layer) { layer.setHandler(event, handler); });
}

}  // namespace velmora
