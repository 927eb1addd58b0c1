// The text renderer: scenario text cut into units, wrapped into blocks, broken into lines by
// the Japanese line rules, aligned, and animated character by character through tweens.
#pragma once

#include "BASE/Encoding.h"
#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/ILayer.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CTextPool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

class CTweenRegistry;

// Makes the display object that shows a glyph image (the back end's layers, so drawing goes
// through whichever back end is active).
using SpriteFactory = std::function<std::shared_ptr<ILayer>(std::shared_ptr<ISurface>)>;
SpriteFactory MakeLayerSpriteFactory(std::shared_ptr<ILayerFactory> layers);

// Characters as their bytes in the renderer's encoding; looked up by string_view.
using ProhibitSet = std::set<std::string, std::less<>>;

class CTextRenderer : public CDisplayObject {
public:
    // Bits of CProperty::style.
    enum Style : uint32_t {
        STYLE_SINGLE = 1, STYLE_SHADOW = 2, STYLE_OUTLINE = 4, STYLE_BOLD = 8,
        STYLE_ITALIC = 0x10, STYLE_UNDERLINE = 0x20, STYLE_STRIKEOUT = 0x40,
    };
    enum Align : int32_t { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_EQUALIZE = 3 };

    // The current text properties. Blocks and characters copy what they need when they are
    // made, so a change affects text added afterwards; the sizes, `align` and `vertical` are
    // read again when a line is aligned, the origin and pivot at every layout refresh.
    class CProperty {
    public:
        virtual ~CProperty() = default;
        int32_t left = 0, top = 0;
        int32_t width = 640;   // line length
        int32_t height = 480;  // room for all lines
        int32_t entireanchorx = 0, entireanchory = 0;  // pivot of every block, from the origin
        bool anchorcenter = true;                      // pivot = centre of the text at each refresh
        int32_t entirealpha = 255, entirexscale = 65536, entireyscale = 65536, entirerotate = 0;
        int32_t layermode = 0;
        bool visible = true;  // carried along; the layout ignores it
        int32_t alpha = 255, xscale = 65536, yscale = 65536, rotate = 0;
        std::string face = kDefaultFace;
        std::string rubyface = kDefaultFace;
        uint8_t size = 24;
        uint8_t rubysize = 8;
        int32_t spacetop = 0, spacemiddle = 0, spacebottom = 0;
        int32_t kerning = 0, rubykerning = 0;
        uint32_t color = 0xFFFFFF, shadowcolor = 0, outlinecolor = 0;
        int32_t align = ALIGN_LEFT;
        uint32_t style = 0;
        bool vertical = false;
        bool hung = true;
        bool rendered = false;
        // Laid out beside pictures and widgets (a game's menu screens): the player's text size
        // leaves this text at the game's sizes and a substituted face's letters grow only into
        // the line's spacing, so its lines stay where the screen put them; high contrast still
        // applies.
        bool fixedlayout = false;

        // "ＭＳ ゴシック" in Shift_JIS.
        static constexpr const char* kDefaultFace = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
        // Height of a block (and of an empty line) in these sizes, spaces and effects.
        int32_t lineHeight() const;
    };

    // What the player asked for to read a message layer more easily, laid over the game's
    // property without changing it: another face for text and ruby (empty: the game's), the
    // sizes and line spacing in percent (reduced where one line would not fit the box; none for
    // text under a fixed layout), and
    // high contrast: light text with dark shadows and outlines on an opaque dark plate behind
    // each line's text. Pre-rendered fonts are drawn as system fonts under another face or size.
    struct ReaderOptions {
        std::string face;
        int32_t faceSize = 100;  // percent on the sizes under `face`, so its letters stand as tall
        int32_t scale = 100;
        bool contrast = false;
    };
    // Asked whenever a page begins, so options change from the next page on.
    using ReaderSource = std::function<ReaderOptions()>;
    static constexpr uint32_t kContrastPlate = 0xFF000000u;  // the plate, opaque
    static constexpr uint32_t kContrastText = 0xFFFFFFu;
    static constexpr uint32_t kContrastEdge = 0x000000u;  // shadows and outlines
    static constexpr int32_t kPlateMargin = 4;  // the plate's reach left and right of a line's text

