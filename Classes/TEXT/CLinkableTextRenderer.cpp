// The text renderer of a message layer: text links, which light up under the pointer and run
// an action when clicked.
#include "TEXT/CLinkableTextRenderer.h"

#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/ITween.h"

namespace velmora {

namespace {

constexpr int32_t kHighlightAlpha = 128;
// Length of one swing, not of the whole pulse: 500 ms up to alpha 128 and 500 ms back make a pulse
// of one second.
constexpr uint32_t kHighlightMilliseconds = 500;

}  // namespace

using CLinkableOneChar = CLinkableTextRenderer::CLinkableOneChar;

// --- character ---

CLinkableOneChar::~CLinkableOneChar()
{
    // The registry owns the tween and an endless pulse does not finish by itself, so it would run
    // on after the character is gone.
    if (m_tween != kNoTween)
        m_tweens.Stop(m_tween);
}

void CLinkableOneChar::enableLink()
{
    if (!m_hitArea)
        return;
    m_enabled = true;
    // The hit area belongs to this character and dies with it.
    m_hitArea->setOnClick([this] { markClicked(); });
    m_hitArea->setOnRollover([this] { markHovered(); });
    m_hitArea->setOnRollout([this] { clearHovered(); });
}

// The flags and the tween are reset even without a hit area. The pulse is stopped before the alpha
// is set to 0, so it cannot leave the area partly lit, and m_running is dropped together with the
// id because it points into a tween the registry owns.
void CLinkableOneChar::disableLink()
{
    m_clicked = false;
    m_hovered = false;
    m_enabled = false;
    if (m_tween != kNoTween)
        m_tweens.Stop(m_tween);
    m_tween = kNoTween;
    m_running = nullptr;
    if (!m_hitArea)
        return;
    m_hitArea->setAlpha(0);
    m_hitArea->clearOnClick();
    m_hitArea->clearOnRollover();
    m_hitArea->clearOnRollout();
}

void CLinkableOneChar::startHighlight()
{
    if (!m_hitArea)
        return;
    // Two pulses must not drive the same alpha, and overwriting m_tween would lose the only id by
    // which the old one can be stopped.
    if (m_tween != kNoTween)
        m_tweens.Stop(m_tween);
    auto tween = std::make_unique<TTween<int32_t>>(MakePropertySetter(m_hitArea, "alpha"), 0, kHighlightAlpha,
                                                   kHighlightMilliseconds, 0);
    tween->setYoyo(-1);
    // The raw pointer is taken before ownership moves to the registry. It may be used only while
    // m_tween is running there.
    m_running = tween.get();
    m_tween = m_tweens.Register(std::move(tween));
}

// Lets the pulse run out instead of cutting it off. If the pointer leaves 200 ms into the first
// upward swing, alpha still reaches 128 at 500 ms and is back at 0 at 1000 ms. The id stays in
// m_tween after that, so the IsRunning test is what keeps m_running from being used once the tween
// has ended.
void CLinkableOneChar::stopHighlight()
{
    if (m_tween == kNoTween || !m_tweens.IsRunning(m_tween))
        return;
    // Towards 128: one more swing back; on the way back: this swing is the last.
    m_running->setYoyo(m_running->isReversed() ? 0 : 1);
}

// The hit area goes with the character, after its glyph.
void CLinkableOneChar::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    COneChar::onUpdate(worldMatrix, alpha, flags);
    if (m_hitArea)
        m_hitArea->update(worldMatrix, alpha);
}

void CLinkableOneChar::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    COneChar::onDraw(worldMatrix, alpha, flags);
    if (m_hitArea)
        m_hitArea->draw(worldMatrix, alpha);
}

// --- link ---

