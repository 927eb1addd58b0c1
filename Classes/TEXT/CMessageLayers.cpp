// Message layers: the table, printing, the click-wait indicator and the per-layer state.
#include "TEXT/CMessageLayers.h"

#include "BASE/StringUtil.h"
#include "CONFIG/CDynamicVariables.h"
#include "FILE/CSerializer.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "SCRIPT/CMainScript.h"
#include "TEXT/IGlyphRasterizer.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// Keeps the named message layers the scenario prints on: a table of records, each with a renderer
// that the scene's own table shares under the same name. Text goes through Print to the current
// layer's renderer, while the blocks that produced it go to that layer's history, or to a held
// list while a line is being laid out. At a click wait ShowGlyph has the new part of the page
// spoken and shows the wait indicator, which HideGlyph must take down again. Reset has to run
// before anything prints, because it makes the first layers and sets the current one.
void CMessageLayers::CGlyphInfo::Save(CSerializer& serializer) const
{
    serializer.Write(homing, 1);
    serializer.Write(lineUsesLayer, 2);
    serializer.Write(pageUsesLayer, 3);
    serializer.Write(lineLayerName, 4);
    serializer.Write(pageLayerName, 5);
    serializer.Write(lineOffset.getX(), 6);
    serializer.Write(lineOffset.getY(), 7);
    serializer.Write(pageOffset.getX(), 8);
    serializer.Write(pageOffset.getY(), 9);
}

// The key numbers must match those in Save. Each value is read into what the object already holds,
// so a field that TryRead leaves alone keeps its present value.
void CMessageLayers::CGlyphInfo::Load(CSerializer& serializer)
{
    serializer.TryRead(homing, 1);
    serializer.TryRead(lineUsesLayer, 2);
    serializer.TryRead(pageUsesLayer, 3);
    serializer.TryRead(lineLayerName, 4);
    serializer.TryRead(pageLayerName, 5);
    // The offsets are read through locals because CPoint is reached by getters and setters. The
    // locals start from the current coordinates for the same reason as above.
    int32_t x = lineOffset.getX(), y = lineOffset.getY();
    serializer.TryRead(x, 6);
    serializer.TryRead(y, 7);
    lineOffset.setX(x);
    lineOffset.setY(y);
    x = pageOffset.getX(), y = pageOffset.getY();
    serializer.TryRead(x, 8);
    serializer.TryRead(y, 9);
    pageOffset.setX(x);
    pageOffset.setY(y);
}

CMessageLayers::CMessageLayers(CMainScript& script, CMainScreen& scene, const CFileFactory& files)
    : m_script(script), m_scene(scene), m_files(files)
{
    // The player's text speed starts at the game's own (the system file may replace it).
    m_script.GetVariables().SetInt("s.pref.textspeed", 0);
    // An empty font choice means the game's own font, 100 is the unscaled size and 0 turns
    // contrast off; ReaderOptionsNow reads all three back.
    m_script.GetVariables().SetString("s.pref.text.font", "");
    m_script.GetVariables().SetInt("s.pref.text.scale", 100);
    m_script.GetVariables().SetInt("s.pref.text.contrast", 0);
}

// The scene may be gone already: nothing here touches it.
CMessageLayers::~CMessageLayers() = default;

namespace {

// The families behind the player's font choices.
struct ReaderFont {
    // Compared with s.pref.text.font without regard to case; the family beside it is the name
    // looked up among the installed faces.
    const char* choice;
    const char* family;
};
constexpr ReaderFont kReaderFonts[] = {{"dejavu", "DejaVu Sans"}, {"opendyslexic", "OpenDyslexic"}};

}  // namespace

// Scale and contrast are read afresh on each call, but the font lookup is repeated only when the
// choice differs from the one last seen. A font installed while the choice stays the same is
// therefore not noticed until the choice changes.
CTextRenderer::ReaderOptions CMessageLayers::ReaderOptionsNow()
{
    CKelVariables& variables = m_script.GetVariables();
    const std::string choice = variables.GetString("s.pref.text.font");
    if (choice != m_readerChoice) {
        m_readerChoice = choice;
        // Cleared before the lookup, so a refused choice falls back to the game's font instead of
        // keeping the previous reader face.
        m_readerFace.clear();
        const ReaderFont* font = nullptr;
        for (const ReaderFont& f : kReaderFonts)
            if (EqualsIgnoreCase(choice, f.choice))
                font = &f;
        const bool game = choice.empty() || EqualsIgnoreCase(choice, "game");
        if (font && IsFaceInstalled(font->family)) {
            m_readerFace = font->family;
            // Its letters as tall as those of the engine's own face at the same size.
            const double own = FaceCellPerEm(""), chosen = FaceCellPerEm(font->family);
            // The size is a percentage: cells of 1.25 per em against the engine's 1.0 give 125. If
            // either measure is not positive, 100 avoids a division by zero.
            m_readerFaceSize = own > 0 && chosen > 0 ? static_cast<int32_t>(std::lround(100 * chosen / own)) : 100;
        } else if (!game && m_readerRefused.insert(choice).second) {
            if (font)
                m_script.Log(2, "s.pref.text.font=%s: the font %s is not installed; the game's font stays",
                             choice.c_str(), font->family);
            else
                m_script.Log(2, "s.pref.text.font=%s is not a font choice (game, dejavu, opendyslexic); the game's "
                                "font stays",
                             choice.c_str());
        }
    }
    CTextRenderer::ReaderOptions options;
    options.face = m_readerFace;
    options.faceSize = m_readerFaceSize;
    const int32_t scale = variables.GetInt("s.pref.text.scale");
    // A stored 0 counts as 100 percent, and other values are clamped: 50 gives 100, 150 stays and
    // 350 gives 200.
    options.scale = scale == 0 ? 100 : std::clamp(scale, 100, 200);
    options.contrast = variables.GetInt("s.pref.text.contrast") != 0;
    return options;
}

