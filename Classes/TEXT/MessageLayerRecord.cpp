// What a game save keeps of the message layers: pages, fonts, text animations, indicators.
#include "TEXT/MessageLayerRecord.h"

#include "FILE/CSerializer.h"
#include "GRAPHICS/CMainScreen.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

// One text animation rule as a nested document: 1 isOut, 2 yoyo, 3 diff, 4 ease, 5 param,
// 6 delay, 7 msec, 8 entire, 9 randomdelay.
class CTweenInfoDocument final : public ISerializable {
public:
    CTweenInfoDocument() = default;
    explicit CTweenInfoDocument(const CTextRenderer::CTweenInfo& value) : info(value) {}
    CTextRenderer::CTweenInfo info;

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
        serializer.Read(info.param, 5);
        serializer.Read(info.entire, 8);
        serializer.Read(info.ease, 4);
        serializer.Read(info.diff, 3);
        serializer.Read(info.msec, 7);
        serializer.Read(info.delay, 6);
        serializer.Read(info.randomdelay, 9);
        serializer.Read(info.yoyo, 2);
        serializer.Read(info.isOut, 1);
    }
};

using TweenDocuments = std::map<std::string, std::vector<CTweenInfoDocument>>;

TweenDocuments ToDocuments(const CMessageLayerRecord::TweenLists& lists)
{
    TweenDocuments out;
    for (const auto& [name, list] : lists) {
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

void CMessageLayerRecord::Capture(const CMessageLayers& layers)
{
    currentName = layers.m_currentName;
    previousNames = layers.m_previousNames;
    defaultFont = layers.m_defaultFont;
    in.clear(), out.clear(), show.clear(), hide.clear();
    glyphs.clear(), pages.clear(), fonts.clear();
    for (const auto& [name, layer] : layers.m_layers) {
        in[name] = layer.animations.in;
        out[name] = layer.animations.out;
        show[name] = layer.animations.show;
        hide[name] = layer.animations.hide;
        glyphs[name] = layer.glyph;
        pages[name] = layer.history;
        fonts[name] = layer.pageStartFonts;
    }
}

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
    document.Write(pages, 24);
    document.Write(fonts, 25);
}

bool CMessageLayerRecord::Read(CSerializer& document, std::string& why)
{
    uint32_t cut = 0;
    auto get = [&document, &cut](auto& value, uint32_t id) {
        if (document.HasField(id) && !document.Read(value, id) && cut == 0)
            cut = id;
    };
    get(currentName, 11);
    get(previousNames, 12);
    get(defaultFont, 63);
    const std::pair<TweenLists*, uint32_t> lists[] = {{&in, 13}, {&out, 14}, {&show, 59}, {&hide, 60}};
    for (const auto& [list, id] : lists) {
        TweenDocuments documents;
        get(documents, id);
        *list = FromDocuments(documents);
    }
    get(glyphs, 18);
    get(pages, 24);
    get(fonts, 25);
    if (cut == 0)
        return false;
    why = "field " + std::to_string(cut) + " is cut short";
    return true;
}

void CMessageLayerRecord::Apply(CMessageLayers& layers, CMainScript& script,
                                const std::function<bool(const CScriptBlock&)>& replayable,
                                const std::function<void(const CScriptBlock&)>& skipped) const
{
    layers.m_defaultFont = defaultFont;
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
    // The fonts in force when each page began; the page's own font tags follow in its history.
    for (const auto& [name, stack] : fonts) {
        CMessageLayers::MessageLayer& layer = settle(name);
        layer.fonts = stack;
        layer.pageStartFonts = stack;
        if (!stack.empty())
            layer.renderer->setProperty(stack.back());
    }
    for (const auto& [name, blocks] : pages) {
        CMessageLayers::MessageLayer& layer = settle(name);
        layer.history = blocks;
        for (const CScriptBlock& block : blocks) {
            if (!replayable(block)) {
                skipped(block);
                continue;
            }
            if (block.type == CScriptBlock::kText)
                script.Execute(block, true);
            else if (const TagHandler* handler = script.GetTags().Find(block.text))
                (*handler)(script, block, true);  // recorded as the handler saw it: no `$` pass
        }
        layers.Current().finishAppearTweens();
    }
    layers.selectMessageLayer(currentName);
    layers.m_previousNames = previousNames;
    layers.EnsureFontStack();
    layers.SetCurrentVariable();
}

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

}  // namespace velmora