    // One animation rule for text (the defaults are those of a fresh record).
    struct CTweenInfo {
        int32_t param = 6;   // 0 left, 1 top, 2 alpha, 3 xscale, 4 yscale, 5 rotate; else none
        bool entire = false; // whole blocks instead of single characters
        int32_t ease = 31;   // outside the named curves: linear
        int32_t diff = 0;    // added to the current value (16.16 for the scales)
        int32_t msec = 0;
        int32_t delay = 0;   // stagger between successive characters
        bool randomdelay = false;
        int32_t yoyo = 0;
        bool isOut = false;  // false: from current + diff to current; true: current to current + diff
    };

    // A line of blocks. Its anchor is the text origin, about which vertical writing turns it.
    class COneLine : public CDisplayObject {
    public:
        // A unit or ruby group: body characters in a row under ruby characters. Its anchor
        // is the common pivot of the text, so block scales and rotations act on the whole text.
        class COneBlock : public CDisplayObject, public std::enable_shared_from_this<COneBlock> {
        public:
            // One glyph: a sprite showing its image, turned and scaled about its centre.
            class COneChar : public CDisplayObject {
            public:
                virtual void applyProperties();
                virtual int32_t advance() const { return m_advance; }
                int32_t index() const { return m_index; }
                int32_t charX() const { return m_x; }
                int32_t charY() const { return m_y; }
                const std::shared_ptr<ILayer>& sprite() const { return m_sprite; }

            protected:
                void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
                void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

            private:
                friend class CTextRenderer;
                friend class COneBlock;
                int32_t m_index = 0;
                int32_t m_x = 0, m_y = 0;  // within the block
                std::shared_ptr<ILayer> m_sprite;
                int32_t m_advance = 0;  // image width plus kerning; 0 without an image
                // Where the glyph comes from, to rasterise it again for a draw at another
                // scale; the sprite showing that image and its scale in 64ths (0: none yet).
                std::shared_ptr<CFontRenderer> m_glyphs;
                CFontRenderer::GlyphSource m_source;
                std::shared_ptr<ILayer> m_scaledSprite;
                int32_t m_scaledAt = 0;
                int32_t m_alpha = 255, m_xScale = 65536, m_yScale = 65536, m_rotate = 0;
            };
            using CharPtr = std::shared_ptr<COneChar>;

            virtual void applyProperties();
            // Starts `rule` on this block (entire) or its characters, delays from `counter`.
            virtual void applyTweens(const CTweenInfo& rule, int32_t& counter, CTweenRegistry& tweens,
                                     std::set<int32_t>& handles);
            virtual void setGlyph(std::shared_ptr<IDisplayObject> glyph) { m_glyph = std::move(glyph); }
            // Index of the first body character (0 without one) and of the last character.
            virtual int32_t firstCharIndex() const;
            virtual int32_t lastCharIndex() const;

            int32_t blockWidth() const { return m_width; }
            int32_t blockHeight() const { return m_height; }
            int32_t blockX() const { return m_x; }
            int32_t blockY() const { return m_y; }
            int32_t prohibitClass() const { return m_class; }
            uint32_t style() const { return m_style; }
            const std::vector<CharPtr>& body() const { return m_body; }
            const std::vector<CharPtr>& ruby() const { return m_ruby; }
            const std::shared_ptr<IDisplayObject>& glyph() const { return m_glyph; }

            enum Prohibit : int32_t { PROHIBIT_NONE = 0, PROHIBIT_HEAD = 1, PROHIBIT_FOOT = 2 };

        protected:
            void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
            void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

        private:
            friend class CTextRenderer;
            friend class COneLine;
            int32_t m_width = 0, m_height = 0;
            int32_t m_x = 0;  // along the line
            int32_t m_y = 0;  // from the top of the line
            int32_t m_class = PROHIBIT_NONE;
            bool m_blank = false;  // one narrow or wide space alone: it vanishes where a line wraps
            std::vector<CharPtr> m_body;
            std::vector<CharPtr> m_ruby;
            int32_t m_alpha = 255, m_xScale = 65536, m_yScale = 65536, m_rotate = 0;
            uint32_t m_style = 0;
            std::shared_ptr<IDisplayObject> m_glyph;
        };
        using BlockPtr = std::shared_ptr<COneBlock>;

