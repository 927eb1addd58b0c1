// The link tags: link, /link, linkenable, linkreset, linkdisable.
#include "SCRIPT/CMainScript.h"
#include "TEXT/CMessageLayers.h"

namespace velmora {

// The action is the tag itself run as an event's handler block: the click that chose the link
// is kept from the click wait, and in a wait other than the script's own (a transition, the
// backlog...) the action waits for its end. A tag with a label and no file jumps within the
// file that holds it.
bool CMessageLayers::Link(const CScriptBlock& block, bool replay)
{
    CScriptBlock action = block;
    if (!action.HasAttribute("file") && action.HasAttribute("label"))
        action.attributes["file"] = m_script.FileName();
    CMainScript& script = m_script;
    Current().beginLink([&script, action] {
        script.Consume(CMainScript::CONSUMED_CLICK_HANDLED);
        script.GetSpeech().Cut();
        script.RunEventHandler(action);
    });
    Record(action, replay);
    m_linkCollecting = true;
    m_linkText.clear();
    m_linkAlt = block.GetAttribute("alt");
    Current().setLinkSpokenText(m_linkAlt);
    return false;
}

bool CMessageLayers::LinkEnd(const CScriptBlock& block, bool replay)
{
    // A link without its own alternative text is read by what it shows.
    if (m_linkCollecting && m_linkAlt.empty() && Current().isLinkOpen())
        Current().setLinkSpokenText(m_linkText);
    m_linkCollecting = false;
    Current().endLink();
    Record(block, replay);
    return false;
}

bool CMessageLayers::LinkEnable(const CScriptBlock&, bool)
{
    Current().enableLinks();
    return false;
}

bool CMessageLayers::LinkDisable(const CScriptBlock&, bool)
{
    Current().disableLinks();
    return false;
}

}  // namespace velmora
