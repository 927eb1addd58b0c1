// Named display nodes with two generations: the front one shown, the back one being edited.
#include "GRAPHICS/CProgressiveDisplayObjectSet.h"

namespace velmora {

namespace {

// Keeps a node's display object and its child map in two slots each, with indices that tell which
// slot is the front (shown) and which the back (edited). While two indices agree, both generations
// share one slot; the first edit copies it into the other, and commit drops the old front. A
// container's object is a property holder that calls back into its owner's child loops, where
// m_drawingBack selects the generation to walk. Dotted paths are resolved one component per node,
// in the back generation.
const CProgressiveDisplayObjectSet::Children& EmptyChildren()
{
    static const CProgressiveDisplayObjectSet::Children empty;
    return empty;
}

// Splits at the first dot; false when there is none (the path is one component).
bool SplitPath(const std::string& path, std::string& head, std::string& rest)
{
    const size_t dot = path.find('.');
    head = path.substr(0, dot);
    if (dot == std::string::npos)
        return false;
    rest = path.substr(dot + 1);
    return true;
}

}  // namespace

std::shared_ptr<IDisplayObject> CProgressiveDisplayObjectSet::CPropertyHolder::clone(bool withValues) const
{
    return withValues ? std::make_shared<CPropertyHolder>(*this) : std::make_shared<CPropertyHolder>(m_owner);
}

void CProgressiveDisplayObjectSet::CPropertyHolder::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    m_owner->updateChildren(worldMatrix, alpha);
}

void CProgressiveDisplayObjectSet::CPropertyHolder::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    m_owner->drawChildren(worldMatrix, alpha);
}

CProgressiveDisplayObjectSet::CProgressiveDisplayObjectSet(int32_t kind, std::shared_ptr<IDisplayObject> object)
    : m_kind(object ? kind : KIND_CONTAINER)
{
    // A missing object makes the node a container whatever kind was asked for. Only containers get
    // a child map; for other kinds the getters fall back on the shared empty one.
    if (m_kind == KIND_CONTAINER) {
        m_objects[0] = std::make_shared<CPropertyHolder>(this);
        m_maps[0] = std::make_shared<Children>();
    } else {
        m_objects[0] = std::move(object);
    }
}

void CProgressiveDisplayObjectSet::copyGenerations(const CProgressiveDisplayObjectSet& other)
{
    m_kind = other.m_kind;
    for (int i = 0; i < 2; ++i) {
        m_objects[i].reset();
        m_maps[i].reset();
        if (other.m_objects[i]) {
            m_objects[i] = other.m_objects[i]->clone(true);
            // A cloned holder has to be pointed at this node, or it would update and draw the
            // children of the node it was copied from.
            if (auto* holder = dynamic_cast<CPropertyHolder*>(m_objects[i].get()))
                holder->setOwner(this);
        }
        if (other.m_maps[i])
            m_maps[i] = std::make_shared<Children>(*other.m_maps[i]);
    }
    m_frontObject = other.m_frontObject;
    m_backObject = other.m_backObject;
    m_frontMap = other.m_frontMap;
    m_backMap = other.m_backMap;
}

void CProgressiveDisplayObjectSet::updateBack(const CMatrix2D& matrix, float alpha)
{
    // The old value is put back rather than false, so that a nested call does not switch off the
    // back pass around it.
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    std::shared_ptr<IDisplayObject> object = getBackObject();
    object->update(matrix, alpha);
    m_drawingBack = previous;
}

void CProgressiveDisplayObjectSet::drawBack(const CMatrix2D& matrix, float alpha)
{
    const bool previous = m_drawingBack;
    m_drawingBack = true;
    std::shared_ptr<IDisplayObject> object = getBackObject();
    object->draw(matrix, alpha);
    m_drawingBack = previous;
}

void CProgressiveDisplayObjectSet::update(const CMatrix2D& parentMatrix, float parentAlpha)
{
    std::shared_ptr<IDisplayObject> object = getFrontObject();  // a commit may drop it meanwhile
    object->update(parentMatrix, parentAlpha);
}

