// What a game save keeps of the message layers: pages, fonts, text animations, indicators.
#pragma once

#include "TEXT/BacklogTags.h"
#include "TEXT/CMessageLayers.h"

#include <functional>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CMainScreen;
class CMainScript;
class CSerializer;

// A plain copy of the message layers' saved state, decoded and checked before the running game
// changes (see CScriptRecord). Ids of the game-save document: 11 current layer, 12 the chgmsg
// stack, 63 the default font, 13/14/59/60 text animations in/out/show/hide, 18 click-wait
// indicators, 19 automode indicators, 24 page histories, 25 font stacks as each page began.
class CMessageLayerRecord final {
public:
    using TweenLists = std::map<std::string, CMessageLayers::TweenList>;

    std::string currentName;
    std::vector<std::string> previousNames;
    CFontProperty defaultFont;
    TweenLists in, out, show, hide;
    std::map<std::string, CMessageLayers::CGlyphInfo> glyphs;
    std::map<std::string, CBacklogTags::WindowLayer> automodeIndicators;
    std::map<std::string, CMessageLayers::PageHistory> pages;
    std::map<std::string, CMessageLayers::FontStack> fonts;

    void Capture(const CMessageLayers& layers);
    void Write(CSerializer& document) const;
    // Returns true when a field is cut short; `why` says which.
    bool Read(CSerializer& document, std::string& why);

    // Settings, font stacks, then each page's blocks re-run with the replay flag (layers in
    // name order), shown complete; the current layer is selected again afterwards. A recorded
    // block `replayable` refuses is skipped: `skipped` is told about it.
    void Apply(CMessageLayers& layers, CMainScript& script, const std::function<bool(const CScriptBlock&)>& replayable,
               const std::function<void(const CScriptBlock&)>& skipped) const;
    // The click-wait indicators' layers start hidden (run once the layer tree is rebuilt).
    void HideIndicators(CMainScreen& scene) const;
};

// What a game save keeps of the backlog: ids 52 writing on, 61 fonts included, 62 the view's
// layer, 37 the layers it hides, 20 the window layers shown with it, and, when the save asks
// for it, 31 the pages with their fonts and the view's four text animations.
class CBacklogRecord final {
public:
    bool write = true;
    bool includeFonts = true;
    std::string layerName;
    std::set<std::string> hideSet;
    std::map<std::string, CBacklogTags::WindowLayer> windowLayers;
    bool hasPages = false;
    std::deque<CBackLog::Page> pages;
    CMessageLayers::BacklogAnimationLists animations;

    void Capture(CBacklogTags& backlog, CMessageLayers& layers, bool withPages);
    void Write(CSerializer& document) const;
    // Returns true when a field is cut short; `why` says which.
    bool Read(CSerializer& document, std::string& why);
    // The settings, then the pages: without them in the save the backlog starts empty. Blocks
    // `replayable` refuses are dropped from the pages, and `skipped` is told about each.
    void Apply(CBacklogTags& backlog, CMessageLayers& layers, const std::function<bool(const CScriptBlock&)>& replayable,
               const std::function<void(const CScriptBlock&)>& skipped) const;
};

}  // namespace velmora
