// The text renderer: units, blocks, line breaking, the page, the indicator and the layout pass.
#include "TEXT/CTextRenderer.h"

#include "BASE/Encoding.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "TEXT/GlyphCodes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace velmora {

using COneBlock = CTextRenderer::COneLine::COneBlock;
using COneChar = COneBlock::COneChar;

namespace {

// Units are cut into a fixed buffer; a run of letters longer than this continues as a new unit.
constexpr size_t kUnitBuffer = 1024;

// Kerning wider than this moves nothing on any game picture; the clamp keeps a row's sums
// small, whatever a font tag or a save asked for. The property keeps the value it was given.
constexpr int32_t kMaxKerning = 1024;

int32_t LayoutKerning(int32_t kerning)
{
    return std::clamp(kerning, -kMaxKerning, kMaxKerning);
}

// A sum of a row's advances as a position: a row of any length stays inside int32_t.
int32_t RowPosition(int64_t sum)
{
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The narrow space, or the wide space of the encoding (Shift_JIS 0x8140, EUC-JP 0xA1A1, U+3000).
bool IsBlank(std::string_view base, EncodingKind kind)
{
    if (base == " ")
        return true;
    switch (kind) {
    case kEncodingShiftJis: return base == "\x81\x40";
    case kEncodingUtf8: return base == "\xE3\x80\x80";
    case kEncodingEucJp: return base == "\xA1\xA1";
    default: return false;
    }
}

// The line rules' defaults. The ASCII characters hold in every encoding; the full-width ones
// exist in Shift_JIS and UTF-8 only (EUC-JP text gets the ASCII ones).
ProhibitSet DefaultProhibit(bool head, EncodingKind kind)
{
    static const char* const kHeadAscii[] = {"!", "?", "%", ")", "]", "}", ",", ".", ":", ";"};
    static const char* const kFootAscii[] = {"(", "[", "{"};
    // 、 。 ， ． ・ ： ； ！ ？ 」 』 ） ｝ 〕 ］ 】
    static const uint16_t kHeadSjis[] = {0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147, 0x8149,
                                         0x8148, 0x8176, 0x8178, 0x816A, 0x8170, 0x816C, 0x816E, 0x817A};
    static const char32_t kHeadUnicode[] = {0x3001, 0x3002, 0xFF0C, 0xFF0E, 0x30FB, 0xFF1A, 0xFF1B, 0xFF01,
                                            0xFF1F, 0x300D, 0x300F, 0xFF09, 0xFF5D, 0x3015, 0xFF3D, 0x3011};
    // 「 『 （ ｛ 〔 ［ 【
    static const uint16_t kFootSjis[] = {0x8175, 0x8177, 0x8169, 0x816F, 0x816B, 0x816D, 0x8179};
    static const char32_t kFootUnicode[] = {0x300C, 0x300E, 0xFF08, 0xFF5B, 0x3014, 0xFF3B, 0x3010};

    ProhibitSet set;
    if (head)
        set.insert(std::begin(kHeadAscii), std::end(kHeadAscii));
    else
        set.insert(std::begin(kFootAscii), std::end(kFootAscii));
    if (kind == kEncodingShiftJis) {
        auto add = [&set](uint16_t code) { set.insert(std::string{char(code >> 8), char(code & 0xFF)}); };
        if (head)
            std::for_each(std::begin(kHeadSjis), std::end(kHeadSjis), add);
        else
            std::for_each(std::begin(kFootSjis), std::end(kFootSjis), add);
    } else if (kind == kEncodingUtf8) {
        auto add = [&set](char32_t c) {
            std::string bytes;
            AppendUtf8(bytes, c);
            set.insert(std::move(bytes));
        };
        if (head)
            std::for_each(std::begin(kHeadUnicode), std::end(kHeadUnicode), add);
        else
            std::for_each(std::begin(kFootUnicode), std::end(kFootUnicode), add);
    }
    return set;
}

// The prohibition table's entries: a string of up to six bytes as a number (its bytes, then
// its length in the low byte, so no two strings share one) shifted left by two, with the
// bits of the sets it is in. Longer strings are looked up in the sets themselves.
constexpr size_t kMaxPackedLength = 6;
constexpr uint64_t kInHead = 1, kInFoot = 2;

uint64_t PackCharacter(std::string_view bytes)
{
    uint64_t packed = 0;
    for (char c : bytes)
        packed = packed << 8 | static_cast<unsigned char>(c);
    return (packed << 8 | bytes.size()) << 2;
}

std::vector<uint64_t> ProhibitTable(const ProhibitSet& head, const ProhibitSet& foot)
{
    std::vector<uint64_t> table;
    table.reserve(head.size() + foot.size());
    for (const auto& [set, bit] : {std::make_pair(&head, kInHead), std::make_pair(&foot, kInFoot)}) {
        for (const std::string& entry : *set) {
            if (entry.size() <= kMaxPackedLength)
                table.push_back(PackCharacter(entry) | bit);
        }
    }
    std::sort(table.begin(), table.end());
    // A character in both sets: one entry with both bits.
    size_t kept = 0;
    for (uint64_t entry : table) {
        if (kept > 0 && (table[kept - 1] | 3) == (entry | 3))
            table[kept - 1] |= entry;
        else
            table[kept++] = entry;
    }
    table.resize(kept);
    return table;
}

// `p` with its sizes at `sizes` per 10,000 and its spaces and kerning at `spaces` percent.
CTextRenderer::CProperty Scaled(const CTextRenderer::CProperty& p, int64_t sizes, int32_t spaces)
{
    auto size = [sizes](uint8_t v) { return static_cast<uint8_t>(std::min<int64_t>(v * sizes / 10000, 255)); };
    auto length = [spaces](int32_t v) { return RowPosition(int64_t(v) * spaces / 100); };
    CTextRenderer::CProperty s = p;
    s.size = size(p.size);
    s.rubysize = size(p.rubysize);
    s.spacetop = length(p.spacetop);
    s.spacemiddle = length(p.spacemiddle);
    s.spacebottom = length(p.spacebottom);
    s.kerning = length(p.kerning);
    s.rubykerning = length(p.rubykerning);
    return s;
}

// `p` with its sizes at `percent` (a substituted face's size matching) and the line's pitch
// kept: larger letters take their room from the line's spacing, from below first, and grow no
// further than it reaches; smaller ones leave the difference below the text.
CTextRenderer::CProperty KeptPitch(const CTextRenderer::CProperty& p, int32_t percent)
{
    const int32_t room = std::max(0, p.spacetop) + std::max(0, p.spacemiddle) + std::max(0, p.spacebottom);
    auto growth = [&p](const CTextRenderer::CProperty& s) { return s.size + s.rubysize - p.size - p.rubysize; };
    CTextRenderer::CProperty s = Scaled(p, int64_t(percent) * 100, 100);
    while (percent > 100 && growth(s) > room)
        s = Scaled(p, int64_t(--percent) * 100, 100);
    int32_t excess = growth(s);
    if (excess < 0)
        s.spacebottom -= excess;
    for (int32_t* space : {&s.spacebottom, &s.spacemiddle, &s.spacetop}) {
        const int32_t take = std::clamp(excess, 0, std::max(0, *space));
        *space -= take;
        excess -= take;
    }
    return s;
}

}  // namespace

SpriteFactory MakeLayerSpriteFactory(std::shared_ptr<ILayerFactory> layers)
{
    return [layers = std::move(layers)](std::shared_ptr<ISurface> surface) -> std::shared_ptr<ILayer> {
        std::shared_ptr<ILayer> layer = layers ? layers->createLayer() : nullptr;
        if (layer)
            layer->setSurface(std::move(surface));
        return layer;
    };
}

CTextRenderer::CTextRenderer(CTweenRegistry& tweens, std::shared_ptr<CFontRenderer> glyphs, SpriteFactory sprites)
    : m_tweens(tweens), m_glyphs(std::move(glyphs)), m_sprites(std::move(sprites)), m_pool(CTextPool::Create())
{
    resetProhibit();
    m_lines.push_back(createLine());
}

CTextRenderer::~CTextRenderer()
{
    // The setters hold their objects weakly; stopping spares the registry the dead tweens.
    for (const auto* handles : {&m_appearTweens, &m_disappearTweens})
        for (int32_t id : *handles)
            m_tweens.Stop(id);
}

std::shared_ptr<IDisplayObject> CTextRenderer::clone(bool withValues) const
{
    auto copy = std::make_shared<CTextRenderer>(m_tweens, m_glyphs, m_sprites);
    if (withValues) {
        static_cast<CDisplayObject&>(*copy) = *this;
        copy->m_property = m_property;
        copy->m_headProhibit = m_headProhibit;
        copy->m_footProhibit = m_footProhibit;
        copy->m_prohibitTable = m_prohibitTable;
        copy->m_encoding = m_encoding;
        copy->m_readerSource = m_readerSource;
        copy->m_reader = m_reader;
        copy->m_readerActive = m_readerActive;
    }
    return copy;
}

void CTextRenderer::setProhibit(const ProhibitSet& head, const ProhibitSet& foot)
{
    m_headProhibit = head.empty() ? DefaultProhibit(true, m_encoding) : head;
    m_footProhibit = foot.empty() ? DefaultProhibit(false, m_encoding) : foot;
    m_prohibitTable = ProhibitTable(m_headProhibit, m_footProhibit);
}

void CTextRenderer::resetProhibit() { setProhibit({}, {}); }

void CTextRenderer::setEncoding(EncodingKind kind)
{
    m_encoding = kind;
    if (m_glyphs)
        m_glyphs->setEncoding(kind);
    resetProhibit();
}

// Units: a whole multi-byte character, a run of ASCII letters (so an English word is not
// broken while it fits on a line), or any other single byte. A run wider than a whole line
// would be refused and the player would see nothing of it: it is broken at the box edge instead.
int32_t CTextRenderer::addText(const char* text, const char*& stop)
{
    char unit[kUnitBuffer];
    const size_t size = std::strlen(text);
    size_t pos = 0;
    while (pos < size) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        size_t length = 1;
        if (IsMultiByteLead(c, m_encoding)) {
            length = CharacterLength(text, pos, size, m_encoding);  // a cut-off character ends at the NUL
        } else if (IsAsciiLetter(c)) {
            while (pos + length < size && length < kUnitBuffer - 1 &&
                   IsAsciiLetter(static_cast<unsigned char>(text[pos + length])))
                ++length;
        }
        std::memcpy(unit, text + pos, length);
        unit[length] = '\0';
        const int32_t before = m_charCount;
        BlockPtr block = createBlock(unit, "");
        if (length > 1 && IsAsciiLetter(c) && block->m_width > m_property.width) {
            m_charCount = before;
            for (size_t k = 0; k < length; ++k) {
                const char letter[2] = {unit[k], '\0'};
                if (addGroup(letter, "") < 0) {
                    stop = text + pos + k;
                    return m_charCount;
                }
            }
        } else if (placeBlock(std::move(block), before) < 0) {
            stop = text + pos;
            return m_charCount;
        }
        pos += length;
    }
    return m_charCount;
}

