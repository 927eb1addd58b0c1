// Lines, blocks and characters of the text renderer: alignment, anchors, the passes and the
// per-character tweens.
#include "TEXT/CTextRenderer.h"

#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/DrawScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velmora {

using COneLine = CTextRenderer::COneLine;
using COneBlock = COneLine::COneBlock;
using COneChar = COneBlock::COneChar;

namespace {

// The tweenable properties by rule number.
const char* const kParamNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};

// The case numbers follow the order of kParamNames, so the value read here and the setter made
// from the name concern the same property. StartTween lets only 0 to 5 through, which leaves
// rotate for the default.
int32_t CurrentValue(const IDisplayObject& object, int32_t param)
{
    switch (param) {
    case 0: return object.getLeft();
    case 1: return object.getTop();
    case 2: return object.getAlpha();
    case 3: return object.getXScale();
    case 4: return object.getYScale();
    default: return object.getRotate();
    }
}

// Appearing: the property jumps to current + diff now and returns to its value; disappearing:
// it leaves its value for current + diff. The setter holds the object weakly, so a tween that
// outlives its page changes nothing.
void StartTween(const std::shared_ptr<IDisplayObject>& object, const CTextRenderer::CTweenInfo& rule,
                int32_t delay, CTweenRegistry& tweens, std::set<int32_t>& handles)
{
    if (rule.param < 0 || rule.param > 5)
        return;
    std::function<void(int32_t)> setter = MakePropertySetter(object, kParamNames[rule.param]);
    const int32_t value = CurrentValue(*object, rule.param);
    const int32_t moved = value + rule.diff;
    double from = value, to = moved;
    if (!rule.isOut) {
        setter(moved);
        from = moved;
        to = value;
    }
    auto tween = std::make_unique<TTween<int32_t>>(std::move(setter), from, to, rule.msec, delay);
    tween->setEase(rule.ease);
    tween->setYoyo(rule.yoyo);
    handles.insert(tweens.Register(std::move(tween)));
}

// A start delay: staggered by the counter, or at random in [0, delay).
int32_t StartDelay(const CTextRenderer::CTweenInfo& rule, int32_t counter)
{
    // The test for zero also keeps the remainder from dividing by zero.
    if (rule.randomdelay && rule.delay != 0)
        return std::rand() % rule.delay;
    return counter;
}

}  // namespace

// The parts add up to the full line including room for ruby: 10 ruby, 0 top, 2 middle, 24 size and
// 4 bottom give 40, a shadow makes it 42, and an outline as well makes it 46.
int32_t CTextRenderer::CProperty::lineHeight() const
{
    return rubysize + spacetop + spacemiddle + size + spacebottom + ((style & STYLE_SHADOW) ? 2 : 0) +
           ((style & STYLE_OUTLINE) ? 4 : 0);
}

// --- character ---

void COneChar::applyProperties()
{
    // Copies the resting values into the display object. StartTween reads its values from there,
    // so this must run before tweens start, and running it later puts the character back at rest.
    setLeft(m_x);
    setTop(m_y);
    setAlpha(m_alpha);
    setXScale(m_xScale);
    setYScale(m_yScale);
    setRotate(m_rotate);
}

void COneChar::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (m_sprite)
        m_sprite->update(worldMatrix, alpha);
}

