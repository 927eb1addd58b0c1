// A two-generation node that carries an image layer and answers the image-layer interface.
#pragma once

#include "GRAPHICS/CProgressiveDisplayObjectSet.h"
#include "GRAPHICS/ILayer.h"

namespace velmora {

// Each generation's display object is an image layer. The image-layer getters read the front
// layer and give empty or 0 when the node carries no image layer; the setters change the
// front layer and, when it differs, the back one, so they show at once like the display
// setters.
class CProgressiveLayerSet : public CProgressiveDisplayObjectSet, public virtual ILayer {
public:
    std::shared_ptr<ISurface> getSurface() const override;
    std::shared_ptr<ISurface> getMask() const override;
    int32_t getClickableThreshold() const override;
    bool getDraggable() const override;
    LayerHandler getHandler(LAYER_EVENT event) const override;
    void setSurface(std::shared_ptr<ISurface> surface) override;
    void setMask(std::shared_ptr<ISurface> mask) override;
    void setClickableThreshold(int32_t threshold) override;
    void setDraggable(bool draggable) override;
    void setHandler(LAYER_EVENT event, LayerHandler handler) override;

    // The image layers of the two generations; null when the node carries none (the back
    // one is the front one until the first edit).
    ILayer* getFrontLayer() const;
    ILayer* getBackLayer() const;

protected:
    // A container (kind 0), or a node carrying a display object (kind 1) or an image layer
    // (kind 2).
    CProgressiveLayerSet(int32_t kind, std::shared_ptr<IDisplayObject> object)
        : CProgressiveDisplayObjectSet(kind, std::move(object))
    {
    }

private:
    template <typename F>
    void forBothLayers(F apply)
    {
        ILayer* front = getFrontLayer();
        ILayer* back = getBackLayer();
        if (front)
            apply(*front);
        if (back && back != front)
            apply(*back);
    }
};

}  // namespace velmora
