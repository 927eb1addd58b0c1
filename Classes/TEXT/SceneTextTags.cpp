// The text animation tags: scetween defines the rules, scein and sceout play show and hide.
#include "TEXT/CMessageLayers.h"

#include "BASE/StringUtil.h"
#include "GRAPHICS/Easing.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"
#include "TEXT/CLinkableTextRenderer.h"

namespace velmora {

namespace {

// `param` names: per character, and the same with "entire" before them per block.
const char* const kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};

}  // namespace

void CMessageLayers::RegisterSceneTags(CTagTable& table)
{
    static const TagMethod<CMessageLayers> kTags[] = {
        {"scetween", &CMessageLayers::SceneTween, "Defines the text animation rules of the current message layer",
         {{"mode", "init empties the list type names; add appends a rule to it", kRequired, "init add"},
          {"type", "the list: in and out (characters appearing, a page leaving), show and hide (scein, sceout), the "
                   "backlog's pages coming and going as it pages down or up",
           kRequired, "in out show hide backlog_down_in backlog_down_out backlog_up_in backlog_up_out"},
          {"param", "what the rule animates: left, top, alpha, xscale, yscale or rotate; entire before it animates "
                    "whole blocks instead of characters"},
          {"diff", "the offset from the resting value (percent for the scales)", kNumber},
          {"msec", "milliseconds the animation of one character takes", kNumber},
          {"delay", "milliseconds between the starts of successive characters", kNumber},
          {"randomdelay", "not 0: each character starts at a random time within delay"},
          {"ease", "the easing curve's name (linear when absent or unknown)"}}, kSafeFromSave},
        {"scein", &CMessageLayers::SceneIn, "Plays the show animation on the current message layer's text", {},
         kHistoryPage | kSafeFromSave},
        {"sceout", &CMessageLayers::SceneOut, "Plays the hide animation on the current message layer's text", {},
         kHistoryPage | kSafeFromSave},
    };
    table.Register(*this, kTags, "TEXT");
}

CMessageLayers::TweenList* CMessageLayers::AnimationList(const std::string& type)
{
    AnimationLists& own = m_current->animations;
    if (type == "in")
        return &own.in;
    if (type == "out")
        return &own.out;
    if (type == "show")
        return &own.show;
    if (type == "hide")
        return &own.hide;
    if (type == "backlog_down_in")
        return &m_backlogAnimations.downIn;
    if (type == "backlog_down_out")
        return &m_backlogAnimations.downOut;
    if (type == "backlog_up_in")
        return &m_backlogAnimations.upIn;
    if (type == "backlog_up_out")
        return &m_backlogAnimations.upOut;
    return nullptr;
}

// `scetween`: mode init clears the list `type` names; mode add appends a rule to it. Only
// the lists of the four in-types animate from an offset to the resting value. Not recorded.
bool CMessageLayers::SceneTween(const CScriptBlock& block, bool)
{
    const std::string& mode = block.GetAttribute("mode");
    const std::string& type = block.GetAttribute("type");
    TweenList* list = AnimationList(type);
    if (mode == "init") {
        if (list)
            list->clear();
        return false;
    }
    if (mode != "add" || !list)
        return false;
    CTextRenderer::CTweenInfo rule;
    std::string param = block.GetAttribute("param");
    if (param.compare(0, 6, "entire") == 0) {
        param.erase(0, 6);
        rule.entire = true;
    }
    for (int32_t i = 0; i < 6; ++i) {
        if (param == kParams[i])
            rule.param = i;
    }
    if (rule.param == 6)
        rule.entire = false;
    if (block.HasAttribute("ease")) {
        const std::string& ease = block.GetAttribute("ease");
        const int32_t index = EaseFromName(ease);
        rule.ease = ease == "none" ? 0 : index != 0 ? index : 31;
    }
    rule.diff = StrToInt(block.GetAttribute("diff"));
    rule.msec = StrToInt(block.GetAttribute("msec"));
    rule.delay = StrToInt(block.GetAttribute("delay"));
    rule.randomdelay = block.HasAttribute("randomdelay") && block.GetAttribute("randomdelay") != "0";
    rule.isOut = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
    if (rule.param == 3 || rule.param == 4)
        rule.diff = static_cast<int32_t>(static_cast<int64_t>(rule.diff) * 65536 / 100);  // percent to 16.16
    list->push_back(rule);
    return false;
}

// `scein` and `sceout`: the appearing characters finish, then the show or hide rules play on
// the page. Recorded in the page, so a loaded game shows the page the same way.
bool CMessageLayers::SceneIn(const CScriptBlock& block, bool replay)
{
    Current().finishAppearTweensAndInvalidate();
    Current().startTweens(m_current->animations.show, false);
    if (!replay)
        RecordPage(block);
    return false;
}

bool CMessageLayers::SceneOut(const CScriptBlock& block, bool replay)
{
    Current().finishAppearTweensAndInvalidate();
    Current().startTweens(m_current->animations.hide, false);
    if (!replay)
        RecordPage(block);
    return false;
}

}  // namespace velmora
