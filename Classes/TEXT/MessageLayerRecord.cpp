// What a game save keeps of the message layers: pages, fonts, text animations, indicators.
#include "TEXT/MessageLayerRecord.h"

#include "FILE/CSerializer.h"
#include "FILE/FieldReader.h"
#include "GRAPHICS/CMainScreen.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

// One text animation rule as a nested document: 1 isOut, 2 yoyo, 3 diff, 4 ease, 5 param,
// 6 delay, 7 msec, 8 entire, 9 randomdelay.
class CTweenInfoDocument final : public ISerializable {
public:
    // Has to be declared because the converting constructor below suppresses the implicit one, and
    // CBacklogDocument and the maps create empty documents before filling them.
    CTweenInfoDocument() = default;
    explicit CTweenInfoDocument(const CTextRenderer::CTweenInfo& value) : info(value) {}
    CTextRenderer::CTweenInfo info;

    // The ids belong to the save format: a member has the same id here and in Load, and both
    // methods list the members in the same order. Giving an id to another member would put old
    // values into the wrong one.
    void Save(CSerializer& serializer) const override
    {
        serializer.Write(info.param, 5);
        serializer.Write(info.entire, 8);
        serializer.Write(info.ease, 4);
        serializer.Write(info.diff, 3);
        serializer.Write(info.msec, 7);
        serializer.Write(info.delay, 6);
        serializer.Write(info.randomdelay, 9);
        serializer.Write(info.yoyo, 2);
        serializer.Write(info.isOut, 1);
    }
    void Load(CSerializer& serializer) override
    {
        serializer.TryRead(info.param, 5);
        serializer.TryRead(info.entire, 8);
        serializer.TryRead(info.ease, 4);
        serializer.TryRead(info.diff, 3);
        serializer.TryRead(info.msec, 7);
        serializer.TryRead(info.delay, 6);
        serializer.TryRead(info.randomdelay, 9);
        serializer.TryRead(info.yoyo, 2);
        serializer.TryRead(info.isOut, 1);
    }
};

using TweenDocuments = std::map<std::string, std::vector<CTweenInfoDocument>>;

std::vector<CTweenInfoDocument> ToDocuments(const CMessageLayers::TweenList& list)
{
    // The range constructor builds each document through the explicit CTweenInfo constructor, so
    // the rules keep their order.
    return std::vector<CTweenInfoDocument>(list.begin(), list.end());
}

CMessageLayers::TweenList FromDocuments(const std::vector<CTweenInfoDocument>& documents)
{
    CMessageLayers::TweenList rules;
    for (const CTweenInfoDocument& document : documents)
        rules.push_back(document.info);
    return rules;
}

// A layer shown with a mode (automode's indicator, the backlog's window layer): 1 enabled,
// 2 the layer path.
class CIconDocument final : public ISerializable {
public:
    CBacklogTags::WindowLayer icon;

    void Save(CSerializer& serializer) const override
    {
        serializer.Write(icon.enabled, 1);
        serializer.Write(icon.path, 2);
    }
    void Load(CSerializer& serializer) override
    {
        serializer.TryRead(icon.enabled, 1);
        serializer.TryRead(icon.path, 2);
    }
};

using IconDocuments = std::map<std::string, CIconDocument>;

IconDocuments ToDocuments(const std::map<std::string, CBacklogTags::WindowLayer>& icons)
{
    IconDocuments out;
    for (const auto& [name, icon] : icons)
        out[name].icon = icon;
    return out;
}

std::map<std::string, CBacklogTags::WindowLayer> FromDocuments(const IconDocuments& documents)
{
    std::map<std::string, CBacklogTags::WindowLayer> out;
    for (const auto& [name, document] : documents)
        out[name] = document.icon;
    return out;
}

// The backlog's own document: 1 each page's fonts, 2 each page's blocks, 3 … 6 the view's text
// animations scrolling down in and out, up in and out.
class CBacklogDocument final : public ISerializable {
public:
    // fonts and blocks run in parallel: index i in both describes the same page, so they must have
    // equal length.
    std::vector<CBackLog::FontStack> fonts;
    std::vector<CBackLog::Blocks> blocks;
    std::vector<CTweenInfoDocument> lists[4];