// At a draw scale other than 1 the glyph is drawn from an image rasterised at that scale,
// shrunk back to game pixels, so each of its pixels lands on one target pixel. The scale-1
// sprite stays the character's image for layout and hit tests. While the pacing of a resize
// holds the new scale's rasterisation back, the glyph shows the image it has, another scale's
// or the scale-1 one, stretched to the new size: soft for a moment, never missing.
void COneChar::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (!m_sprite)
        return;
    const float scale = GetDrawScale();
    const int32_t scale64 = static_cast<int32_t>(scale * 64.0f + 0.5f);
    if (!m_glyphs || scale64 == 64 || scale64 < 1) {
        m_sprite->draw(worldMatrix, alpha);
        return;
    }
    if (m_scaledAt != scale64 && MayRasteriseAtDrawScale()) {
        m_scaledAt = scale64;
        m_scaledSprite.reset();
        const CFontRenderer::CClippedSurface image = m_glyphs->getScaledGlyph(m_source, scale);
        if (!image.isEmpty()) {
            m_scaledSprite = std::dynamic_pointer_cast<ILayer>(m_sprite->clone(true));
            if (m_scaledSprite) {
                m_scaledSprite->setSurface(image.getSurface());
                m_scaledSprite->setClip(image.getRect());
            }
        }
    }
    if (!m_scaledSprite) {
        m_sprite->draw(worldMatrix, alpha);
        return;
    }
    const float inverse = 64.0f / static_cast<float>(m_scaledAt);
    CMatrix2D matrix = worldMatrix;
    matrix.scale(inverse, inverse);
    m_scaledSprite->draw(matrix, alpha);
}

// --- block ---

void COneBlock::applyProperties()
{
    setLeft(m_x);
    setTop(m_y);
    setAlpha(m_alpha);
    setXScale(m_xScale);
    setYScale(m_yScale);
    setRotate(m_rotate);
    // The characters are reset along with the block, so one call brings the whole block to rest.
    for (const CharPtr& c : m_body)
        c->applyProperties();
    for (const CharPtr& c : m_ruby)
        c->applyProperties();
}

// Ruby characters share out the time their body characters take, so a reading appears along
// with its base.
void COneBlock::applyTweens(const CTweenInfo& rule, int32_t& counter, CTweenRegistry& tweens,
                            std::set<int32_t>& handles)
{
    if (rule.entire) {
        StartTween(shared_from_this(), rule, StartDelay(rule, counter), tweens, handles);
        counter += static_cast<int32_t>(m_body.size()) * rule.delay;
        return;
    }
    const int32_t start = counter;
    for (const CharPtr& c : m_body) {
        if (c->m_sprite)
            StartTween(c, rule, StartDelay(rule, counter), tweens, handles);
        counter += rule.delay;
    }
    if (m_ruby.empty())
        return;
    const int32_t step = (counter - start) / static_cast<int32_t>(m_ruby.size());
    int32_t t = start;
    for (const CharPtr& c : m_ruby) {
        if (c->m_sprite)
            StartTween(c, rule, StartDelay(rule, t), tweens, handles);
        t += step;
    }
}

int32_t COneBlock::firstCharIndex() const
{
    // A block without body characters reports 0, so a tween pass that starts from a later index
    // leaves it out.
    return m_body.empty() ? 0 : m_body.front()->m_index;
}

int32_t COneBlock::lastCharIndex() const
{
    int32_t last = firstCharIndex();
    // Both rows are searched, because a ruby character can carry a higher index than the last body
    // character.
    for (const auto* row : {&m_body, &m_ruby})
        for (const CharPtr& c : *row)
            last = std::max(last, c->m_index);
    return last;
}

void COneBlock::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    for (const CharPtr& c : m_ruby)
        c->update(worldMatrix, alpha);
    for (const CharPtr& c : m_body)
        c->update(worldMatrix, alpha);
    if (m_glyph)
        m_glyph->update(worldMatrix, alpha);
}

void COneBlock::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    // The drawing order puts the body over the ruby and the glyph over both.
    for (const CharPtr& c : m_ruby)
        c->draw(worldMatrix, alpha);
    for (const CharPtr& c : m_body)
        c->draw(worldMatrix, alpha);
    if (m_glyph)
        m_glyph->draw(worldMatrix, alpha);
}

// --- line ---