CMessageLayers::Renderer CMessageLayers::CreateRenderer()
{
    // Glyph images are plain memory surfaces, which every back end's layers can show.
    auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), m_scene.GetSharedLoaders(), m_files);
    glyphs->setFontSpaces(EqualsIgnoreCase(CDynamicVariables::Instance().GetString("ini.SpaceWidth"), "font"));
    auto renderer = std::make_shared<CLinkableTextRenderer>(
        m_scene.GetTweens(), std::move(glyphs), MakeLayerSpriteFactory(m_scene.GetSharedLayerFactory()));
    // Every encoding kind other than UTF-8 is handled as Shift_JIS.
    renderer->setEncoding(m_script.GetEncodingKind() == kEncodingUtf8 ? kEncodingUtf8 : kEncodingShiftJis);
    // The renderers go with this object (Reset and the scene's end); no page begins after it.
    renderer->setReaderSource([this] { return ReaderOptionsNow(); });
    return renderer;
}

void CMessageLayers::Reset()
{
    // Must come first: a homing indicator has been taken out of the layer tree, and putting it
    // back needs the holder and the renderer that are replaced below.
    HideGlyph();
    // Only the names this object entered are erased, so other entries in the scene's table
    // survive.
    for (const auto& entry : m_layers)
        m_scene.GetMessageLayers().erase(entry.first);
    m_layers.clear();
    m_backlogAnimations = BacklogAnimationLists();
    // The old pointer led into the table just cleared; it stays null until selectMessageLayer sets
    // it below.
    m_current = nullptr;
    m_previousNames.clear();
    m_defaultFont = CFontProperty();
    m_rubyCollecting = false;
    m_holding = false;
    m_heldCut = false;
    m_held.clear();
    m_rubyBase.clear();
    m_rubyText.clear();
    m_homingHolder = CKelLayer::CreateContainer(m_scene.GetSurfaceManager(), m_scene.GetTweens());
    // The backlog layer is made first, so that the unnamed layer, selected last, ends up current.
    selectMessageLayer(kBacklogLayer);
    selectMessageLayer("");
    SetCurrentVariable();
}

// Selecting does not write s.current_message_layer; a caller that wants the script to see the
// change also calls SetCurrentVariable, as Reset does.
CLinkableTextRenderer& CMessageLayers::selectMessageLayer(const std::string& name)
{
    auto found = m_layers.find(name);
    if (found == m_layers.end()) {
        found = m_layers.emplace(name, MessageLayer()).first;
        found->second.renderer = CreateRenderer();
        // The scene's table shares ownership of the renderer, so dropping a layer means erasing it
        // there as well as in m_layers.
        m_scene.GetMessageLayers()[name] = found->second.renderer;
    }
    m_currentName = name;
    // Keeping a pointer is sound because std::map never moves its nodes; a container that
    // relocates elements would leave it dangling.
    m_current = &found->second;
    return *m_current->renderer;
}

CMessageLayers::MessageLayer* CMessageLayers::FindLayer(const std::string& name)
{
    auto found = m_layers.find(name);
    return found != m_layers.end() ? &found->second : nullptr;
}

void CMessageLayers::SetCurrentVariable()
{
    CKelVariables& variables = m_script.GetVariables();
    // Written only when the value differs, so selecting the same layer again causes no assignment.
    if (variables.GetString("s.current_message_layer") != m_currentName)
        variables.SetString("s.current_message_layer", m_currentName);
}