    void Save(CSerializer& serializer) const override
    {
        serializer.Write(fonts, 1);
        serializer.Write(blocks, 2);
        // Ids follow the index, and the index follows kBacklogLists: i = 0 is id 3 (down in), i =
        // 3 is id 6 (up out). Reordering that table would swap animations in existing saves.
        for (uint32_t i = 0; i < 4; ++i)
            serializer.Write(lists[i], 3 + i);
    }
    void Load(CSerializer& serializer) override
    {
        serializer.TryRead(fonts, 1);
        serializer.TryRead(blocks, 2);
        for (uint32_t i = 0; i < 4; ++i)
            serializer.TryRead(lists[i], 3 + i);
    }
};

// The four lists of the view, in the document's order.
CMessageLayers::TweenList CMessageLayers::BacklogAnimationLists::* const kBacklogLists[4] = {
    &CMessageLayers::BacklogAnimationLists::downIn, &CMessageLayers::BacklogAnimationLists::downOut,
    &CMessageLayers::BacklogAnimationLists::upIn, &CMessageLayers::BacklogAnimationLists::upOut};

TweenDocuments ToDocuments(const CMessageLayerRecord::TweenLists& lists)
{
    TweenDocuments out;
    for (const auto& [name, list] : lists) {
        // The entry is made even when the list is empty, so a layer without rules is still written
        // by name and Apply then replaces its rules with an empty list.
        std::vector<CTweenInfoDocument>& documents = out[name];
        for (const CTextRenderer::CTweenInfo& info : list)
            documents.emplace_back(info);
    }
    return out;
}

CMessageLayerRecord::TweenLists FromDocuments(const TweenDocuments& documents)
{
    CMessageLayerRecord::TweenLists out;
    for (const auto& [name, list] : documents) {
        CMessageLayers::TweenList& rules = out[name];
        for (const CTweenInfoDocument& document : list)
            rules.push_back(document.info);
    }
    return out;
}

}  // namespace

// Takes copies, so the record stays valid while the layers go on changing. The current font stack
// is left out: only the stack at the page's start is kept, and Apply builds the rest by replaying
// the page.
void CMessageLayerRecord::Capture(const CMessageLayers& layers)
{
    currentName = layers.m_currentName;
    previousNames = layers.m_previousNames;
    defaultFont = layers.m_defaultFont;
    // The loop below only adds or overwrites entries by name; without clearing, a record captured
    // twice would keep layers that no longer exist.
    in.clear(), out.clear(), show.clear(), hide.clear();
    glyphs.clear(), pages.clear(), fonts.clear(), automodeIndicators.clear();
    for (const auto& [name, layer] : layers.m_layers) {
        in[name] = layer.animations.in;
        out[name] = layer.animations.out;
        show[name] = layer.animations.show;
        hide[name] = layer.animations.hide;
        glyphs[name] = layer.glyph;
        // A layer without an indicator gets no entry, so Apply leaves that layer's indicator
        // settings alone.
        if (!layer.automodeIndicator.empty())
            automodeIndicators[name] = {layer.automodeIndicatorEnabled, layer.automodeIndicator};
        pages[name] = layer.history;
        fonts[name] = layer.pageStartFonts;
    }
}

// The ids must match those in Read. None of them is used by CBacklogRecord::Write, so both records
// can go into one document.
void CMessageLayerRecord::Write(CSerializer& document) const
{
    document.Write(currentName, 11);
    document.Write(previousNames, 12);
    document.Write(defaultFont, 63);
    document.Write(ToDocuments(in), 13);
    document.Write(ToDocuments(out), 14);
    document.Write(ToDocuments(show), 59);
    document.Write(ToDocuments(hide), 60);
    document.Write(glyphs, 18);
    document.Write(ToDocuments(automodeIndicators), 19);
    document.Write(pages, 24);
    document.Write(fonts, 25);
}

