// Named display nodes with two generations: the front one shown, the back one being edited.
#pragma once

#include "GRAPHICS/CDisplayObject.h"

#include <map>
#include <memory>
#include <string>

namespace velmora {

// What the screen shows is the front generation. Tags edit the back generation, which is made
// on first edit as a copy of the front (a clone of the display object, a copy of the children
// map whose children stay shared until they are edited in turn) and becomes the front at
// commit. Setters of the IDisplayObject interface (tweens) act on both generations, so they
// show at once.
//
// Paths are dotted: "a.b.c" resolves "a" in this node's back map, then "b.c" inside "a". Every
// component but the last must name a container; a path that would pass through an image or
// animation node does nothing. Components may be empty ("a..b", ".a" and "a." are paths of
// three, two and two components).
class CProgressiveDisplayObjectSet : public virtual IDisplayObject {
public:
    enum KIND : int32_t {
        KIND_CONTAINER = 0,  // holds children; its display object holds only properties
        KIND_OBJECT = 1,     // carries another display object (an animation layer)
        KIND_LAYER = 2,      // carries an image layer
    };
    using Node = std::shared_ptr<CProgressiveDisplayObjectSet>;
    // Names in byte order: "1" < "10" < "2".
    using Children = std::map<std::string, Node>;

    // The container's own display object: it holds the position, scale, alpha... that apply
    // to all children, and runs the children's pass with its world matrix and alpha.
    class CPropertyHolder final : public CDisplayObject {
    public:
        explicit CPropertyHolder(CProgressiveDisplayObjectSet* owner) : m_owner(owner) {}
        std::shared_ptr<IDisplayObject> clone(bool withValues) const override;
        void setOwner(CProgressiveDisplayObjectSet* owner) { m_owner = owner; }

    protected:
        void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
        void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

    private:
        CProgressiveDisplayObjectSet* m_owner;  // owns this holder
    };

    CProgressiveDisplayObjectSet(const CProgressiveDisplayObjectSet&) = delete;
    CProgressiveDisplayObjectSet& operator=(const CProgressiveDisplayObjectSet&) = delete;
    ~CProgressiveDisplayObjectSet() override = default;

    // The passes over the back generation (a transition's capture).
    void updateBack(const CMatrix2D& matrix, float alpha);
    void drawBack(const CMatrix2D& matrix, float alpha);
    int32_t getKind() const { return m_kind; }
    // Returns true on failure (no node at the path).
    bool find(const std::string& path, Node& out) const;
    Node findRaw(const std::string& path) const;
    const Children& getFrontChildren() const;
    const Children& getBackChildren() const;
    std::shared_ptr<IDisplayObject> getFrontObject() const { return m_objects[m_frontObject]; }
    std::shared_ptr<IDisplayObject> getBackObject() const { return m_objects[m_backObject]; }
    // The back display object, cloned from the front one on the first edit after a commit.
    std::shared_ptr<IDisplayObject> editObject();
    // Places `node` at the path in the back generation, creating missing containers on the
    // way; an empty node removes what is there.
    void set(const std::string& path, const Node& node);
    // Commits the back map's children (depth first), then makes the back generation the front.
    void commit();
    // The children's passes: the front map (the back map while drawing the back generation);
    // drawing goes in name order, so later names paint over earlier ones, and updating in the
    // reverse order, so the child on top sees input first.
    void updateChildren(const CMatrix2D& matrix, float alpha);
    void drawChildren(const CMatrix2D& matrix, float alpha);

    // IDisplayObject: passes and getters use the front display object; setters change the
    // front one and, when it differs, the back one too.
    int32_t getLeft() const override { return getFrontObject()->getLeft(); }
    int32_t getTop() const override { return getFrontObject()->getTop(); }
    int32_t getRight() const override { return getFrontObject()->getRight(); }
    int32_t getBottom() const override { return getFrontObject()->getBottom(); }
    int32_t getWidth() const override { return getFrontObject()->getWidth(); }
    int32_t getHeight() const override { return getFrontObject()->getHeight(); }
    void update(const CMatrix2D& parentMatrix, float parentAlpha) override;
    void draw(const CMatrix2D& parentMatrix, float parentAlpha) override;
    int32_t getAlpha() const override { return getFrontObject()->getAlpha(); }
    int32_t getAnchorX() const override { return getFrontObject()->getAnchorX(); }
    int32_t getAnchorY() const override { return getFrontObject()->getAnchorY(); }
    int32_t getXScale() const override { return getFrontObject()->getXScale(); }
    int32_t getYScale() const override { return getFrontObject()->getYScale(); }
    int32_t getRotate() const override { return getFrontObject()->getRotate(); }
    bool getReverseX() const override { return getFrontObject()->getReverseX(); }
    bool getReverseY() const override { return getFrontObject()->getReverseY(); }
    const CRect& getClip() const override { return getFrontObject()->getClip(); }
    int32_t getLayerMode() const override { return getFrontObject()->getLayerMode(); }
    bool getVisible() const override { return getFrontObject()->getVisible(); }
    int32_t getRenderFlags() const override { return getFrontObject()->getRenderFlags(); }
    void setLeft(int32_t v) override;
    void setTop(int32_t v) override;
    void setAlpha(int32_t v) override;
    void setAnchorX(int32_t v) override;
    void setAnchorY(int32_t v) override;
    void setXScale(int32_t v) override;
    void setYScale(int32_t v) override;
    void setRotate(int32_t v) override;
    void setReverseX(bool v) override;
    void setReverseY(bool v) override;
    void setClip(const CRect& v) override;
    void setLayerMode(int32_t v) override;
    void setVisible(bool v) override;

protected:
    // A container (its display object is a new property holder), or a node carrying `object`
    // (kind 1 or 2). A missing object makes a container.
    CProgressiveDisplayObjectSet(int32_t kind, std::shared_ptr<IDisplayObject> object);

    // Both generations as independent copies of `other`'s (children stay shared).
    void copyGenerations(const CProgressiveDisplayObjectSet& other);
    // Applies `apply` to the front display object and, when it differs, the back one.
    template <typename F>
    void forBoth(F apply)
    {
        apply(*m_objects[m_frontObject]);
        if (m_backObject != m_frontObject)
            apply(*m_objects[m_backObject]);
    }

private:
    Children& editChildren();

    int32_t m_kind;
    std::shared_ptr<IDisplayObject> m_objects[2];
    // Held through shared pointers so that a pass keeps the map it walks alive even when a
    // handler commits in the middle of it.
    std::shared_ptr<Children> m_maps[2];
    int32_t m_frontObject = 0;
    int32_t m_backObject = 0;
    int32_t m_frontMap = 0;
    int32_t m_backMap = 0;
    bool m_drawingBack = false;
};

}  // namespace velmora
