// Message layers: the named text renderers the scenario prints on, the state the interpreter
// keeps for each (font stack, page history, click-wait indicator, text animations), and the
// font and message tags.
#pragma once

#include "FILE/ISerializable.h"
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/Geometry.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/ScriptServices.h"
#include "TEXT/CFontProperty.h"
#include "TEXT/CLinkableTextRenderer.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

class CFileFactory;
class CMainScreen;
class CMainScript;
class CTagTable;

// The interpreter's text output. The scene's table holds each layer's renderer as a display
// object (it draws them after the layer tree, in name order); here each layer is one record.
class CMessageLayers final : public ITextOutput {
public:
    // The click-wait indicator of one layer: the layer shown at line waits and at page waits
    // (when the next block is `rp`), and whether it follows the end of the text.
    class CGlyphInfo final : public ISerializable {
    public:
        bool homing = false;
        bool lineUsesLayer = false;
        bool pageUsesLayer = false;
        std::string lineLayerName;
        std::string pageLayerName;
        CPoint lineOffset;
        CPoint pageOffset;

        void Save(CSerializer& serializer) const override;
        void Load(CSerializer& serializer) override;
    };

    using TweenList = std::vector<CTextRenderer::CTweenInfo>;
    // The text animations of a layer: in (click waits), out (page breaks), show and hide
    // (showing and hiding the layer).
    struct AnimationLists {
        TweenList in, out, show, hide;
    };
    // The backlog's text animations, one set for every layer: its pages scrolling down and up,
    // coming in and going out.
    struct BacklogAnimationLists {
        TweenList downIn, downOut, upIn, upOut;
    };
    using FontStack = std::deque<CFontProperty>;  // bottom first; the last is in force
    using PageHistory = std::vector<CScriptBlock>;
    using Renderer = std::shared_ptr<CLinkableTextRenderer>;

    // Everything one message layer holds; what Reset clears and saves walk.
    struct MessageLayer {
        Renderer renderer;
        FontStack fonts;           // the current font is the top
        FontStack pageStartFonts;  // the stack as the page began
        PageHistory history;       // the blocks the page shows, in order
        size_t spoken = 0;         // the blocks of history self-voicing has said
        CGlyphInfo glyph;          // its click-wait indicator
        AnimationLists animations;
        // The layer shown while automode is on (`automode` `layer`); off when not enabled.
        bool automodeIndicatorEnabled = false;
        std::string automodeIndicator;
    };
    using LayerTable = std::map<std::string, MessageLayer>;

    // The name of the layer the backlog view draws on.
    static constexpr const char* kBacklogLayer = "backlog";

    // `scene` and `files` must outlive this object, and this object the interpreter that prints
    // on it (the application owns it; the interpreter, the save data, the backlog and the
    // play-mode effects hold it by reference). Nothing here touches `script` as it goes. The
    // interpreter's Init calls Reset, which makes the first layers, before anything prints.
    CMessageLayers(CMainScript& script, CMainScreen& scene, const CFileFactory& files);
    ~CMessageLayers() override;

    // ITextOutput.
    void Reset() override;
    PrintResult Print(const std::string& text) override;
    void RecordPage(const CScriptBlock& block) override;
    void HoldRecords() override;
    void ReleaseRecords(const CScriptBlock* line) override;
    void StartTextAnimation(bool skipping) override;
    bool IsAppearFinished() override;
    bool IsDisappearFinished() override;
    void FinishAppearTweens() override;
    void ShowGlyph() override;
    void HideGlyph() override;
    void SayPage() override;
    std::string PageText() override;

    // Creates the layer when missing and makes it current.
    CLinkableTextRenderer& selectMessageLayer(const std::string& name);
    CLinkableTextRenderer& Current() { return *m_current->renderer; }
    MessageLayer& CurrentLayer() { return *m_current; }
    const std::string& CurrentName() const { return m_currentName; }
    // The layer called `name`, or null.
    MessageLayer* FindLayer(const std::string& name);
    const LayerTable& Layers() const { return m_layers; }
    BacklogAnimationLists& BacklogAnimations() { return m_backlogAnimations; }
    // A page's records as the page shows them now: each kept line in the language chosen.
    PageHistory Shown(const PageHistory& history);
    // Told of every page `rp` ends (not when replaying), before the layer's history is emptied:
    // the tag and the layer, whose history the receiver may take.
    using PageEnd = std::function<void(const CScriptBlock& rp, MessageLayer& layer)>;
    void SetPageEnd(PageEnd receiver) { m_pageEnd = std::move(receiver); }

    // The player's reading options, s.pref.text.font (game, dejavu, opendyslexic), .scale (100 to
    // 200 percent) and .contrast (0, 1): what every layer takes when a page of it begins (and the
    // engine's captions). A font that is not installed, or a choice there is not, is said once
    // and leaves the game's.
    CTextRenderer::ReaderOptions ReaderOptionsNow();