// Returns true on failure, with the reason in `why`. Fields go straight into the members and
// failures are only asked for at the end, so after a failure the record may be partly overwritten.
bool CMessageLayerRecord::Read(CSerializer& document, std::string& why)
{
    CFieldReader get(document);
    get(currentName, 11);
    get(previousNames, 12);
    get(defaultFont, 63);
    const std::pair<TweenLists*, uint32_t> lists[] = {{&in, 13}, {&out, 14}, {&show, 59}, {&hide, 60}};
    for (const auto& [list, id] : lists) {
        // A fresh map for each list, so that layers read for one kind of animation cannot carry
        // over into the next.
        TweenDocuments documents;
        get(documents, id);
        *list = FromDocuments(documents);
    }
    get(glyphs, 18);
    IconDocuments icons;
    get(icons, 19);
    automodeIndicators = FromDocuments(icons);
    get(pages, 24);
    get(fonts, 25);
    return get.Failed(why);
}

// Order matters: animations, glyphs and fonts are set before the pages are replayed, because the
// replayed text and tags run against them. `replayable` decides block by block what may run, and
// `skipped` is told of each one refused.
void CMessageLayerRecord::Apply(CMessageLayers& layers, CMainScript& script,
                                const std::function<bool(const CScriptBlock&)>& replayable,
                                const std::function<void(const CScriptBlock&)>& skipped) const
{
    layers.m_defaultFont = defaultFont;
    // Makes the named layer current and returns it. Each call therefore moves the selection, which
    // is why the saved current layer is selected again at the end.
    auto settle = [&layers](const std::string& name) -> CMessageLayers::MessageLayer& {
        layers.selectMessageLayer(name);
        return layers.CurrentLayer();
    };
    const std::pair<const TweenLists*, CMessageLayers::TweenList CMessageLayers::AnimationLists::*> lists[] = {
        {&in, &CMessageLayers::AnimationLists::in},
        {&out, &CMessageLayers::AnimationLists::out},
        {&show, &CMessageLayers::AnimationLists::show},
        {&hide, &CMessageLayers::AnimationLists::hide}};
    for (const auto& [source, member] : lists)
        for (const auto& [name, rules] : *source)
            settle(name).animations.*member = rules;
    for (const auto& [name, glyph] : glyphs)
        settle(name).glyph = glyph;
    for (const auto& [name, icon] : automodeIndicators) {
        CMessageLayers::MessageLayer& layer = settle(name);
        layer.automodeIndicatorEnabled = icon.enabled;
        layer.automodeIndicator = icon.path;
    }
    // The fonts in force when each page began; the page's own font tags follow in its history.
    for (const auto& [name, stack] : fonts) {
        CMessageLayers::MessageLayer& layer = settle(name);
        layer.fonts = stack;
        layer.pageStartFonts = stack;
        // The last font of the stack is the one in force: for a stack of A, B the renderer gets B.
        // An empty stack has no back(), so the renderer then keeps its font.
        if (!stack.empty())
            layer.renderer->setProperty(stack.back());
    }
    for (const auto& [name, blocks] : pages) {
        CMessageLayers::MessageLayer& layer = settle(name);
        // The history is set whole, refused blocks included, and the loop walks the record's own
        // copy, so handlers that touch the layer's history cannot disturb the iteration.
        layer.history = blocks;
        layer.spoken = 0;  // a page loaded is said whole at its wait
        for (const CScriptBlock& block : blocks) {
            if (!replayable(block)) {
                skipped(block);
                continue;
            }
            // Both paths pass true for replay, which handlers such as Link hand on to Record. A
            // tag without a registered handler is passed over without a call to `skipped`.
            if (block.type == CScriptBlock::kText)
                script.Execute(block, true);
            else if (const TagHandler* handler = script.GetTags().Find(block.text))
                (*handler)(script, block, true);  // recorded as the handler saw it: no `$` pass
        }
        // Inside the loop because it acts on the current layer, which the next settle changes.
        layers.Current().finishAppearTweens();
    }
    layers.selectMessageLayer(currentName);
    // Assigned after the last selection, so that whatever the selections above did to this list is
    // overwritten by the saved one.
    layers.m_previousNames = previousNames;
    layers.EnsureFontStack();
    layers.SetCurrentVariable();
}