        // Anchors of the line (the text origin) and of its blocks (the pivot), then every
        // block's and character's own properties.
        virtual void setAnchors(const CProperty& property);
        // `rule` on every block whose first character index is at least `fromIndex`.
        virtual void applyTweens(const CTweenInfo& rule, int32_t& counter, int32_t fromIndex,
                                 CTweenRegistry& tweens, std::set<int32_t>& handles);
        virtual void addBlock(BlockPtr block);
        virtual BlockPtr popLastBlock();
        virtual void align(const CProperty& property);
        virtual void setGlyph(std::shared_ptr<IDisplayObject> glyph) { m_glyph = std::move(glyph); }

        int32_t lineWidth() const { return m_width; }
        int32_t lineHeight() const { return m_height; }
        const std::vector<BlockPtr>& blocks() const { return m_blocks; }
        const std::shared_ptr<IDisplayObject>& glyph() const { return m_glyph; }

    protected:
        void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
        void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

    private:
        friend class CTextRenderer;
        void measure();

        int32_t m_width = 0;   // sum of the blocks' widths
        int32_t m_height = 0;  // tallest block; an empty line gets the default when aligned
        std::vector<BlockPtr> m_blocks;
        std::shared_ptr<IDisplayObject> m_glyph;  // the indicator on a line without blocks
        std::shared_ptr<ILayer> m_plate;  // high contrast's plate behind the text, in line coordinates
    };
    using BlockPtr = COneLine::BlockPtr;
    using CharPtr = COneLine::COneBlock::CharPtr;

    // The text's appearing and disappearing tweens run in `tweens`, which outlives the renderer.
    CTextRenderer(CTweenRegistry& tweens, std::shared_ptr<CFontRenderer> glyphs, SpriteFactory sprites);
    ~CTextRenderer() override;
    CTextRenderer(const CTextRenderer&) = delete;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    // Same glyph renderer and sprite factory; with values also the display state, property,
    // prohibition sets and encoding. The clone starts with an empty page.
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

    // An empty set restores that table's defaults for the current encoding.
    virtual void setProhibit(const ProhibitSet& head, const ProhibitSet& foot);
    virtual void resetProhibit();
    virtual EncodingKind getEncoding() const { return m_encoding; }
    virtual void setEncoding(EncodingKind kind);

    // True when the page is full (the block is then dropped), false when placed.
    virtual bool addBlock(BlockPtr block);
    // Lays `text` (NUL-terminated) out unit by unit and returns charCount. At the first unit
    // that cannot be placed, `stop` gets its address; it is untouched when all was placed.
    // A word wider than a whole line is broken where the line ends.
    virtual int32_t addText(const char* text, const char*& stop);
    virtual int32_t addText(const char* text);
    // One block of `base` with `ruby` spread over it; charCount, or -1 when the group is
    // wider than a line or the page is full (nothing changes then).
    virtual int32_t addGroup(const char* base, const char* ruby);
    // Why the last refused unit or group found no room, and how high it was: what the
    // message layer needs to tell a full page (a new page holds it) from text that fits on
    // no page at all.
    enum Refusal : int32_t { REFUSED_NONE = 0, REFUSED_WIDTH = 1, REFUSED_PAGE = 2 };
    Refusal lastRefusal() const { return m_refusal; }
    int32_t lastRefusedHeight() const { return m_refusedHeight; }
    virtual void newLine();
    // Empties the page. With rules, the old lines retire: they keep being drawn while the
    // rules fade them out, until the next clear. An empty list counts as no rules.
    virtual void clearPage(const std::vector<CTweenInfo>& disappear);
    virtual void clearPage();
    // Starts `rules` on the characters; with `append` only on those not animated yet.
    virtual void startTweens(const std::vector<CTweenInfo>& rules, bool append);
    virtual void finishAppearTweens();
    virtual void finishAppearTweensAndInvalidate();
    virtual int32_t currentLineIndex() const { return m_currentLine; }
    virtual int32_t currentLineBlockCount() const;
    // The click-wait indicator after the end of the text; none removes it.
    virtual void setGlyph(std::shared_ptr<IDisplayObject> glyph);
    virtual bool isAppearFinished() const;
    virtual bool isDisappearFinished() const;
    virtual std::shared_ptr<COneLine> createLine();
    virtual BlockPtr createBlock(const char* base, const char* ruby);
    virtual CharPtr createChar(uint16_t code, bool isRuby);
    virtual void refreshLayout();