void CLinkableTextRenderer::COneLink::update()
{
    bool anyClicked = false, anyHovered = false;
    std::vector<std::shared_ptr<CLinkableOneChar>> chars;
    chars.reserve(m_chars.size());
    for (const auto& weak : m_chars) {
        if (auto c = weak.lock()) {
            anyClicked = anyClicked || c->isClicked();
            anyHovered = anyHovered || c->isHovered();
            // Reset on every character, not just the first one clicked, so that a click counts for
            // a single update.
            c->resetClicked();
            chars.push_back(std::move(c));
        }
    }
    if (anyClicked) {
        // Disabling comes before the action, so links the action enables or begins stay enabled.
        // It also clears the click marks of the renderer's other links: if two were clicked in one
        // frame, only the first in order runs its action.
        m_renderer.disableLinks();
        m_highlighted = false;
        std::function<void()> action = m_action;  // the action may clear the page and this link
        if (action)
            action();
        return;
    }
    // Only a change of hover acts here; calling startHighlight each frame would restart the pulse
    // at alpha 0 every time. If the links were disabled from outside while lit, hover reads false,
    // stopHighlight finds no tween and just the flag is reset.
    if (!m_highlighted && anyHovered) {
        for (const auto& c : chars)
            c->startHighlight();
        m_highlighted = true;
    } else if (m_highlighted && !anyHovered) {
        for (const auto& c : chars)
            c->stopHighlight();
        m_highlighted = false;
    }
}

// --- renderer ---

CLinkableTextRenderer::CLinkableTextRenderer(CTweenRegistry& tweens, std::shared_ptr<CFontRenderer> glyphs,
                                             SpriteFactory sprites)
    : CTextRenderer(tweens, std::move(glyphs), std::move(sprites))
{
}

// Runs while m_links still exists. Inside a destructor the virtual call resolves to this class's
// disableLinks, not to an override in a derived class.
CLinkableTextRenderer::~CLinkableTextRenderer() { disableLinks(); }

// The assignment goes through CDisplayObject, so it copies that part only; the links and their
// actions stay with the original.
std::shared_ptr<IDisplayObject> CLinkableTextRenderer::clone(bool withValues) const
{
    auto copy = std::make_shared<CLinkableTextRenderer>(getTweens(), getGlyphRenderer(), getSpriteFactory());
    if (withValues) {
        static_cast<CDisplayObject&>(*copy) = *this;
        copy->setProperty(getProperty());
        copy->setEncoding(getEncoding());  // resets the prohibition sets: copy them after
        copy->setProhibit(getHeadProhibit(), getFootProhibit());
    }
    return copy;
}

bool CLinkableTextRenderer::addBlock(BlockPtr block)
{
    // The parameter is moved into the base call, so this second pointer keeps the block reachable
    // for linking afterwards.
    const BlockPtr placed = block;
    ++m_addDepth;
    const bool full = CTextRenderer::addBlock(std::move(block));
    --m_addDepth;
    // A nested call returns here with the depth still at 1 or more; the outermost one, back at 0,
    // links the whole block once. A block reported as full is not linked.
    if (full || m_addDepth != 0 || !m_linkOpen || m_links.empty())
        return full;
    COneLink& link = *m_links.back();
    for (const auto* row : {&placed->body(), &placed->ruby()}) {
        for (const CharPtr& c : *row) {
            if (auto linkable = std::dynamic_pointer_cast<CLinkableOneChar>(c))
                link.addChar(linkable);
        }
    }
    return false;
}

// The links go first, so that no highlight outlives the characters it lights.
void CLinkableTextRenderer::clearPage(const std::vector<CTweenInfo>& disappear)
{
    disableLinks();
    CTextRenderer::clearPage(disappear);
    m_links.clear();
    m_linkOpen = false;
}

void CLinkableTextRenderer::clearPage() { clearPage({}); }