int32_t CTextRenderer::addText(const char* text)
{
    const char* stop = nullptr;
    return addText(text, stop);
}

int32_t CTextRenderer::addGroup(const char* base, const char* ruby)
{
    const int32_t before = m_charCount;
    return placeBlock(createBlock(base, ruby), before);
}

int32_t CTextRenderer::placeBlock(BlockPtr block, int32_t charCountBefore)
{
    const int32_t height = block->m_height;
    Refusal refusal = REFUSED_NONE;
    if (block->m_width > m_property.width)
        refusal = REFUSED_WIDTH;
    else if (addBlock(std::move(block)))
        refusal = REFUSED_PAGE;
    if (refusal == REFUSED_NONE)
        return m_charCount;
    m_refusal = refusal;
    m_refusedHeight = height;
    m_charCount = charCountBefore;
    return -1;
}

// A single character is classified by the line rules; a longer base never is, and a block
// right after a forced break is not either (a line may then begin with anything).
void CTextRenderer::classify(COneLine::COneBlock& block, std::string_view base)
{
    if (m_skipNextClassification) {
        m_skipNextClassification = false;
        return;
    }
    if (base.empty() || CharacterLength(base.data(), 0, base.size(), m_encoding) != base.size())
        return;
    uint64_t sets = 0;
    if (base.size() <= kMaxPackedLength) {
        const uint64_t packed = PackCharacter(base);
        auto found = std::lower_bound(m_prohibitTable.begin(), m_prohibitTable.end(), packed);
        if (found != m_prohibitTable.end() && (*found | 3) == (packed | 3))
            sets = *found & 3;
    } else {
        sets = (m_headProhibit.count(base) ? kInHead : 0) | (m_footProhibit.count(base) ? kInFoot : 0);
    }
    if (sets & kInHead)
        block.m_class = COneBlock::PROHIBIT_HEAD;
    if (sets & kInFoot)
        block.m_class = COneBlock::PROHIBIT_FOOT;
}

