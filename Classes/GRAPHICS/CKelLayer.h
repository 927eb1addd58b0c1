// The script's layer node: containers, image layers and other display objects under paths.
#pragma once

#include "GRAPHICS/CProgressiveLayerSet.h"
#include "GRAPHICS/DisplayAttributes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace velmora {

class CSurfaceManager;
class CTweenRegistry;

// Images are shared through the surface manager: an image node gives back to it, when it dies,
// every distinct image and mask its two generations hold, and stops the tweens attached to it
// (their setters would otherwise aim at a node that is gone).
class CKelLayer final : public CProgressiveLayerSet {
public:
    using Ptr = std::shared_ptr<CKelLayer>;
    using LayerMap = std::map<std::string, Ptr>;

    // `tweens` is where the tweens attached to the node run; it outlives the node.
    static Ptr CreateContainer(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens);
    static Ptr CreateImage(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens,
                           std::shared_ptr<ILayer> layer);
    static Ptr CreateObject(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens,
                            std::shared_ptr<IDisplayObject> object);

    // Use the Create functions; public for make_shared. A null object makes a container.
    CKelLayer(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens, int32_t kind,
              std::shared_ptr<IDisplayObject> object);
    ~CKelLayer() override;

    // A new node with the same surface manager and tweens. With values: copies of both generations
    // (children shared) and the shown alpha; the copy takes its own uses of the images. The
    // tweens stay with the original, whose setters they drive.
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

    // find, as this node type. Returns true on failure.
    bool findLayer(const std::string& path, Ptr& out) const;
    Ptr findLayerRaw(const std::string& path) const;
    // With a path: the node there under prefix + path and, for a container, its descendants
    // under prefix + path + "." + name, recursively. Without: every child of this node's back
    // map under prefix + name, and descendants likewise.
    void collect(const std::string& path, LayerMap& out, const std::string& prefix) const;
    void collectAll(const std::string& path, LayerMap& out) const { collect(path, out, ""); }
    // The standard display attributes, applied to the back generation.
    void applyAttributes(const AttributeMap& attributes);

    void attachTween(int32_t id) { m_tweens.insert(id); }
    // Every attached tween stopped (nothing applied) or finished (final values and
    // callbacks), and forgotten.
    void stopTweens();
    void finishTweens();
    const std::set<int32_t>& getTweenIds() const { return m_tweens; }
    // Whether the back generation still moves: false when it is hidden; true while an
    // attached tween is registered or, for a container, a child of the back map animates.
    bool isAnimating() const;
    // A container passes the flag to the children of its back map; an image node keeps its
    // own draggable state.
    void propagateDraggable(bool draggable);

    // The last alpha that lyprop gave this node: where fading it in returns to.
    int32_t getShownAlpha() const { return m_shownAlpha; }
    void setShownAlpha(int32_t alpha) { m_shownAlpha = alpha; }
    const std::shared_ptr<CSurfaceManager>& getSurfaceManager() const { return m_surfaces; }
    CTweenRegistry& getTweenRegistry() const { return m_registry; }

    // Runs just before the node draws its front generation, shown or hidden, so content that
    // changes with time (a .mja animation) is brought up to date only in frames that draw it;
    // the off-screen capture of a transition draws the back generation and does not run it.
    using DrawHook = std::function<void(CKelLayer& node)>;
    void setDrawHook(DrawHook hook) { m_drawHook = std::move(hook); }
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;

private:
    // Every attached tween ended by `end` (the registry's Stop or Finish), and forgotten.
    void endTweens(void (CTweenRegistry::*end)(int32_t));
    // The distinct images and masks of both generations of an image node.
    std::set<std::shared_ptr<ISurface>> heldImages() const;

    int32_t m_shownAlpha = 255;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    CTweenRegistry& m_registry;
    std::set<int32_t> m_tweens;
    DrawHook m_drawHook;  // not carried by clones
};

}  // namespace velmora
