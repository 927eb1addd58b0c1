// The backlog's tags, its pages at each rp, and what opening and closing its view does to the scene.
#include "TEXT/BacklogTags.h"

#include "GRAPHICS/CMainScreen.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"

#include <sstream>

namespace velmora {

CBacklogTags::CBacklogTags(CMainScript& script, CMainScreen& scene, CMessageLayers& layers, IInput* input)
    : m_script(script), m_scene(scene), m_layers(layers)
{
    m_backlog.SetInput(input);
    CMessageLayers::BacklogAnimationLists& tweens = layers.BacklogAnimations();
    // These are pointers to lists that `layers` owns, so `layers` must outlive m_backlog. They are
    // read at each scroll, not copied here.
    m_backlog.SetTweens({&tweens.downIn, &tweens.downOut, &tweens.upIn, &tweens.upOut});
    // The true marks a replay, which keeps the voice tag from being recorded on the current page
    // again.
    m_backlog.SetVoicePlayer([&script](const CScriptBlock& voice) { script.Execute(voice, true); });
    m_backlog.SetLineShower([&script](const CScriptBlock& line) { return script.ShownLine(line); });
    layers.SetPageEnd([this](const CScriptBlock& rp, CMessageLayers::MessageLayer& layer) { PageEnded(rp, layer); });
}

void CBacklogTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CBacklogTags> kTags[] = {
        {"backlog", &CBacklogTags::Backlog,
         "Sets whether the backlog can be opened, whether it keeps fonts, its message layer, window layer and "
         "hidden layers",
         {{"allow", "1 lets the player open the backlog, 0 forbids it", kRequired},
          {"includefont", "not 0: the backlog shows each page in its fonts"},
          {"messagelayer", "the message layer the backlog's pages are shown on"},
          {"layer", "path of the layer shown with the backlog of the current message layer (none without it)"},
          {"hide", "comma-separated layer paths hidden while the backlog is open"}}, kSafeFromSave},
        {"writebacklog", &CBacklogTags::WriteBacklog, "Turns storing finished pages in the backlog on (mode=1) or off",
         {{"mode", "not 0: finished pages go to the backlog; 0 or absent: they do not"}}, kSafeFromSave},
    };
    table.Register(*this, kTags, "TEXT");
}

// The page goes with the fonts it began with; its history is taken, since rp empties it next.
void CBacklogTags::PageEnded(const CScriptBlock& rp, CMessageLayers::MessageLayer& layer)
{
    // The attribute on rp wins over m_write for that one page: backlog="0" drops it, and another
    // value stores it even after writebacklog has turned storing off.
    const bool write = rp.HasAttribute("backlog") ? rp.GetAttribute("backlog") != "0" : m_write;
    if (!write)
        return;
    m_backlog.addPage(layer.pageStartFonts, std::move(layer.history), m_includeFonts,
                      m_script.GetVariables().GetString("s.backlog.annotation"));
}

// Returns true when the view cannot open: its layer is missing or no page is stored. These tests
// come first, so a refusal leaves the scene untouched. On success the newest page is already laid
// out when the game's layers begin to hide.
bool CBacklogTags::Enter()
{
    CMessageLayers::MessageLayer* view = m_layers.FindLayer(m_layerName);
    if (!view || m_backlog.open(view->renderer))
        return true;
    // Leave finds the game's message layer and its window layer again by this name.
    m_gameLayer = m_layers.CurrentName();
    if (const CKelLayer::Ptr& root = m_scene.GetRoot())
        root->propagateDraggable(false);
    for (const std::string& path : m_hideSet)
        m_scene.FadeOutLayer(path);
    CMessageLayers::MessageLayer& game = m_layers.CurrentLayer();
    // When the pages are shown on the game's own message layer, that layer must stay visible, so
    // its links and text are left alone.
    if (&game != view) {
        game.renderer->suspendLinks();
        game.renderer->finishAppearTweensAndInvalidate();
        game.renderer->startTweens(game.animations.hide, false);
    }
    m_layers.HideGlyph();
    auto window = m_windowLayers.find(m_gameLayer);
    if (window != m_windowLayers.end() && window->second.enabled && !window->second.path.empty())
        m_scene.FadeInLayer(window->second.path);
    return false;
}

bool CBacklogTags::Navigate() { return m_backlog.navigate(); }

