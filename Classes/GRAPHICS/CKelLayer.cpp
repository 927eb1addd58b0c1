// The script's layer node: containers, image layers and other display objects under paths.
#include "GRAPHICS/CKelLayer.h"

#include "GRAPHICS/CAnimationLayer.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTweenRegistry.h"

namespace velmora {

CKelLayer::Ptr CKelLayer::CreateContainer(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens)
{
    return std::make_shared<CKelLayer>(std::move(surfaces), tweens, KIND_CONTAINER, nullptr);
}

CKelLayer::Ptr CKelLayer::CreateImage(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens,
                                      std::shared_ptr<ILayer> layer)
{
    return std::make_shared<CKelLayer>(std::move(surfaces), tweens, KIND_LAYER, std::move(layer));
}

CKelLayer::Ptr CKelLayer::CreateObject(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens,
                                       std::shared_ptr<IDisplayObject> object)
{
    return std::make_shared<CKelLayer>(std::move(surfaces), tweens, KIND_OBJECT, std::move(object));
}

CKelLayer::CKelLayer(std::shared_ptr<CSurfaceManager> surfaces, CTweenRegistry& tweens, int32_t kind,
                     std::shared_ptr<IDisplayObject> object)
    : CProgressiveLayerSet(kind, std::move(object)), m_surfaces(std::move(surfaces)), m_registry(tweens)
{
}

CKelLayer::~CKelLayer()
{
    // The tweens go first, while the node is still whole. The base class still holds both
    // generations during this body, so heldImages can read them here.
    stopTweens();
    if (m_surfaces) {
        // One release for each distinct image: a picture shown by both generations, or used as
        // image and mask, is given back once. clone takes its uses by the same set, and the two
        // must keep matching.
        for (const std::shared_ptr<ISurface>& image : heldImages())
            m_surfaces->release(image);
    }
}

void CKelLayer::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    if (m_drawHook) {
        DrawHook hook = m_drawHook;  // the hook may replace itself
        hook(*this);
    }
    // Drawn after the hook, so changes the hook makes to the front generation show in this same
    // frame.
    CProgressiveLayerSet::draw(parentMatrix, parentAlpha);
}

std::set<std::shared_ptr<ISurface>> CKelLayer::heldImages() const
{
    std::set<std::shared_ptr<ISurface>> images;
    // Either pointer can be null, as when the node is no image layer. The set merges an image that
    // front and back share.
    for (ILayer* layer : {getFrontLayer(), getBackLayer()}) {
        if (!layer)
            continue;
        if (auto surface = layer->getSurface())
            images.insert(surface);
        if (auto mask = layer->getMask())
            images.insert(mask);
    }
    // An animation holds one use of each distinct image of its back generation's frames (the
    // anime tag gives back those of frames it replaces; the front may still draw them).
    if (auto* animation = dynamic_cast<const CAnimationLayer*>(getBackObject().get())) {
        for (const auto& entry : animation->getFrames()) {
            // Frames that are not layers have no surface or mask to count and are passed over.
            auto* frame = dynamic_cast<const ILayer*>(entry.second.get());
            if (!frame)
                continue;
            if (auto surface = frame->getSurface())
                images.insert(surface);
            if (auto mask = frame->getMask())
                images.insert(mask);
        }
    }
    return images;
}

std::shared_ptr<IDisplayObject> CKelLayer::clone(bool withValues) const
{
    // Without values a container comes back empty, and any other kind gets a fresh object from the
    // front object's own clone(false).
    if (!withValues) {
        if (getKind() == KIND_CONTAINER)
            return CreateContainer(m_surfaces, m_registry);
        return std::make_shared<CKelLayer>(m_surfaces, m_registry, getKind(), getFrontObject()->clone(false));
    }
    // Starts as an empty container only to have a node to fill; copyGenerations then brings over
    // this node's content.
    auto copy = std::make_shared<CKelLayer>(m_surfaces, m_registry, KIND_CONTAINER, nullptr);
    copy->copyGenerations(*this);
    copy->m_shownAlpha = m_shownAlpha;
    // The copy gives its images back when it dies, so it takes a use of each now.
    if (m_surfaces) {
        // The set is read from the copy, since that is what its destructor will release.
        for (const std::shared_ptr<ISurface>& image : copy->heldImages()) {
            // Uses are taken by name, but the node knows only the surface, so the name is looked
            // up by pointer. The break gives one use per image even if two names lead to it, and
            // ends the walk before load's effect on the list could matter.
            for (const auto& [name, active] : m_surfaces->getActive()) {
                if (active == image) {
                    m_surfaces->load(name);
                    break;
                }
            }
        }
    }
    return copy;
}