void CTextRenderer::beginPageOptions()
{
    if (!m_readerSource || m_charCount != 0)
        return;
    m_reader = m_readerSource();
    m_readerActive = !m_reader.face.empty() || m_reader.scale != 100 || m_reader.contrast;
}

const CTextRenderer::CProperty& CTextRenderer::refreshLayoutProperty()
{
    if (!m_readerActive)
        return m_property;
    CProperty& p = m_readerProperty;
    p = m_property;
    const int32_t faceSize = m_reader.face.empty() ? 100 : std::clamp(m_reader.faceSize, 50, 400);
    if (!m_reader.face.empty()) {
        p.face = m_reader.face;
        p.rubyface = m_reader.face;
        p.rendered = false;
    }
    if (m_property.fixedlayout) {
        // Rows line up with pictures beside them: no scale, and the face's letters match the
        // game's only as far as the line's pitch allows.
        if (faceSize != 100)
            p = KeptPitch(p, faceSize);
    } else if (m_reader.scale != 100 || faceSize != 100) {
        p.rendered = false;  // a pre-rendered font has its one size
        // A box that holds a line of the game's font keeps holding one: the scale shrinks to fit
        // (down to the game's letter size), or the layer would drop all its text.
        const int32_t least = std::min(100, 10000 / faceSize);
        int32_t scale = std::max(m_reader.scale, least);
        CProperty scaled = Scaled(p, int64_t(scale) * faceSize, scale);
        while (scale > least && scaled.lineHeight() > p.height) {
            --scale;
            scaled = Scaled(p, int64_t(scale) * faceSize, scale);
        }
        p = std::move(scaled);
    }
    if (m_reader.contrast) {
        p.color = kContrastText;
        p.shadowcolor = kContrastEdge;
        p.outlinecolor = kContrastEdge;
        p.layermode = 0;  // an added or multiplied colour would not stay light on the plate
    }
    return p;
}