void CProgressiveDisplayObjectSet::draw(const CMatrix2D& parentMatrix, float parentAlpha)
{
    std::shared_ptr<IDisplayObject> object = getFrontObject();
    object->draw(parentMatrix, parentAlpha);
}

const CProgressiveDisplayObjectSet::Children& CProgressiveDisplayObjectSet::getFrontChildren() const
{
    return m_maps[m_frontMap] ? *m_maps[m_frontMap] : EmptyChildren();
}

const CProgressiveDisplayObjectSet::Children& CProgressiveDisplayObjectSet::getBackChildren() const
{
    return m_maps[m_backMap] ? *m_maps[m_backMap] : EmptyChildren();
}

bool CProgressiveDisplayObjectSet::find(const std::string& path, Node& out) const
{
    std::string head, rest;
    const bool nested = SplitPath(path, head, rest);
    const Children& children = getBackChildren();
    auto found = children.find(head);
    // The result is inverted: true means not found, and `out` is left as it was. For "a.b" this
    // node looks up "a" and hands "b" to that child.
    if (found == children.end())
        return true;
    if (!nested) {
        out = found->second;
        return false;
    }
    if (found->second->getKind() != KIND_CONTAINER)
        return true;
    return found->second->find(rest, out);
}

CProgressiveDisplayObjectSet::Node CProgressiveDisplayObjectSet::findRaw(const std::string& path) const
{
    Node node;
    // Turns the inverted result into a plain pointer, null when the path finds nothing.
    return find(path, node) ? Node() : node;
}

std::shared_ptr<IDisplayObject> CProgressiveDisplayObjectSet::editObject()
{
    // Equal indices mean that no edit is pending. With the front in slot 0, the first call clones
    // it into slot 1; later calls return slot 1 until a commit, so the shown object stays as it
    // is.
    if (m_backObject == m_frontObject) {
        m_backObject = 1 - m_frontObject;
        m_objects[m_backObject] = m_objects[m_frontObject]->clone(true);
    }
    return m_objects[m_backObject];
}

CProgressiveDisplayObjectSet::Children& CProgressiveDisplayObjectSet::editChildren()
{
    // Same copy on first edit as in editObject, but of the map alone. The child nodes are shared
    // by both generations of the map, as each child keeps generations of its own.
    if (m_backMap == m_frontMap) {
        m_backMap = 1 - m_frontMap;
        m_maps[m_backMap] = m_maps[m_frontMap] ? std::make_shared<Children>(*m_maps[m_frontMap])
                                               : std::make_shared<Children>();
    }
    return *m_maps[m_backMap];
}

void CProgressiveDisplayObjectSet::set(const std::string& path, const Node& node)
{
    if (m_kind != KIND_CONTAINER)
        return;  // image and animation nodes never have children
    std::string head, rest;
    const bool nested = SplitPath(path, head, rest);
    const Children& children = getBackChildren();
    auto found = children.find(head);
    if (!nested) {
        if (node)
            editChildren()[head] = node;
        else if (found != children.end())
            editChildren().erase(head);  // a missing path is left alone, without a copy
        return;
    }
    Node child;
    if (found != children.end()) {
        // An existing child is edited in place, so this node's own map needs no copy.
        child = found->second;
    } else {
        // Deleting below a missing parent must not create that parent.
        if (!node)
            return;
        // Missing parents are made on the way down: setting "a.b" on an empty container first adds
        // "a" and then passes "b" on to it.
        child = std::dynamic_pointer_cast<CProgressiveDisplayObjectSet>(clone(false));
        if (!child)
            return;
        editChildren()[head] = child;
    }
    if (child->getKind() == KIND_CONTAINER)
        child->set(rest, node);
}