bool CKelLayer::findLayer(const std::string& path, Ptr& out) const
{
    Node node;
    if (find(path, node))
        return true;
    // A node of another type counts as not found: out becomes null and the result is true. When
    // find itself fails, out keeps its old value.
    out = std::dynamic_pointer_cast<CKelLayer>(node);
    return out == nullptr;
}

CKelLayer::Ptr CKelLayer::findLayerRaw(const std::string& path) const
{
    Ptr node;
    return findLayer(path, node) ? nullptr : node;
}

void CKelLayer::collect(const std::string& path, LayerMap& out, const std::string& prefix) const
{
    // A path is handled once, then the recursion continues with an empty path and a longer prefix.
    // For path "a" holding "b", which holds "c", the keys are "a", "a.b" and "a.b.c". An unknown
    // path adds nothing.
    if (!path.empty()) {
        Ptr node = findLayerRaw(path);
        if (!node)
            return;
        out[prefix + path] = node;
        if (node->getKind() == KIND_CONTAINER)
            node->collect("", out, prefix + path + ".");
        return;
    }
    for (const auto& [name, child] : getBackChildren()) {
        auto node = std::dynamic_pointer_cast<CKelLayer>(child);
        if (!node)
            continue;
        out[prefix + name] = node;
        if (node->getKind() == KIND_CONTAINER)
            node->collect("", out, prefix + name + ".");
    }
}

void CKelLayer::applyAttributes(const AttributeMap& attributes)
{
    ApplyDisplayAttributes(*editObject(), attributes);
}

void CKelLayer::endTweens(void (CTweenRegistry::*end)(int32_t))
{
    // Taken first: stopping may destroy what attaches new tweens here, and a completion
    // callback may attach new tweens to this node.
    std::set<int32_t> ids;
    // With tweens 3 and 5 attached, a callback of 3 that attaches 9 puts it into the emptied
    // m_tweens: the loop still ends 5, and 9 stays attached and running.
    ids.swap(m_tweens);
    for (int32_t id : ids)
        (m_registry.*end)(id);
}

void CKelLayer::stopTweens() { endTweens(&CTweenRegistry::Stop); }

void CKelLayer::finishTweens() { endTweens(&CTweenRegistry::Finish); }

bool CKelLayer::isAnimating() const
{
    // Comes before the other tests, so a hidden container counts as still whatever its tweens or
    // children do.
    if (!getBackObject()->getVisible())
        return false;
    // Ids stay in m_tweens after their tweens have run out, until endTweens empties the set, so a
    // non-empty set proves nothing and the registry is asked about each.
    for (int32_t id : m_tweens) {
        if (m_registry.IsRunning(id))
            return true;
    }
    if (getKind() != KIND_CONTAINER)
        return false;
    for (const auto& entry : getBackChildren()) {
        auto node = std::dynamic_pointer_cast<CKelLayer>(entry.second);
        // The recursion applies the same tests to each child, so a moving child under a hidden one
        // does not count.
        if (node && node->isAnimating())
            return true;
    }
    return false;
}

void CKelLayer::propagateDraggable(bool draggable)
{
    if (getKind() != KIND_CONTAINER)
        return;
    for (const auto& entry : getBackChildren()) {
        if (auto node = std::dynamic_pointer_cast<CKelLayer>(entry.second))
            node->propagateDraggable(draggable);
    }
}

}  // namespace velmora