// The result tells how many bytes were placed. While ruby is being collected, nothing reaches the
// renderer, yet the whole text counts as placed.
PrintResult CMessageLayers::Print(const std::string& text)
{
    if (m_rubyCollecting) {
        m_rubyBase += text;  // laid out as one group by /ruby
        return PrintResult{text.size()};
    }
    if (m_linkCollecting)
        m_linkText += text;
    const char* begin = text.c_str();
    const char* stop = nullptr;
    // The renderer leaves stop null when all the text fits; otherwise stop points at the first
    // byte not placed. With ten bytes and stop six past begin, placed is 6.
    Current().addText(begin, stop);
    if (!stop)
        return PrintResult{text.size()};
    PrintResult result = Refused();
    result.placed = static_cast<size_t>(stop - begin);
    // Once set, the mark lasts until the hold is released, even if later text of the same line
    // fits.
    m_heldCut = m_heldCut || m_holding;
    return result;
}

// A unit taller than the layer's whole room fits on no page, however empty; one that only
// finds the page full fits on the next.
PrintResult CMessageLayers::Refused() const
{
    const CLinkableTextRenderer& renderer = *m_current->renderer;
    PrintResult result;
    result.layerHeight = renderer.getProperty().height;
    result.lineHeight = renderer.lastRefusedHeight();
    // Width is tested first, since the height comparison says nothing about a unit too wide for
    // the line. After that, a height of 40 in a layer of 30 is kLayerTooLow, while 24 in a layer
    // of 100 is kPageFull.
    if (renderer.lastRefusal() == CTextRenderer::REFUSED_WIDTH)
        result.stop = PrintResult::kWiderThanLine;
    else if (result.lineHeight > result.layerHeight)
        result.stop = PrintResult::kLayerTooLow;
    else
        result.stop = PrintResult::kPageFull;
    return result;
}

void CMessageLayers::RecordPage(const CScriptBlock& block) { Records().push_back(block); }

CMessageLayers::PageHistory CMessageLayers::Shown(const PageHistory& history) { return m_script.ShownBlocks(history); }

void CMessageLayers::HoldRecords()
{
    // A hold still open is released first, so its blocks reach the history instead of mixing with
    // the new line's.
    ReleaseRecords(nullptr);
    m_holding = true;
}

// With a line given and all its text placed, the history gets one copy of that line whose text is
// the held text blocks joined: "Good " and "day" become "Good day", and held tags are dropped.
// Otherwise the held blocks are added one by one.
void CMessageLayers::ReleaseRecords(const CScriptBlock* line)
{
    if (!m_holding)
        return;
    m_holding = false;
    PageHistory& history = m_current->history;
    // A line whose text did not all find room keeps what the page shows of it.
    if (line && !m_heldCut) {
        CScriptBlock& kept = history.emplace_back(*line);
        kept.text.clear();
        for (const CScriptBlock& block : m_held)
            if (block.type == CScriptBlock::kText)
                kept.text += block.text;
    } else {
        history.insert(history.end(), m_held.begin(), m_held.end());
    }
    m_held.clear();
    m_heldCut = false;
}

void CMessageLayers::Record(const CScriptBlock& block, bool replay)
{
    if (!replay)
        RecordPage(block);
}

void CMessageLayers::StartTextAnimation(bool skipping)
{
    // The skip list is empty, so no rule delays a character and the text shows at once.
    Current().startTweens(skipping ? m_skipList : PlayerPaced(m_current->animations.in), true);
}

CMessageLayers::TweenList CMessageLayers::PlayerPaced(const TweenList& rules) const
{
    const int32_t speed = m_script.GetVariables().GetInt("s.pref.textspeed");
    if (speed == 0)
        return rules;
    if (speed < 0)
        return m_skipList;
    TweenList paced = rules;
    // Milliseconds per character, rounded down: 50 characters a second give 20, and speeds above
    // 1000 give 0.
    const int32_t delay = 1000 / speed;
    for (CTextRenderer::CTweenInfo& rule : paced) {
        // A rule that shows every character together has no pace to change.
        if (rule.delay <= 0)
            continue;
        // Worked out before the delay is overwritten, because it divides by the old one. A rule of
        // 200 ms with a delay of 40 becomes 100 ms with a delay of 20. The 64-bit product cannot
        // overflow.
        rule.msec = static_cast<int32_t>(int64_t(rule.msec) * delay / rule.delay);
        rule.delay = delay;
    }
    return paced;
}

bool CMessageLayers::IsAppearFinished() { return Current().isAppearFinished(); }
bool CMessageLayers::IsDisappearFinished() { return Current().isDisappearFinished(); }
void CMessageLayers::FinishAppearTweens() { Current().finishAppearTweens(); }