    void setReaderSource(ReaderSource source) { m_readerSource = std::move(source); }
    // The options the page on show was laid out with.
    const ReaderOptions& getReaderOptions() const { return m_reader; }
    // The property the page is laid out with: the game's, with the reader options over it.
    const CProperty& layoutProperty() const { return m_readerActive ? m_readerProperty : m_property; }
    const CProperty& getProperty() const { return m_property; }
    CProperty& getProperty() { return m_property; }
    void setProperty(const CProperty& property) { m_property = property; }
    const ProhibitSet& getHeadProhibit() const { return m_headProhibit; }
    const ProhibitSet& getFootProhibit() const { return m_footProhibit; }
    const std::shared_ptr<CFontRenderer>& getGlyphRenderer() const { return m_glyphs; }
    const SpriteFactory& getSpriteFactory() const { return m_sprites; }
    CTweenRegistry& getTweens() const { return m_tweens; }
    int32_t getCharCount() const { return m_charCount; }
    bool isLayoutValid() const { return m_layoutValid; }
    const std::vector<std::shared_ptr<COneLine>>& getLines() const { return m_lines; }
    const std::vector<std::shared_ptr<COneLine>>& getRetiringLines() const { return m_retiringLines; }

protected:
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
    // Index, property copies, glyph image, sprite and advance of a new character: what
    // createChar does, for overrides that make characters of their own class.
    void buildChar(COneLine::COneBlock::COneChar& character, uint16_t code, bool isRuby);
    // A new block or character, of its class or a derived one, in this renderer's memory: how
    // createBlock and createChar make theirs, for overrides too.
    template <class T, class... Args>
    std::shared_ptr<T> makeObject(Args&&... args)
    {
        return std::allocate_shared<T>(CTextPoolAllocator<T>(*m_pool), std::forward<Args>(args)...);
    }

private:
    void closeLine();
    void invalidate() { m_layoutValid = false; }
    // Takes the reader options from the source when nothing of the page has been made yet.
    void beginPageOptions();
    // layoutProperty made current for the game's property as it is now.
    const CProperty& refreshLayoutProperty();
    // High contrast's plates: one behind the text of each line on show, as opaque as the line's
    // most opaque character, so that it comes and goes with the text; none without contrast.
    void updatePlates();
    // m_plateSurface at least width x height; true when it cannot be had.
    bool reservePlate(int32_t width, int32_t height);
    void classify(COneLine::COneBlock& block, std::string_view base);
    // addGroup's placing of a made block: charCount, or -1 (charCount back to `charCountBefore`).
    int32_t placeBlock(BlockPtr block, int32_t charCountBefore);
    int32_t makeRow(std::string_view text, bool isRuby, int32_t y, std::vector<CharPtr>& row);

    CTweenRegistry& m_tweens;
    std::shared_ptr<CFontRenderer> m_glyphs;
    SpriteFactory m_sprites;
    CTextPool::Handle m_pool;  // memory of the blocks and characters made here; outlives the lines
    CProperty m_property;
    ProhibitSet m_headProhibit;
    ProhibitSet m_footProhibit;
    // Both sets as one sorted table searched for every block: each entry's bytes as a number,
    // shifted left by two, with bit 0 set for the head set and bit 1 for the foot set.
    std::vector<uint64_t> m_prohibitTable;
    EncodingKind m_encoding = kEncodingShiftJis;
    bool m_layoutValid = false;
    bool m_skipNextClassification = false;  // set by a forced break, used up by the next block
    bool m_pulledBack = false;              // a block is being pulled down from the line above
    int32_t m_currentLine = 0;
    int32_t m_penY = 0;       // height of the lines above the current one
    int32_t m_charCount = 0;  // characters made since the last clear; the next one's index
    int32_t m_animatedCount = 0;
    Refusal m_refusal = REFUSED_NONE;
    int32_t m_refusedHeight = 0;
    std::vector<std::shared_ptr<COneLine>> m_lines;  // never empty
    std::vector<std::shared_ptr<COneLine>> m_retiringLines;
    std::set<int32_t> m_appearTweens;
    std::set<int32_t> m_disappearTweens;
    ReaderSource m_readerSource;
    ReaderOptions m_reader;          // in force for the page
    bool m_readerActive = false;     // m_reader changes anything
    CProperty m_readerProperty;      // m_property as the reader options lay it out
    std::shared_ptr<ISurface> m_plateSurface;  // the plate's colour; each line's plate shows a part
    int32_t m_plateWidth = 0, m_plateHeight = 0;
};

}  // namespace velmora
