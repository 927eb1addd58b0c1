// The image layer interface: a display object with an image, a mask and input handlers.
#pragma once

#include "GRAPHICS/IDisplayObject.h"
#include "GRAPHICS/ISurface.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

// The six input events a layer can answer (their handlers take no arguments). The layer event
// tags (`setonclick` and its family) and text links set them; the image layer's update pass
// calls them (CLayer).
enum LAYER_EVENT : int32_t {
    LAYER_EVENT_CLICK, LAYER_EVENT_ROLLOVER, LAYER_EVENT_ROLLOUT,
    LAYER_EVENT_DRAGIN, LAYER_EVENT_DRAG, LAYER_EVENT_DRAGOUT,
    LAYER_EVENT_COUNT
};

using LayerHandler = std::function<void()>;

class ILayer : public virtual IDisplayObject {
public:
    ~ILayer() override = default;

    virtual std::shared_ptr<ISurface> getSurface() const = 0;
    virtual std::shared_ptr<ISurface> getMask() const = 0;
    // Pixels whose alpha is below it do not count as hits.
    virtual int32_t getClickableThreshold() const = 0;
    virtual bool getDraggable() const = 0;
    // A copy of the handler; empty when none is set.
    virtual LayerHandler getHandler(LAYER_EVENT event) const = 0;

    // Sets the image; drops the mask and the derived image, marks content and colour key
    // changed.
    virtual void setSurface(std::shared_ptr<ISurface> surface) = 0;
    // An empty mask removes the mask. Otherwise the layer must have a 32-bit image and the
    // mask must be 8-bit and exactly the image's size; anything else is ignored.
    virtual void setMask(std::shared_ptr<ISurface> mask) = 0;
    virtual void setClickableThreshold(int32_t threshold) = 0;
    virtual void setDraggable(bool draggable) = 0;
    // An empty handler clears the event.
    virtual void setHandler(LAYER_EVENT event, LayerHandler handler) = 0;
    // Layers of one group take the keyboard focus as one item (the characters of a text link):
    // their rectangles join, and the focus on the group is on each of them. The group's FocusId
    // value; 0: the layer is an item of its own.
    virtual void setFocusGroup(uint64_t group) {}
    // What self-voicing says when the layer takes the keyboard focus (its alternative text, a
    // link's text); empty: nothing.
    virtual void setSpokenText(std::string text) {}

    LayerHandler getOnClick() const { return getHandler(LAYER_EVENT_CLICK); }
    LayerHandler getOnRollover() const { return getHandler(LAYER_EVENT_ROLLOVER); }
    LayerHandler getOnRollout() const { return getHandler(LAYER_EVENT_ROLLOUT); }
    LayerHandler getOnDragIn() const { return getHandler(LAYER_EVENT_DRAGIN); }
    LayerHandler getOnDrag() const { return getHandler(LAYER_EVENT_DRAG); }
    LayerHandler getOnDragOut() const { return getHandler(LAYER_EVENT_DRAGOUT); }
    void setOnClick(LayerHandler h) { setHandler(LAYER_EVENT_CLICK, std::move(h)); }
    void setOnRollover(LayerHandler h) { setHandler(LAYER_EVENT_ROLLOVER, std::move(h)); }
    void setOnRollout(LayerHandler h) { setHandler(LAYER_EVENT_ROLLOUT, std::move(h)); }
    void setOnDragIn(LayerHandler h) { setHandler(LAYER_EVENT_DRAGIN, std::move(h)); }
    void setOnDrag(LayerHandler h) { setHandler(LAYER_EVENT_DRAG, std::move(h)); }
    void setOnDragOut(LayerHandler h) { setHandler(LAYER_EVENT_DRAGOUT, std::move(h)); }
    void clearOnClick() { setHandler(LAYER_EVENT_CLICK, nullptr); }
    void clearOnRollover() { setHandler(LAYER_EVENT_ROLLOVER, nullptr); }
    void clearOnRollout() { setHandler(LAYER_EVENT_ROLLOUT, nullptr); }
    void clearOnDragIn() { setHandler(LAYER_EVENT_DRAGIN, nullptr); }
    void clearOnDrag() { setHandler(LAYER_EVENT_DRAG, nullptr); }
    void clearOnDragOut() { setHandler(LAYER_EVENT_DRAGOUT, nullptr); }
};

// Makes the image layers of the active renderer back end.
class ILayerFactory {
public:
    virtual ~ILayerFactory() = default;
    virtual std::shared_ptr<ILayer> createLayer() = 0;
};

}  // namespace velmora