CTextRenderer::BlockPtr CTextRenderer::createBlock(const char* base, const char* ruby)
{
    beginPageOptions();
    const CProperty& p = refreshLayoutProperty();
    auto block = makeObject<COneBlock>();
    block->m_alpha = p.entirealpha;
    block->m_xScale = p.entirexscale;
    block->m_yScale = p.entireyscale;
    block->m_rotate = p.entirerotate;
    block->m_style = p.style;
    const std::string_view baseText(base), rubyText(ruby);
    classify(*block, baseText);
    block->m_blank = rubyText.empty() && IsBlank(baseText, m_encoding);

    const int32_t bodyY = p.rubysize + p.spacetop + p.spacemiddle + ((p.style & STYLE_SHADOW) ? 1 : 0) +
                          ((p.style & STYLE_OUTLINE) ? 2 : 0);
    const int32_t bodyWidth = makeRow(baseText, false, bodyY, block->m_body);
    const int32_t rubyWidth = makeRow(rubyText, true, p.spacetop, block->m_ruby);

    // Widths without the kerning after the last character decide which row is spread.
    const int32_t b = block->m_body.empty() ? bodyWidth : bodyWidth - LayoutKerning(p.kerning);
    const int32_t r = block->m_ruby.empty() ? rubyWidth : rubyWidth - LayoutKerning(p.rubykerning);
    auto consecutive = [](std::vector<CharPtr>& row) {
        int64_t x = 0;
        for (const CharPtr& c : row) {
            c->m_x = RowPosition(x);
            x += c->m_advance;
        }
    };
    auto spread = [](std::vector<CharPtr>& row, int32_t room) {
        const double gap = static_cast<double>(room) / static_cast<double>(row.size() + 1);
        double pos = gap;
        for (const CharPtr& c : row) {
            c->m_x = static_cast<int32_t>(std::floor(pos));
            pos += c->m_advance + gap;
        }
    };
    if (b < r) {
        block->m_width = rubyWidth;
        consecutive(block->m_ruby);
        spread(block->m_body, r - b);
    } else {
        block->m_width = bodyWidth;
        consecutive(block->m_body);
        if (r < b && !block->m_ruby.empty())
            spread(block->m_ruby, b - r);
        else
            consecutive(block->m_ruby);
    }
    block->m_height = p.lineHeight();
    return block;
}

