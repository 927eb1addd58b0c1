// The input event tags: layer handlers, key bindings and the system-event handler blocks.
#include "GRAPHICS/LayerEventTags.h"

#include "BASE/StringUtil.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "SCRIPT/PlayerKeys.h"

namespace velmora {

namespace {

// The four conversions take, in this order, the script's file name, the tag's line, the tag's text
// and the action as written; ActionName's Log call must pass its arguments in the same order and
// of the same types.
const char* const kMessageUnknownAction = "%s(%d): [%s] action=\"%s\" is not a player action; the tag is ignored";

}  // namespace

// Decides in two steps whether a fired handler runs. Consume tests and claims at once: a true
// result means an earlier handler already took this event. With two overlapping layers bound
// without penetration and clicked in the same frame, the first call claims CONSUMED_CLICK and runs
// its block, while the second finds it claimed and returns. A penetrating handler neither tests
// nor claims, so it runs whether it fires before or after them.
void CLayerEventTags::Fire(LAYER_EVENT event, bool penetration, const CScriptBlock& block)
{
    if (!penetration) {
        if (event == LAYER_EVENT_CLICK && m_script.Consume(CMainScript::CONSUMED_CLICK))
            return;
        if (event == LAYER_EVENT_ROLLOVER && m_script.Consume(CMainScript::CONSUMED_ROLLOVER))
            return;
    }
    // Comes after the early returns, so a click that was swallowed above leaves no mark here,
    // while a penetrating click does. The start of a drag counts as a handled click too. Only the
    // mark matters, so the result is ignored.
    if (event == LAYER_EVENT_CLICK || event == LAYER_EVENT_DRAGIN)
        m_script.Consume(CMainScript::CONSUMED_CLICK_HANDLED);
    // Rollout, drag and drag-out come straight here, since no test above names them.
    m_script.RunEventHandler(block);
}

// Only a tag with a label gets the file: a handler block with a file jumps, and one that
// only names a `handler` tag must not jump to the top of the file that bound it.
CScriptBlock CLayerEventTags::WithFile(const CScriptBlock& block) const
{
    // The caller's block is const and stays as it is; the file name goes into a copy, which is
    // also what gets bound.
    CScriptBlock copy = block;
    // An explicit file wins. The name is taken while the tag executes, not when the event comes,
    // because by then another script may be current.
    if (!copy.HasAttribute("file") && copy.HasAttribute("label"))
        copy.attributes["file"] = m_script.FileName();
    return copy;
}

// Only click and rollover read `penetration`; the other events always pass through.
template <LAYER_EVENT Event>
bool CLayerEventTags::SetOnLayer(const CScriptBlock& block, bool replay)
{
    // Works on the completed copy from here on, so the bound handler and the history entry carry
    // the same file.
    const CScriptBlock tag = WithFile(block);
    const std::string& id = tag.GetAttribute("id");
    // A path that finds no layer leaves everything unchanged: nothing is bound and nothing goes
    // into the history.
    CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(id);
    if (!node)
        return false;
    // Settled once, at binding time, and stored with the handler. For click and rollover a missing
    // attribute gives false, so the handler competes for the event; the other events get true,
    // which makes Fire skip its claiming step.
    const bool penetration = Event == LAYER_EVENT_CLICK || Event == LAYER_EVENT_ROLLOVER
                                 ? tag.HasAttribute("penetration") && IsSwitchOn(tag.GetAttribute("penetration"))
                                 : true;
    // The closure owns its copy of the tag, so the executed block may go away, but it holds a bare
    // pointer to this object, which therefore has to outlive every layer handler set here.
    node->setHandler(Event, [this, penetration, tag] { Fire(Event, penetration, tag); });
    // The history gets the completed tag rather than the raw block. On replay WithFile then finds
    // a file already present and keeps it, even if a different script is current. A replayed tag
    // is not appended again, or each replay would lengthen the history.
    if (!replay)
        m_scene.GetLayerHistory().Append(id, tag);
    return false;
}

// Counterpart of SetOnLayer: it finds the layer the same way and empties the slot of this one
// event, leaving the layer's handlers for other events alone.
template <LAYER_EVENT Event>
bool CLayerEventTags::DeleteOnLayer(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(id);
    if (!node)
        return false;
    node->setHandler(Event, nullptr);
    // The removal is recorded as well, or a replay could bring back a handler that an earlier tag
    // had bound. The raw block is enough here, because a removal has no jump target to complete.
    if (!replay)
        m_scene.GetLayerHistory().Append(id, block);
    return false;
}

// Each system event has one handler block in the interpreter, reached by reference. Assigning to
// it replaces the previous handler entirely; attributes of the old tag are not merged in.
template <CMainScript::SYSTEM_EVENT Event>
bool CLayerEventTags::SetOnSystem(const CScriptBlock& block, bool)
{
    m_script.GetHandler(Event) = WithFile(block);
    return false;
}

// An empty block: RunHandler refuses it, so the event does nothing.
template <CMainScript::SYSTEM_EVENT Event>
bool CLayerEventTags::DeleteOnSystem(const CScriptBlock&, bool)
{
    m_script.GetHandler(Event) = CScriptBlock();
    return false;
}

// `key` and `action` each bind when given (neither: key 0, as before actions existed). An action
// is kept by its name, so its keys are those the player has when one is pressed.
bool CLayerEventTags::SetOnPush(const CScriptBlock& block, bool)
{
    // Stays empty when no action is given, which the tests below rely on. An unknown action leaves
    // before either map is touched, so a tag with a valid key and a misspelt action binds nothing
    // at all.
    std::string action;
    if (block.HasAttribute("action") && ActionName(block, action))
        return false;
    if (!action.empty())
        m_script.GetActionBindings()[action] = WithFile(block);
    // With only key="13" this binds key 13; with only an action it is skipped; with both, the tag
    // is stored twice, as two independent entries. Binding the same key again replaces the earlier
    // tag.
    if (block.HasAttribute("key") || action.empty())
        m_script.GetKeyBindings()[StrToInt(block.GetAttribute("key"))] = WithFile(block);
    return false;
}

// Mirrors SetOnPush's choice of key, action, both or neither, so the same attributes remove what
// they bound. The entries are independent: after a tag bound both a key and an action, naming only
// the key here leaves the action's handler in place.
bool CLayerEventTags::DeleteOnPush(const CScriptBlock& block, bool)
{
    std::string action;
    if (block.HasAttribute("action") && ActionName(block, action))
        return false;
    if (!action.empty())
        m_script.GetActionBindings().erase(action);
    if (block.HasAttribute("key") || action.empty())
        m_script.GetKeyBindings().erase(StrToInt(block.GetAttribute("key")));
    return false;
}

// True means failure, as with PlayerActionFromName; `name` is then left untouched and `action` has
// no usable value.
bool CLayerEventTags::ActionName(const CScriptBlock& block, std::string& name) const
{
    PlayerAction action;
    if (PlayerActionFromName(block.GetAttribute("action"), action)) {
        m_script.Log(1, kMessageUnknownAction, m_script.FileName(), block.line, block.text.c_str(),
                     block.GetAttribute("action").c_str());
        return true;
    }
    // The spelling comes from the action's table row, not from the tag, so setting and deleting
    // look up the same map entry.
    name = PlayerKeyRowOf(action).name;
    return false;
}

// Describes the attributes once, then lists the tags that share them. Two template pairs serve all
// six layer events and all eleven system events; the event in the template argument picks the
// slot, so the tag's own name plays no part in the dispatch to it.
void CLayerEventTags::RegisterTags(CTagTable& table)
{
    using T = CLayerEventTags;
    using S = CMainScript;
    // What runs when the event comes: RunEventHandler's attributes.
    const TagAttribute file{"file", "scenario file the handler jumps to or calls (this file when only label is given)",
                            kScenarioFile};
    const TagAttribute label{"label", "label of the handler"};
    const TagAttribute call{"call", "not 0: calls the label, and return comes back to where the script was"};
    const TagAttribute handler{"handler", "a tag run instead, with this tag's other attributes as its own", kHandlerTag};
    const TagAttribute layer{"id", "the layer's path", kRequired};
    // The same attribute without kRequired, used by the six drag tags. Both variants end in the
    // same layer lookup.
    const TagAttribute anyLayer{"id", "the layer's path"};
    // Listed only for setonclick and setonrollover, the two tags for which SetOnLayer reads it.
    const TagAttribute penetration{"penetration", "not 0: the layers below get the event too"};
    const TagAttribute pushKey{"key", "the key's virtual-key number (0 when neither key nor action is given)"};
    const TagAttribute pushAction{"action",
                                  "a player action of s.pref.key.ACTION: any key the player has for it when one is "
                                  "pressed (click, rclick, backlog: their mouse button or wheel step too)",
                                  0, PlayerActionNames()};
    const TagAttribute unpushAction{"action", "the player action whose handler goes", 0, PlayerActionNames()};
    // Being static, the table is built on the first call only, from the descriptors above. The
    // rows that set a system handler name their event twice, as the template argument and as the
    // last field; the two must agree. Taking the method addresses here also instantiates the
    // templates, which is why their bodies can stay in this source file.
    static const TagMethod<T> kTags[] = {
        {"setonclick", &T::SetOnLayer<LAYER_EVENT_CLICK>, "Runs a handler when the layer is clicked",
         {layer, file, label, call, handler, penetration}, kHistoryLayer | kSafeFromSave},
        {"setonrollover", &T::SetOnLayer<LAYER_EVENT_ROLLOVER>, "Runs a handler when the pointer enters the layer",
         {layer, file, label, call, handler, penetration}, kHistoryLayer | kSafeFromSave},
        {"setonrollout", &T::SetOnLayer<LAYER_EVENT_ROLLOUT>, "Runs a handler when the pointer leaves the layer",
         {layer, file, label, call, handler}, kHistoryLayer | kSafeFromSave},
        {"setondragin", &T::SetOnLayer<LAYER_EVENT_DRAGIN>, "Runs a handler when a drag of the layer begins",
         {anyLayer, file, label, call, handler}, kHistoryLayer | kSafeFromSave},
        {"setondrag", &T::SetOnLayer<LAYER_EVENT_DRAG>, "Runs a handler every frame the layer is dragged",
         {anyLayer, file, label, call, handler}, kHistoryLayer | kSafeFromSave},
        {"setondragout", &T::SetOnLayer<LAYER_EVENT_DRAGOUT>, "Runs a handler when the layer is dropped",
         {anyLayer, file, label, call, handler}, kHistoryLayer | kSafeFromSave},
        {"delonclick", &T::DeleteOnLayer<LAYER_EVENT_CLICK>, "Removes the layer's click handler",
         {layer}, kHistoryLayer | kSafeFromSave},
        {"delonrollover", &T::DeleteOnLayer<LAYER_EVENT_ROLLOVER>, "Removes the layer's rollover handler",
         {layer}, kHistoryLayer | kSafeFromSave},
        {"delonrollout", &T::DeleteOnLayer<LAYER_EVENT_ROLLOUT>, "Removes the layer's rollout handler",
         {layer}, kHistoryLayer | kSafeFromSave},
        {"delondragin", &T::DeleteOnLayer<LAYER_EVENT_DRAGIN>, "Removes the layer's drag-in handler",
         {anyLayer}, kHistoryLayer | kSafeFromSave},
        {"delondrag", &T::DeleteOnLayer<LAYER_EVENT_DRAG>, "Removes the layer's drag handler",
         {anyLayer}, kHistoryLayer | kSafeFromSave},
        {"delondragout", &T::DeleteOnLayer<LAYER_EVENT_DRAGOUT>, "Removes the layer's drag-out handler",
         {anyLayer}, kHistoryLayer | kSafeFromSave},
        {"setonpush", &T::SetOnPush,
         "Runs a handler when a key (or any key of a player action) is pressed in a click wait or stop",
         {pushKey, pushAction, file, label, call, handler}, kHistoryKeys | kSafeFromSave},
        {"delonpush", &T::DeleteOnPush, "Removes a key's (or a player action's) handler", {pushKey, unpushAction},
         kSafeFromSave},
        {"setonautomodein", &T::SetOnSystem<S::EVENT_AUTOMODE_IN>, "Runs a handler when automode turns on",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_AUTOMODE_IN},
        {"setonautomodeout", &T::SetOnSystem<S::EVENT_AUTOMODE_OUT>, "Runs a handler when automode turns off",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_AUTOMODE_OUT},
        {"setoncommandskipin", &T::SetOnSystem<S::EVENT_COMMANDSKIP_IN>, "Runs a handler when command skip turns on",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_COMMANDSKIP_IN},
        {"setoncommandskipout", &T::SetOnSystem<S::EVENT_COMMANDSKIP_OUT>,
         "Runs a handler when command skip turns off", {file, label, call, handler},
         kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_COMMANDSKIP_OUT},
        {"setoncontrolskipin", &T::SetOnSystem<S::EVENT_CONTROLSKIP_IN>, "Runs a handler when control skip turns on",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_CONTROLSKIP_IN},
        {"setoncontrolskipout", &T::SetOnSystem<S::EVENT_CONTROLSKIP_OUT>,
         "Runs a handler when control skip turns off", {file, label, call, handler},
         kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_CONTROLSKIP_OUT},
        {"setonhidein", &T::SetOnSystem<S::EVENT_HIDE_IN>, "Runs a handler when the message window is hidden",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_HIDE_IN},
        {"setonhideout", &T::SetOnSystem<S::EVENT_HIDE_OUT>, "Runs a handler when the message window shows again",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_HIDE_OUT},
        {"setonbacklogin", &T::SetOnSystem<S::EVENT_BACKLOG_IN>, "Runs a handler when the backlog opens",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_BACKLOG_IN},
        {"setonbacklogout", &T::SetOnSystem<S::EVENT_BACKLOG_OUT>, "Runs a handler when the backlog closes",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_BACKLOG_OUT},
        {"setondirchg", &T::SetOnSystem<S::EVENT_DIRECTION_CHANGE>, "Runs a handler when the screen direction changes",
         {file, label, call, handler}, kHistoryEvents | kSafeFromSave, {}, nullptr, S::EVENT_DIRECTION_CHANGE},
        {"delonautomodein", &T::DeleteOnSystem<S::EVENT_AUTOMODE_IN>, "Removes the automode-on handler", {},
         kSafeFromSave},
        {"delonautomodeout", &T::DeleteOnSystem<S::EVENT_AUTOMODE_OUT>, "Removes the automode-off handler", {},
         kSafeFromSave},
        {"deloncommandskipin", &T::DeleteOnSystem<S::EVENT_COMMANDSKIP_IN>, "Removes the command-skip-on handler", {},
         kSafeFromSave},
        {"deloncommandskipout", &T::DeleteOnSystem<S::EVENT_COMMANDSKIP_OUT>, "Removes the command-skip-off handler",
         {}, kSafeFromSave},
        {"deloncontrolskipin", &T::DeleteOnSystem<S::EVENT_CONTROLSKIP_IN>, "Removes the control-skip-on handler", {},
         kSafeFromSave},
        {"deloncontrolskipout", &T::DeleteOnSystem<S::EVENT_CONTROLSKIP_OUT>, "Removes the control-skip-off handler",
         {}, kSafeFromSave},
        {"delonhidein", &T::DeleteOnSystem<S::EVENT_HIDE_IN>, "Removes the hide handler", {}, kSafeFromSave},
        {"delonhideout", &T::DeleteOnSystem<S::EVENT_HIDE_OUT>, "Removes the unhide handler", {}, kSafeFromSave},
        {"delonbacklogin", &T::DeleteOnSystem<S::EVENT_BACKLOG_IN>, "Removes the backlog-open handler", {},
         kSafeFromSave},
        {"delonbacklogout", &T::DeleteOnSystem<S::EVENT_BACKLOG_OUT>, "Removes the backlog-close handler", {},
         kSafeFromSave},
        {"delondirchg", &T::DeleteOnSystem<S::EVENT_DIRECTION_CHANGE>, "Removes the direction-change handler", {},
         kSafeFromSave},
    };
    // Ties the rows to this object: the tag methods run on it, so it must stay alive as long as
    // the interpreter can execute these tags.
    table.Register(*this, kTags, "GRAPHICS");
}

std::unique_ptr<CLayerEventTags> AttachLayerEvents(CMainScript& script, CMainScreen& scene)
{
    // The object is created on the heap before it registers itself, so its address stays the same
    // when ownership passes to the caller.
    auto tags = std::make_unique<CLayerEventTags>(script, scene);
    tags->RegisterTags(script.GetTags());
    // The caller has to keep the result. Dropping it destroys the object that the registered tags
    // and the layer closures still point to.
    return tags;
}

}  // namespace velmora