void COneLine::measure()
{
    // Starts from zero because a maximum cannot be undone by subtraction once the tallest block
    // has gone.
    m_width = 0;
    m_height = 0;
    for (const BlockPtr& b : m_blocks) {
        m_width += b->m_width;
        m_height = std::max(m_height, b->m_height);
    }
}

void COneLine::addBlock(BlockPtr block)
{
    // The sizes are read before the move below, which leaves the block pointer empty.
    m_width += block->m_width;
    m_height = std::max(m_height, block->m_height);
    m_blocks.push_back(std::move(block));
}

COneLine::BlockPtr COneLine::popLastBlock()
{
    if (m_blocks.empty())
        return nullptr;
    BlockPtr last = std::move(m_blocks.back());
    m_blocks.pop_back();
    measure();
    return last;
}

// Blocks stand on a common bottom line, so a larger font on the same line pushes nothing down.
void COneLine::align(const CProperty& property)
{
    const size_t n = m_blocks.size();
    int32_t mode = property.align;
    // The gap is divided by n - 1, so a line with fewer than two blocks is set to the left.
    if (mode == ALIGN_EQUALIZE && n < 2)
        mode = ALIGN_LEFT;
    if (mode == ALIGN_EQUALIZE) {
        const double gap = static_cast<double>(property.width - m_width) / static_cast<double>(n - 1);
        double pos = 0.0;
        for (const BlockPtr& b : m_blocks) {
            // The position is kept as a fraction and only the stored value is rounded down, so
            // errors do not add up. Three blocks of 30 in a width of 101 have a gap of 5.5 and
            // stand at 0, 35 and 71, the last ending exactly at 101.
            b->m_x = static_cast<int32_t>(std::floor(pos));
            pos += b->m_width + gap;
        }
    } else {
        int32_t x = 0;
        if (mode == ALIGN_CENTER)
            x = (property.width - m_width) / 2;
        else if (mode == ALIGN_RIGHT)
            x = property.width - m_width;
        for (const BlockPtr& b : m_blocks) {
            b->m_x = x;
            x += b->m_width;
        }
    }
    // A line without blocks takes the height of the current font, so an empty line still takes up
    // space.
    if (m_height == 0)
        m_height = property.lineHeight();
    for (const BlockPtr& b : m_blocks)
        b->m_y = m_height - b->m_height;
    // Blocks are laid out along the line in both modes; vertical text turns the whole line.
    if (property.vertical)
        setRotate(90);
}

void COneLine::setAnchors(const CProperty& property)
{
    // Anchors are relative to the object itself, so the line's own position is taken off and lines
    // at different heights turn about one common point. With the text top at 100, a line at 140
    // gets -40. The line must be placed and aligned before this runs.
    setAnchorX(property.left - getLeft());
    setAnchorY(property.top - getTop());
    const int32_t pivotY = property.entireanchory + property.top - getTop();
    for (const BlockPtr& b : m_blocks) {
        // The block's offset in the line is taken off as well, which gives the blocks of a line
        // the same pivot.
        b->setAnchorX(property.entireanchorx - b->m_x);
        b->setAnchorY(pivotY - b->m_y);
        b->applyProperties();
    }
}

void COneLine::applyTweens(const CTweenInfo& rule, int32_t& counter, int32_t fromIndex, CTweenRegistry& tweens,
                           std::set<int32_t>& handles)
{
    for (const BlockPtr& b : m_blocks)
        if (b->firstCharIndex() >= fromIndex)
            b->applyTweens(rule, counter, tweens, handles);
}

void COneLine::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    for (const BlockPtr& b : m_blocks)
        b->update(worldMatrix, alpha);
    if (m_glyph)
        m_glyph->update(worldMatrix, alpha);
}

void COneLine::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (m_plate)
        m_plate->draw(worldMatrix, alpha);
    for (const BlockPtr& b : m_blocks)
        b->draw(worldMatrix, alpha);
    if (m_glyph)
        m_glyph->draw(worldMatrix, alpha);
}

}  // namespace velmora