std::shared_ptr<ISurface> CLinkableTextRenderer::whiteSurface(int32_t width, int32_t height)
{
    // A failed creation leaves a null entry under this size, so the next request tries again.
    std::shared_ptr<ISurface>& surface = m_whites[{width, height}];
    if (!surface) {
        auto white = std::make_shared<CSurface>();
        if (white->create(width, height, ISurface::PIXEL_ARGB32))
            return nullptr;
        white->fill(0xFFFFFFFFu);
        white->upload();
        surface = std::move(white);
    }
    return surface;
}

CTextRenderer::CharPtr CLinkableTextRenderer::createChar(uint16_t code, bool isRuby)
{
    auto c = makeObject<CLinkableOneChar>(getTweens());
    buildChar(*c, code, isRuby);
    if (!m_linkOpen || !getSpriteFactory())
        return c;
    // The hit area covers the character's row with the spaces around it.
    const CProperty& p = layoutProperty();
    // With size 24, spacemiddle 2 and spacebottom 4 the area is 30 high and starts 2 above the
    // character's origin. Ruby of size 10 with spacetop 3 gets 13, starting 3 above.
    const int32_t height = isRuby ? p.rubysize + p.spacetop : p.size + p.spacemiddle + p.spacebottom;
    // Without an area to cover, the character is returned without a hit area; it can still join
    // the link but never reacts.
    if (c->advance() <= 0 || height <= 0)
        return c;
    std::shared_ptr<ISurface> white = whiteSurface(c->advance(), height);
    if (!white)
        return c;
    c->m_hitArea = getSpriteFactory()(white);
    if (!c->m_hitArea)
        return c;
    c->m_hitArea->setTop(isRuby ? -p.spacetop : -p.spacemiddle);
    c->m_hitArea->setAlpha(0);
    c->m_hitArea->setLayerMode(LAYERMODE_ADD);
    c->enableLink();
    return c;
}

void CLinkableTextRenderer::refreshLayout()
{
    // Characters already in the link keep their hit areas; those made after this get none until
    // beginLink is called again.
    if (m_linkOpen && !isLayoutValid())
        endLink();
    CTextRenderer::refreshLayout();
}

void CLinkableTextRenderer::COneLink::setSpokenText(std::string text)
{
    m_spokenText = std::move(text);
    for (const auto& weak : m_chars)
        if (auto c = weak.lock())
            if (c->hitArea())
                c->hitArea()->setSpokenText(m_spokenText);
}

void CLinkableTextRenderer::beginLink(std::function<void()> action)
{
    if (m_linkOpen)
        endLink();
    m_links.push_back(std::make_shared<COneLink>(*this, std::move(action)));
    m_linkOpen = true;
}

void CLinkableTextRenderer::enableLinks()
{
    for (const auto& link : m_links)
        for (const auto& weak : link->chars())
            if (auto c = weak.lock())
                c->enableLink();
}

void CLinkableTextRenderer::disableLinks()
{
    for (const auto& link : m_links)
        for (const auto& weak : link->chars())
            if (auto c = weak.lock())
                c->disableLink();
}

void CLinkableTextRenderer::suspendLinks()
{
    for (const auto& link : m_links)
        for (const auto& weak : link->chars())
            if (auto c = weak.lock()) {
                // Must be read before disableLink, which clears m_enabled.
                c->m_resume = c->m_enabled;
                c->disableLink();
            }
}

void CLinkableTextRenderer::resumeLinks()
{
    for (const auto& link : m_links)
        for (const auto& weak : link->chars())
            if (auto c = weak.lock(); c && c->m_resume) {
                // Used up on resuming, so a further resumeLinks does not revive a link disabled in
                // the meantime.
                c->m_resume = false;
                c->enableLink();
            }
}

// The characters' hit tests come first (in the text's pass), then every link looks at them.
void CLinkableTextRenderer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags)
{
    CTextRenderer::onUpdate(worldMatrix, alpha, flags);
    // The copied pointers keep each link alive during its own update; links begun by an action are
    // first updated in the next pass.
    const auto links = m_links;  // an action may clear the page
    for (const auto& link : links)
        link->update();
}

}  // namespace velmora
