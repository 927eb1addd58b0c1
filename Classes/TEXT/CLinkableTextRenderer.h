// The text renderer of a message layer: text links, which light up under the pointer and run
// an action when clicked.
#pragma once

#include "GRAPHICS/FocusId.h"
#include "TEXT/CTextRenderer.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace velmora {

template <typename T>
class TTween;

// While a link is open, every character made gets an invisible hit area (an image layer at
// alpha 0, which still receives input) over its row, and the placed characters join the
// link. Each frame, after the characters' hit tests, every link looks at its characters: a
// click disables all links of the renderer and runs the action; the pointer over any one
// character highlights the whole link.
class CLinkableTextRenderer : public CTextRenderer {
public:
    class CLinkableOneChar : public COneLine::COneBlock::COneChar {
    public:
        static constexpr int32_t kNoTween = -1;  // the registry's ids start at 0
        explicit CLinkableOneChar(CTweenRegistry& tweens) : m_tweens(tweens) {}
        ~CLinkableOneChar() override;
        // Only with a hit area: the hit area's click, rollover and rollout mark this character.
        virtual void enableLink();
        // Forgets clicks and hover, ends the highlight at alpha 0, clears the hit area's handlers.
        virtual void disableLink();
        // The hit area pulses between alpha 0 and 128 until stopHighlight.
        virtual void startHighlight();
        // The pulse ends at alpha 0 after its current swing.
        virtual void stopHighlight();
        virtual void markClicked() { m_clicked = true; }
        virtual void markHovered() { m_hovered = true; }
        virtual void clearHovered() { m_hovered = false; }

        // Whether the hit area reacts (enabled and not disabled since).
        bool isLinkEnabled() const { return m_enabled; }
        bool isClicked() const { return m_clicked; }
        bool isHovered() const { return m_hovered; }
        void resetClicked() { m_clicked = false; }
        const std::shared_ptr<ILayer>& hitArea() const { return m_hitArea; }
        int32_t highlightTween() const { return m_tween; }

    protected:
        void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
        void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

    private:
        friend class CLinkableTextRenderer;
        CTweenRegistry& m_tweens;  // where the highlight runs
        bool m_clicked = false;
        bool m_hovered = false;
        bool m_enabled = false;
        bool m_resume = false;  // enabled when the renderer's links were suspended
        std::shared_ptr<ILayer> m_hitArea;
        int32_t m_tween = kNoTween;
        TTween<int32_t>* m_running = nullptr;  // the registry's tween m_tween, while it is registered
    };

    // A run of linked characters. The lines own the characters; the link holds them weakly,
    // so a character that is gone is simply skipped.
    class COneLink {
    public:
        COneLink(CLinkableTextRenderer& renderer, std::function<void()> action)
            : m_renderer(renderer), m_action(std::move(action))
        {
        }
        virtual ~COneLink() = default;
        virtual void update();

        // The character's hit area joins the link's focus group: the keyboard focus takes the
        // link as one item.
        void addChar(const std::shared_ptr<CLinkableOneChar>& c)
        {
            if (c->hitArea()) {
                c->hitArea()->setFocusGroup(m_focusId.value());
                c->hitArea()->setSpokenText(m_spokenText);
            }
            m_chars.push_back(c);
        }
        // What self-voicing says when the link takes the focus: given to every character's hit
        // area, those to come too.
        void setSpokenText(std::string text);
        const std::vector<std::weak_ptr<CLinkableOneChar>>& chars() const { return m_chars; }
        bool isHighlighted() const { return m_highlighted; }

    private:
        std::vector<std::weak_ptr<CLinkableOneChar>> m_chars;
        CLinkableTextRenderer& m_renderer;
        std::function<void()> m_action;
        bool m_highlighted = false;
        std::string m_spokenText;
        FocusId m_focusId;
    };

    CLinkableTextRenderer(CTweenRegistry& tweens, std::shared_ptr<CFontRenderer> glyphs, SpriteFactory sprites);
    ~CLinkableTextRenderer() override;

    // Same glyph renderer and sprite factory, as a linkable renderer.
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

    bool addBlock(BlockPtr block) override;
    void clearPage(const std::vector<CTweenInfo>& disappear) override;
    void clearPage() override;
    CharPtr createChar(uint16_t code, bool isRuby) override;
    void refreshLayout() override;

    virtual bool getLinkFlag() const { return m_linkFlag; }
    virtual void setLinkFlag(bool flag) { m_linkFlag = flag; }
    // Ends an open link, then opens one that runs `action` when clicked.
    virtual void beginLink(std::function<void()> action);
    virtual void endLink() { m_linkOpen = false; }
    // The spoken text of the link begun last (see COneLink::setSpokenText).
    void setLinkSpokenText(std::string text)
    {
        if (!m_links.empty())
            m_links.back()->setSpokenText(std::move(text));
    }
    virtual void enableLinks();
    virtual void disableLinks();
    // While the window is hidden or the backlog shown, no link reacts; resuming gives each
    // link back its own state, so a link the script or a click disabled stays disabled.
    void suspendLinks();
    void resumeLinks();

    bool isLinkOpen() const { return m_linkOpen; }
    const std::vector<std::shared_ptr<COneLink>>& getLinks() const { return m_links; }

protected:
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    // A white surface of that size, shared by the hit areas that need it.
    std::shared_ptr<ISurface> whiteSurface(int32_t width, int32_t height);

    bool m_linkFlag = true;
    std::vector<std::shared_ptr<COneLink>> m_links;
    bool m_linkOpen = false;
    int32_t m_addDepth = 0;  // addBlock re-enters itself for wrapped blocks: only the outer call links
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<ISurface>> m_whites;
};

}  // namespace velmora