    CFontProperty& DefaultFont() { return m_defaultFont; }
    const std::vector<std::string>& PreviousNames() const { return m_previousNames; }
    bool IsCollectingRuby() const { return m_rubyCollecting; }
    const std::string& ShownGlyph() const { return m_shownGlyph; }

    // The tags `fontdefault`, `fontinit`, `font`, `/font`, `chgmsg`, `/chgmsg`, `rt`, `rp`,
    // `ruby`, `/ruby`, `prohibit`, `glyph`, the link tags, and the text animation tags
    // `scetween`, `scein` and `sceout`, this object bound in.
    void RegisterTags(CTagTable& table);

private:
    friend class CMessageLayerRecord;  // what a game save keeps and restores

    Renderer CreateRenderer();
    void Record(const CScriptBlock& block, bool replay);
    // Where records go now: the current page's history, or the blocks a line holds back.
    PageHistory& Records() { return m_holding ? m_held : m_current->history; }
    // Gives the current layer a font stack of the default font when it has none.
    void EnsureFontStack();
    // Whether the block the interpreter runs next is the tag `name`.
    bool NextIsTag(std::string_view name) const;
    // A layer of the tree by path, or null.
    CKelLayer::Ptr FindTreeLayer(const std::string& path) const;
    // Why the current renderer refused the last unit or group.
    PrintResult Refused() const;
    void SetCurrentVariable();

    bool FontDefault(const CScriptBlock& block, bool replay);
    bool FontInit(const CScriptBlock& block, bool replay);
    bool Font(const CScriptBlock& block, bool replay);
    bool FontEnd(const CScriptBlock& block, bool replay);
    bool ChangeLayer(const CScriptBlock& block, bool replay);
    bool ChangeLayerEnd(const CScriptBlock& block, bool replay);
    bool NewLine(const CScriptBlock& block, bool replay);
    bool NewPage(const CScriptBlock& block, bool replay);
    bool Ruby(const CScriptBlock& block, bool replay);
    bool RubyEnd(const CScriptBlock& block, bool replay);
    bool Prohibit(const CScriptBlock& block, bool replay);
    bool Glyph(const CScriptBlock& block, bool replay);
    // Link tags (LinkTags.cpp).
    bool Link(const CScriptBlock& block, bool replay);
    bool LinkEnd(const CScriptBlock& block, bool replay);
    bool LinkEnable(const CScriptBlock& block, bool replay);
    bool LinkDisable(const CScriptBlock& block, bool replay);

    // Text animation tags (SceneTextTags.cpp).
    void RegisterSceneTags(CTagTable& table);
    // The list a `scetween` type names, or null.
    TweenList* AnimationList(const std::string& type);
    bool SceneTween(const CScriptBlock& block, bool replay);
    bool SceneIn(const CScriptBlock& block, bool replay);
    bool SceneOut(const CScriptBlock& block, bool replay);

    CMainScript& m_script;
    CMainScreen& m_scene;
    const CFileFactory& m_files;

    LayerTable m_layers;
    BacklogAnimationLists m_backlogAnimations;
    PageEnd m_pageEnd;
    MessageLayer* m_current = nullptr;  // a node of m_layers, which never moves
    std::string m_currentName;
    std::vector<std::string> m_previousNames;

    CFontProperty m_defaultFont;
    const TweenList m_skipList;  // always empty: characters show at once while skipping

    // The layer's appearance rules at the player's text speed, s.pref.textspeed: 0 (or unset)
    // the game's own; N > 0 N characters a second, each staggered rule's delay and duration
    // scaled alike; below 0 none, every character at once as in skipping.
    TweenList PlayerPaced(const TweenList& rules) const;

    std::string m_readerChoice;  // s.pref.text.font as last read
    std::string m_readerFace;    // the family it chose; empty: the game's font
    int32_t m_readerFaceSize = 100;  // ReaderOptions::faceSize for it
    std::set<std::string> m_readerRefused;  // choices already said to be unusable

    bool m_rubyCollecting = false;
    bool m_holding = false;  // see HoldRecords
    bool m_heldCut = false;  // a held line's text found no room: it stays as shown
    PageHistory m_held;
    std::string m_rubyBase;
    // The text printed since a link began (what a link without alt says when focused).
    bool m_linkCollecting = false;
    std::string m_linkText;
    std::string m_linkAlt;
    std::string m_rubyText;

    // The indicator on show: its path, whether it homes, and the renderer it follows.
    std::string m_shownGlyph;
    bool m_shownHoming = false;
    std::weak_ptr<CLinkableTextRenderer> m_glyphRenderer;
    CKelLayer::Ptr m_homingHolder;
};

// Makes message layers the interpreter's text output and registers their tags; the caller
// keeps them until the interpreter is gone.
std::unique_ptr<CMessageLayers> AttachMessageLayers(CMainScript& script, CMainScreen& scene,
                                                    const CFileFactory& files);

}  // namespace velmora