// One row of characters at height y of the block, in the body or the ruby font; the glyph
// renderer changes font only when it must. Returns the row's width.
int32_t CTextRenderer::makeRow(std::string_view text, bool isRuby, int32_t y, std::vector<CharPtr>& row)
{
    if (text.empty())
        return 0;
    const CProperty& p = layoutProperty();
    if (m_glyphs) {
        const std::string& face = isRuby ? p.rubyface : p.face;
        const uint8_t size = isRuby ? p.rubysize : p.size;
        const bool bold = p.style & STYLE_BOLD, italic = p.style & STYLE_ITALIC;
        const bool underline = p.style & STYLE_UNDERLINE, strikeout = p.style & STYLE_STRIKEOUT;
        if (m_glyphs->getSize() != size || m_glyphs->isBold() != bold || m_glyphs->isItalic() != italic ||
            m_glyphs->isUnderline() != underline || m_glyphs->isStrikeout() != strikeout ||
            m_glyphs->isPrerendered() != p.rendered || m_glyphs->getFace() != face)
            m_glyphs->setFont(p.rendered, face, size, bold, italic, underline, strikeout);
        m_glyphs->setShadow(p.style & STYLE_SHADOW);
        m_glyphs->setOutline(p.style & STYLE_OUTLINE);
    }
    const EncodingKind kind = m_glyphs ? m_glyphs->getEncoding() : m_encoding;
    int64_t width = 0;
    row.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        const size_t length = CharacterLength(text.data(), pos, text.size(), kind);
        CharPtr c = createChar(GlyphCode(text.data() + pos, length, kind), isRuby);
        c->m_y = y;
        width += c->advance();
        row.push_back(std::move(c));
        pos += length;
    }
    return RowPosition(width);
}

CTextRenderer::CharPtr CTextRenderer::createChar(uint16_t code, bool isRuby)
{
    auto c = makeObject<COneChar>();
    buildChar(*c, code, isRuby);
    return c;
}