// Works from the record's glyphs, so it needs a Capture or Read first. An empty name means no
// indicator layer, and a name not found in the tree is skipped.
void CMessageLayerRecord::HideIndicators(CMainScreen& scene) const
{
    const CKelLayer::Ptr& root = scene.GetRoot();
    if (!root)
        return;
    for (const auto& entry : glyphs) {
        for (const std::string* name : {&entry.second.lineLayerName, &entry.second.pageLayerName}) {
            if (name->empty())
                continue;
            if (CKelLayer::Ptr node = root->findLayerRaw(*name))
                node->setVisible(false);
        }
    }
}

// Without pages, `animations` keeps its earlier content; hasPages being false keeps Write and
// Apply from using it.
void CBacklogRecord::Capture(CBacklogTags& backlog, CMessageLayers& layers, bool withPages)
{
    write = backlog.IsWriting();
    includeFonts = backlog.IncludesFonts();
    layerName = backlog.GetLayerName();
    hideSet = backlog.GetHideSet();
    windowLayers = backlog.GetWindowLayers();
    hasPages = withPages;
    pages.clear();
    if (withPages) {
        pages = backlog.GetBackLog().Pages();
        animations = layers.BacklogAnimations();
    }
}

void CBacklogRecord::Write(CSerializer& document) const
{
    document.Write(write, 52);
    document.Write(includeFonts, 61);
    document.Write(layerName, 62);
    document.Write(hideSet, 37);
    document.Write(ToDocuments(windowLayers), 20);
    // Field 31 is then absent, which is how Read learns that the save holds no pages.
    if (!hasPages)
        return;
    CBacklogDocument backlog;
    // Each page is split over the two parallel vectors; Read joins them again by index.
    for (const CBackLog::Page& page : pages) {
        backlog.fonts.push_back(page.fonts);
        backlog.blocks.push_back(page.blocks);
    }
    for (int i = 0; i < 4; ++i)
        backlog.lists[i] = ToDocuments(animations.*kBacklogLists[i]);
    document.Write(backlog, 31);
}

bool CBacklogRecord::Read(CSerializer& document, std::string& why)
{
    CFieldReader get(document);
    get(write, 52);
    get(includeFonts, 61);
    get(layerName, 62);
    get(hideSet, 37);
    IconDocuments icons;
    get(icons, 20);
    windowLayers = FromDocuments(icons);
    hasPages = document.HasField(31);
    CBacklogDocument backlog;
    get(backlog, 31);
    // The loop below indexes fonts by a position in blocks: with three block lists and two font
    // stacks, i = 2 would read past the end.
    if (backlog.fonts.size() != backlog.blocks.size())
        get.MarkCut(31);  // a page without its fonts, or fonts without a page
    // Checked before pages and animations are touched, so a failure leaves those two as they were,
    // though the settings above have already been replaced.
    if (get.Failed(why))
        return true;
    pages.clear();
    for (size_t i = 0; i < backlog.blocks.size(); ++i)
        pages.push_back({std::move(backlog.fonts[i]), std::move(backlog.blocks[i])});
    for (int i = 0; i < 4; ++i)
        animations.*kBacklogLists[i] = FromDocuments(backlog.lists[i]);
    return false;
}

// Unlike the message layers' blocks, these are not run here, only filtered and handed to the
// backlog.
void CBacklogRecord::Apply(CBacklogTags& backlog, CMessageLayers& layers,
                           const std::function<bool(const CScriptBlock&)>& replayable,
                           const std::function<void(const CScriptBlock&)>& skipped) const
{
    backlog.RestoreSettings(write, includeFonts, layerName.empty() ? CMessageLayers::kBacklogLayer : layerName,
                            hideSet, windowLayers);
    std::deque<CBackLog::Page> kept;
    // The record is const, so the pages are rebuilt as copies. A page whose blocks are all refused
    // still stays, with its fonts and no blocks.
    for (const CBackLog::Page& page : pages) {
        CBackLog::Page& copy = kept.emplace_back();
        copy.fonts = page.fonts;
        for (const CScriptBlock& block : page.blocks) {
            if (replayable(block))
                copy.blocks.push_back(block);
            else
                skipped(block);
        }
    }
    backlog.GetBackLog().Restore(std::move(kept));
    // A record without pages leaves the view's animation lists as they are.
    if (hasPages)
        layers.BacklogAnimations() = animations;
}

}  // namespace velmora