// Undoes Enter step by step. The message layers are looked up again by name, and a game layer that
// no longer exists is passed over. Closing m_backlog clears the page and gives the view's renderer
// its own property back.
void CBacklogTags::Leave()
{
    if (const CKelLayer::Ptr& root = m_scene.GetRoot())
        root->propagateDraggable(true);
    for (const std::string& path : m_hideSet)
        m_scene.FadeInLayer(path);
    CMessageLayers::MessageLayer* game = m_layers.FindLayer(m_gameLayer);
    CMessageLayers::MessageLayer* view = m_layers.FindLayer(m_layerName);
    if (game && game != view) {
        game->renderer->resumeLinks();
        game->renderer->finishAppearTweensAndInvalidate();
        game->renderer->startTweens(game->animations.show, false);
    }
    auto window = m_windowLayers.find(m_gameLayer);
    if (window != m_windowLayers.end() && !window->second.path.empty())
        m_scene.FadeOutLayer(window->second.path);
    m_backlog.close();
}

// Puts the settings back to their defaults in the header and closes the view. The stored pages
// stay, since close only touches what is on show.
void CBacklogTags::Reset()
{
    m_backlog.close();
    m_write = true;
    m_includeFonts = true;
    m_layerName = CMessageLayers::kBacklogLayer;
    m_hideSet.clear();
    m_windowLayers.clear();
    m_gameLayer.clear();
}

int32_t CBacklogTags::GetPageCount() const { return static_cast<int32_t>(m_backlog.Pages().size()); }

// Returns true when there is no such page, leaving `out` unchanged: with 3 pages, 0 to 2 are valid
// and 3 is refused. The fonts are empty for a page stored without them.
bool CBacklogTags::GetPage(int32_t page, PageRecord& out) const
{
    const auto& pages = m_backlog.Pages();
    if (page < 0 || static_cast<size_t>(page) >= pages.size())
        return true;
    out.fonts.clear();
    for (const CFontProperty& font : pages[page].fonts)
        out.fonts.push_back(font.toTagText());
    out.blocks = pages[page].blocks;
    return false;
}

bool CBacklogTags::Backlog(const CScriptBlock& block, bool)
{
    const std::string& allow = block.GetAttribute("allow");
    // Another value leaves the permission as it was.
    if (allow == "0" || allow == "1")
        m_script.GetPlayModes().SetBacklogAllowed(allow == "1");
    if (block.HasAttribute("includefont"))
        m_includeFonts = block.GetAttribute("includefont") != "0";
    if (block.HasAttribute("messagelayer")) {
        m_layerName = block.GetAttribute("messagelayer");
        // Made now when missing; the current layer stays current.
        if (!m_layers.FindLayer(m_layerName)) {
            const std::string current = m_layers.CurrentName();
            m_layers.selectMessageLayer(m_layerName);
            m_layers.selectMessageLayer(current);
        }
    }
    // The window belongs to the message layer that is current now. Unlike the other optional
    // attributes, a missing layer is not "keep": a backlog tag without it turns this message
    // layer's window off.
    WindowLayer& window = m_windowLayers[m_layers.CurrentName()];
    window.enabled = block.HasAttribute("layer");
    if (window.enabled)
        window.path = block.GetAttribute("layer");
    if (block.HasAttribute("hide")) {
        // The new list replaces the old one, so hide="" empties it. Empty items are dropped
        // ("a,,b" gives a and b), but spaces are kept as part of a path.
        m_hideSet.clear();
        std::stringstream list(block.GetAttribute("hide"));
        for (std::string path; std::getline(list, path, ',');)
            if (!path.empty())
                m_hideSet.insert(path);
    }
    return false;
}

bool CBacklogTags::WriteBacklog(const CScriptBlock& block, bool)
{
    // This is only the default for an rp that has no backlog attribute of its own.
    m_write = block.HasAttribute("mode") && block.GetAttribute("mode") != "0";
    return false;
}

std::unique_ptr<CBacklogTags> AttachBacklog(CMainScript& script, CMainScreen& scene, CMessageLayers& layers,
                                            IInput* input)
{
    // The page-end callback, the play modes and the var functions are all given this object's
    // address. It lives on the heap, so the address stays the same when the returned pointer is
    // moved.
    auto backlog = std::make_unique<CBacklogTags>(script, scene, layers, input);
    backlog->RegisterTags(script.GetTags());
    script.GetPlayModes().SetBacklogView(*backlog);
    script.GetVarFunctions().SetBacklogInfo(backlog.get());
    return backlog;
}

}  // namespace velmora