void CTextRenderer::buildChar(COneChar& c, uint16_t code, bool isRuby)
{
    const CProperty& p = layoutProperty();
    c.m_index = m_charCount++;
    c.m_alpha = p.alpha;
    c.m_xScale = p.xscale;
    c.m_yScale = p.yscale;
    c.m_rotate = p.rotate;
    if (!m_glyphs)
        return;
    const CFontRenderer::CClippedSurface& image = m_glyphs->getGlyph(code, p.color, p.shadowcolor, p.outlinecolor);
    if (image.isEmpty())
        return;  // takes no room, gets no tween
    const CRect& rect = image.getRect();
    c.m_source = m_glyphs->getGlyphSource(code, p.color, p.shadowcolor, p.outlinecolor);
    if (c.m_source.font >= 0)
        c.m_glyphs = m_glyphs;
    if (m_sprites) {
        c.m_sprite = m_sprites(image.getSurface());
        if (c.m_sprite) {
            c.m_sprite->setClip(rect);
            c.m_sprite->setLayerMode(p.layermode);
        }
    }
    c.setAnchorX(rect.getWidth() / 2);
    c.setAnchorY(rect.getHeight() / 2);
    c.m_advance = rect.getWidth() + LayoutKerning(isRuby ? p.rubykerning : p.kerning);
}

int32_t CTextRenderer::currentLineBlockCount() const
{
    return static_cast<int32_t>(m_lines[m_currentLine]->m_blocks.size());
}

std::shared_ptr<CTextRenderer::COneLine> CTextRenderer::createLine() { return std::make_shared<COneLine>(); }

void CTextRenderer::closeLine()
{
    COneLine& line = *m_lines[m_currentLine];
    line.align(refreshLayoutProperty());
    m_penY += line.m_height;
    ++m_currentLine;
    m_lines.push_back(createLine());
    m_lines.back()->m_blocks.reserve(line.m_blocks.capacity());  // the lines of a page are much alike
}

// The current line is always the last one. Two departures keep placed text from getting lost:
// a wrap first makes sure the next line fits on the page (else nothing moves and the page is
// full), and a block is pulled down from the line above only when it fits below.
bool CTextRenderer::addBlock(BlockPtr block)
{
    invalidate();
    const CProperty& p = m_property;
    COneLine& line = *m_lines[m_currentLine];

    // Line full: opening brackets at its end go down with the block (a line keeps one block).
    if (!line.m_blocks.empty() && p.width < line.m_width + block->m_width) {
        // A blank where the line wraps would only push the next line's text in: it vanishes,
        // keeping its character index as a character without an image does.
        if (block->m_blank)
            return false;
        std::vector<BlockPtr> aside;
        while (line.m_blocks.size() >= 2 && line.m_blocks.back()->m_class == COneBlock::PROHIBIT_FOOT)
            aside.insert(aside.begin(), line.popLastBlock());
        int32_t next = block->m_height;
        for (const BlockPtr& b : aside)
            next = std::max(next, b->m_height);
        if (p.height < m_penY + line.m_height + next) {
            for (BlockPtr& b : aside)
                line.addBlock(std::move(b));
            return true;
        }
        closeLine();
        for (BlockPtr& b : aside)
            addBlock(std::move(b));
        return addBlock(std::move(block));
    }

    if (p.height < m_penY + block->m_height)
        return true;  // page full

    // A character that may not begin a line hangs at the end of the line above, or pulls that
    // line's last block down with it.
    if (line.m_blocks.empty() && block->m_class == COneBlock::PROHIBIT_HEAD && m_currentLine > 0) {
        COneLine& above = *m_lines[m_currentLine - 1];
        if (p.hung && !m_pulledBack && above.m_width != 0 && p.width >= above.m_width) {
            const int32_t aboveHeight = above.m_height;  // what closing it added to penY
            above.addBlock(std::move(block));
            above.align(p);
            m_lines.pop_back();  // the empty line; the next wrap makes a new one
            --m_currentLine;
            m_penY -= aboveHeight;
            return false;
        }
        if (above.m_blocks.size() > 1 && p.height >= m_penY + above.m_blocks.back()->m_height) {
            m_pulledBack = true;
            addBlock(above.popLastBlock());
            above.align(p);
            return addBlock(std::move(block));
        }
    }

    m_pulledBack = false;
    line.addBlock(std::move(block));
    return false;
}