bool CMessageLayers::NextIsTag(std::string_view name) const
{
    CMainScript::CCaret& caret = m_script.GetCaret();
    // Pending blocks take precedence over the cached script; when there are some, only the first
    // one decides the answer.
    if (!caret.pending.empty())
        return caret.pending.front().type == CScriptBlock::kTag && caret.pending.front().text == name;
    const CScriptCache::Blocks* blocks = m_script.CurrentBlocks(caret.index);
    if (!blocks || caret.index >= blocks->size())
        return false;
    return blocks->Type(caret.index) == CScriptBlock::kTag && blocks->Text(caret.index) == name;
}

CKelLayer::Ptr CMessageLayers::FindTreeLayer(const std::string& path) const
{
    const CKelLayer::Ptr& root = m_scene.GetRoot();
    return root ? root->findLayerRaw(path) : nullptr;
}

// What the page added since the last wait, once (a page restored shorter is said again from its
// start). While self-voicing is off nothing counts as said, so turning it on in a wait says the
// page.
void CMessageLayers::SayPage()
{
    if (!m_current)
        return;
    PageHistory& history = m_current->history;
    if (m_current->spoken > history.size())
        m_current->spoken = 0;
    // The count moves on only when something is actually said, so blocks passed while speech is
    // off remain to be read.
    if (m_current->spoken < history.size() && m_script.GetSpeech().IsOn()) {
        m_script.GetSpeech().Say(CSpeech::ReadBlocks(m_script.ShownBlocks(history, m_current->spoken)));
        m_current->spoken = history.size();
    }
}

std::string CMessageLayers::PageText()
{
    return m_current ? CSpeech::ReadBlocks(m_script.ShownBlocks(m_current->history)) : std::string();
}

void CMessageLayers::ShowGlyph()
{
    // The click wait begins once the text has appeared.
    SayPage();
    if (!m_shownGlyph.empty() || !m_current)
        return;
    const CGlyphInfo& info = m_current->glyph;
    // The next block decides the kind of wait: `rp` makes it a page wait, and anything else a line
    // wait.
    const bool page = NextIsTag("rp");
    const bool uses = page ? info.pageUsesLayer : info.lineUsesLayer;
    const std::string& name = page ? info.pageLayerName : info.lineLayerName;
    if (!uses || name.empty())
        return;
    // Remembered before the lookup, so a path that names nothing still counts as shown, and
    // further calls do nothing until HideGlyph.
    m_shownGlyph = name;
    m_shownHoming = info.homing;
    m_glyphRenderer = m_current->renderer;
    CKelLayer::Ptr node = FindTreeLayer(name);
    if (!node)
        return;  // a path that names nothing is accepted; there is just nothing to show
    if (!m_shownHoming) {
        node->setVisible(true);
        return;
    }
    // The indicator leaves the tree and follows the end of the text.
    m_scene.GetRoot()->set(name, nullptr);
    m_scene.GetRoot()->commit();
    const CPoint& offset = page ? info.pageOffset : info.lineOffset;
    node->setLeft(offset.getX());
    node->setTop(offset.getY());
    node->setVisible(true);
    m_homingHolder->set("", node);
    m_homingHolder->commit();
    Current().setGlyph(m_homingHolder);
}

void CMessageLayers::HideGlyph()
{
    if (m_shownGlyph.empty())
        return;
    const std::string name = m_shownGlyph;
    // The state is cleared before any early return, so the next ShowGlyph can run whichever way
    // this one ends; the copy above keeps the path for the lookups.
    m_shownGlyph.clear();
    if (!m_shownHoming) {
        if (CKelLayer::Ptr node = FindTreeLayer(name))
            node->setVisible(false);
        return;
    }
    CKelLayer::Ptr node = m_homingHolder->findLayerRaw("");
    if (!node)
        return;
    node->setVisible(false);
    m_homingHolder->set("", nullptr);
    m_homingHolder->commit();
    // The renderer it followed, even when another layer has become current meanwhile.
    if (Renderer renderer = m_glyphRenderer.lock())
        renderer->setGlyph(nullptr);
    m_glyphRenderer.reset();
    // The same layer object returns to its old path, now hidden, so the scenario can find it there
    // again.
    m_scene.GetRoot()->set(name, node);
    m_scene.GetRoot()->commit();
}

void CMessageLayers::EnsureFontStack()
{
    FontStack& stack = m_current->fonts;
    if (stack.empty()) {
        // The renderer is given the same property that goes on the stack, so the top of the stack
        // and the font in force agree from the start.
        Current().setProperty(m_defaultFont);
        stack.push_back(m_defaultFont);
    }
}

std::unique_ptr<CMessageLayers> AttachMessageLayers(CMainScript& script, CMainScreen& scene,
                                                    const CFileFactory& files)
{
    auto layers = std::make_unique<CMessageLayers>(script, scene, files);
    // The interpreter and the tags refer to the object itself; returning the unique_ptr moves only
    // the pointer, so those references stay valid.
    script.SetTextOutput(*layers);
    layers->RegisterTags(script.GetTags());
    return layers;
}

}  // namespace velmora