void CProgressiveDisplayObjectSet::commit()
{
    // Children in the back map commit too, at every depth. A child removed by an edit is no longer
    // in that map and goes with the old front.
    if (std::shared_ptr<Children> back = m_maps[m_backMap]) {
        for (const auto& entry : *back)
            entry.second->commit();
    }
    // The old front generation goes; nodes only it referred to die here.
    if (m_frontObject != m_backObject) {
        // With front 0 and back 1, slot 0 is emptied and both indices become 1. They agree again,
        // so the next edit clones into slot 0.
        m_objects[m_frontObject].reset();
        m_frontObject = m_backObject;
    }
    if (m_frontMap != m_backMap) {
        m_maps[m_frontMap].reset();
        m_frontMap = m_backMap;
    }
}

void CProgressiveDisplayObjectSet::updateChildren(const CMatrix2D& matrix, float alpha)
{
    // The local pointer keeps the map alive if a handler commits during the walk. When the front
    // is walked, an edit from a handler goes to a separate back map, so the iterators stay valid.
    std::shared_ptr<Children> children = m_maps[m_drawingBack ? m_backMap : m_frontMap];
    if (!children)
        return;
    // The reverse of the drawing order: with children "a" and "b", "b" is drawn last and lies on
    // top, so it is updated, and sees the pointer, first.
    for (auto it = children->rbegin(); it != children->rend(); ++it) {
        if (m_drawingBack)
            it->second->updateBack(matrix, alpha);
        else
            it->second->update(matrix, alpha);
    }
}

void CProgressiveDisplayObjectSet::drawChildren(const CMatrix2D& matrix, float alpha)
{
    std::shared_ptr<Children> children = m_maps[m_drawingBack ? m_backMap : m_frontMap];
    if (!children)
        return;
    // In map order, so a later child covers an earlier one.
    for (const auto& entry : *children) {
        if (m_drawingBack)
            entry.second->drawBack(matrix, alpha);
        else
            entry.second->draw(matrix, alpha);
    }
}

// The setters from here on work through forBoth and not through editObject, so a value set by a
// running fade, for instance, holds for the shown picture as well as for the one being edited.
void CProgressiveDisplayObjectSet::setLeft(int32_t v) { forBoth([v](IDisplayObject& o) { o.setLeft(v); }); }
void CProgressiveDisplayObjectSet::setTop(int32_t v) { forBoth([v](IDisplayObject& o) { o.setTop(v); }); }
void CProgressiveDisplayObjectSet::setAlpha(int32_t v) { forBoth([v](IDisplayObject& o) { o.setAlpha(v); }); }
void CProgressiveDisplayObjectSet::setAnchorX(int32_t v) { forBoth([v](IDisplayObject& o) { o.setAnchorX(v); }); }
void CProgressiveDisplayObjectSet::setAnchorY(int32_t v) { forBoth([v](IDisplayObject& o) { o.setAnchorY(v); }); }
void CProgressiveDisplayObjectSet::setXScale(int32_t v) { forBoth([v](IDisplayObject& o) { o.setXScale(v); }); }
void CProgressiveDisplayObjectSet::setYScale(int32_t v) { forBoth([v](IDisplayObject& o) { o.setYScale(v); }); }
void CProgressiveDisplayObjectSet::setRotate(int32_t v) { forBoth([v](IDisplayObject& o) { o.setRotate(v); }); }
void CProgressiveDisplayObjectSet::setReverseX(bool v) { forBoth([v](IDisplayObject& o) { o.setReverseX(v); }); }
void CProgressiveDisplayObjectSet::setReverseY(bool v) { forBoth([v](IDisplayObject& o) { o.setReverseY(v); }); }
void CProgressiveDisplayObjectSet::setClip(const CRect& v) { forBoth([&v](IDisplayObject& o) { o.setClip(v); }); }
void CProgressiveDisplayObjectSet::setLayerMode(int32_t v) { forBoth([v](IDisplayObject& o) { o.setLayerMode(v); }); }
void CProgressiveDisplayObjectSet::setVisible(bool v) { forBoth([v](IDisplayObject& o) { o.setVisible(v); }); }

}  // namespace velmora