void CTextRenderer::newLine()
{
    beginPageOptions();
    invalidate();
    m_skipNextClassification = true;
    closeLine();
}

void CTextRenderer::clearPage(const std::vector<CTweenInfo>& disappear)
{
    if (m_charCount == 0 && m_currentLine == 0)
        return;
    finishAppearTweens();
    for (int32_t id : m_disappearTweens)
        m_tweens.Finish(id);
    m_disappearTweens.clear();
    m_retiringLines.clear();
    if (!disappear.empty()) {
        refreshLayout();
        for (const CTweenInfo& rule : disappear) {
            int32_t counter = 0;
            for (const auto& line : m_lines)
                line->applyTweens(rule, counter, INT32_MIN, m_tweens, m_disappearTweens);
        }
        m_retiringLines = std::move(m_lines);
    }
    m_lines.clear();
    m_layoutValid = false;
    m_charCount = 0;
    m_animatedCount = 0;
    m_currentLine = 0;
    m_penY = 0;
    m_lines.push_back(createLine());
}

void CTextRenderer::clearPage() { clearPage({}); }

void CTextRenderer::startTweens(const std::vector<CTweenInfo>& rules, bool append)
{
    refreshLayout();
    if (!append)
        m_animatedCount = 0;
    for (const CTweenInfo& rule : rules) {
        int32_t counter = 0;
        for (const auto& line : m_lines)
            line->applyTweens(rule, counter, m_animatedCount, m_tweens, m_appearTweens);
    }
    m_animatedCount = m_charCount;
}

void CTextRenderer::finishAppearTweens()
{
    for (int32_t id : m_appearTweens)
        m_tweens.Finish(id);
    m_appearTweens.clear();
}

void CTextRenderer::finishAppearTweensAndInvalidate()
{
    finishAppearTweens();
    invalidate();
}

bool CTextRenderer::isAppearFinished() const
{
    return std::none_of(m_appearTweens.begin(), m_appearTweens.end(),
                        [this](int32_t id) { return m_tweens.IsRunning(id); });
}

bool CTextRenderer::isDisappearFinished() const
{
    return std::none_of(m_disappearTweens.begin(), m_disappearTweens.end(),
                        [this](int32_t id) { return m_tweens.IsRunning(id); });
}

// The indicator follows the end of the text: after the last block when it fits there, else
// below the start of the line.
void CTextRenderer::setGlyph(std::shared_ptr<IDisplayObject> glyph)
{
    for (const auto* lines : {&m_lines, &m_retiringLines}) {
        for (const auto& line : *lines) {
            line->setGlyph(nullptr);
            for (const BlockPtr& b : line->m_blocks)
                b->setGlyph(nullptr);
        }
    }
    if (!glyph)
        return;
    COneLine& line = *m_lines[m_currentLine];
    if (line.m_blocks.empty()) {
        glyph->setLeft(0);
        glyph->setTop(0);
        line.setGlyph(std::move(glyph));
        return;
    }
    const bool fits = m_property.hung ? m_property.width >= line.m_width
                                      : m_property.width >= glyph->getWidth() + line.m_width;
    if (fits) {
        const BlockPtr& last = line.m_blocks.back();
        glyph->setLeft(last->m_width);
        glyph->setTop(0);
        last->setGlyph(std::move(glyph));
    } else {
        const BlockPtr& first = line.m_blocks.front();
        glyph->setLeft(0);
        glyph->setTop(first->m_height);
        first->setGlyph(std::move(glyph));
    }
}

// Closed lines were aligned when they were closed; only the current one can have changed.
void CTextRenderer::refreshLayout()
{
    if (m_layoutValid)
        return;
    CProperty& p = m_property;
    COneLine& current = *m_lines[m_currentLine];
    if (!current.m_blocks.empty())
        current.align(refreshLayoutProperty());
    int32_t y = 0;
    int32_t widest = 0;
    for (const auto& line : m_lines) {
        line->setLeft(p.left);
        line->setTop(p.top + y);
        y += line->m_height;
        widest = std::max(widest, line->m_width);
    }
    if (p.anchorcenter) {
        if (p.align == ALIGN_LEFT)
            p.entireanchorx = widest / 2;
        else if (p.align == ALIGN_RIGHT)
            p.entireanchorx = p.width - widest / 2;
        else
            p.entireanchorx = p.width / 2;
        p.entireanchory = y / 2;
    }
    for (const auto& line : m_lines)
        line->setAnchors(p);
    m_layoutValid = true;
}

bool CTextRenderer::reservePlate(int32_t width, int32_t height)
{
    if (m_plateSurface && width <= m_plateWidth && height <= m_plateHeight)
        return false;
    width = std::max(width, m_plateWidth);
    height = std::max(height, m_plateHeight);
    auto surface = std::make_shared<CSurface>();
    if (surface->create(width, height, ISurface::PIXEL_ARGB32))
        return true;
    surface->fill(kContrastPlate);
    surface->upload();
    m_plateSurface = std::move(surface);
    m_plateWidth = width;
    m_plateHeight = height;
    return false;
}

void CTextRenderer::updatePlates()
{
    const bool on = m_readerActive && m_reader.contrast && m_sprites;
    for (const auto* lines : {&m_lines, &m_retiringLines}) {
        for (const auto& line : *lines) {
            std::shared_ptr<ILayer>& plate = line->m_plate;
            if (!on || line->m_blocks.empty()) {
                plate.reset();
                continue;
            }
            int32_t shown = 0;
            for (const BlockPtr& b : line->m_blocks) {
                int32_t chars = 0;
                for (const auto* row : {&b->m_body, &b->m_ruby})
                    for (const CharPtr& c : *row)
                        chars = std::max(chars, std::clamp(c->getAlpha(), 0, 255));
                shown = std::max(shown, chars * std::clamp(b->getAlpha(), 0, 255) / 255);
            }
            const COneBlock& first = *line->m_blocks.front();
            const COneBlock& last = *line->m_blocks.back();
            const int32_t width = last.m_x + last.m_width - first.m_x + 2 * kPlateMargin;
            const int32_t height = line->m_height;
            if (shown <= 0 || width < 1 || height < 1 || reservePlate(width, height)) {
                plate.reset();
                continue;
            }
            if (!plate)
                plate = m_sprites(m_plateSurface);
            else if (plate->getSurface() != m_plateSurface)
                plate->setSurface(m_plateSurface);
            if (!plate)
                continue;
            plate->setClip(CRect(0, 0, width, height, true));
            plate->setLeft(first.m_x - kPlateMargin);
            plate->setTop(0);
            plate->setAlpha(shown);
        }
    }
}

// Retiring lines first, so the new page is drawn over the old one fading out. The update pass
// walks copies: an input handler on a character may clear the page.
void CTextRenderer::onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    refreshLayout();
    const auto retiring = m_retiringLines;
    for (const auto& line : retiring)
        line->update(worldMatrix, alpha);
    const auto lines = m_lines;
    for (const auto& line : lines)
        line->update(worldMatrix, alpha);
}

void CTextRenderer::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    refreshLayout();
    updatePlates();
    for (const auto& line : m_retiringLines)
        line->draw(worldMatrix, alpha);
    for (const auto& line : m_lines)
        line->draw(worldMatrix, alpha);
}

}  // namespace velmora
