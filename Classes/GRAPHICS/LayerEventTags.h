// The input event tags: layer handlers, key bindings and the system-event handler blocks.
#pragma once

#include "GRAPHICS/ILayer.h"
#include "SCRIPT/CMainScript.h"

#include <memory>
#include <string>

namespace velmora {

class CMainScreen;
class CScriptBlock;
class CTagTable;

// `setonclick` ... `setondragout` bind a copy of the tag to a layer's handler slot; when the
// layer fires, the copy runs as a handler block through the interpreter (RunEventHandler).
// `setonpush` binds keys, the system-event tags fill the interpreter's eleven handler blocks.
// A tag with a `label` and no `file` gets the current script's name, so the handler jumps
// within the file that bound it whatever file runs when it fires. The interpreter and the scene must outlive
// this object.
class CLayerEventTags final {
public:
    CLayerEventTags(CMainScript& script, CMainScreen& scene) : m_script(script), m_scene(scene) {}

    void RegisterTags(CTagTable& table);

    // What a bound layer handler does when its layer fires: without penetration only the
    // first such click (rollover) of the frame runs; every click that runs is kept from the
    // click wait.
    void Fire(LAYER_EVENT event, bool penetration, const CScriptBlock& block);

private:
    template <LAYER_EVENT Event>
    bool SetOnLayer(const CScriptBlock& block, bool replay);
    template <LAYER_EVENT Event>
    bool DeleteOnLayer(const CScriptBlock& block, bool replay);
    template <CMainScript::SYSTEM_EVENT Event>
    bool SetOnSystem(const CScriptBlock& block, bool replay);
    template <CMainScript::SYSTEM_EVENT Event>
    bool DeleteOnSystem(const CScriptBlock& block, bool replay);
    bool SetOnPush(const CScriptBlock& block, bool replay);
    bool DeleteOnPush(const CScriptBlock& block, bool replay);

    // The player action `action` names, as its row spells it; true (logged) when it names none.
    bool ActionName(const CScriptBlock& block, std::string& name) const;
    // The tag with `file` filled in.
    CScriptBlock WithFile(const CScriptBlock& block) const;

    CMainScript& m_script;
    CMainScreen& m_scene;
};

// Registers the event tags with the interpreter; the returned object is what they act through.
std::unique_ptr<CLayerEventTags> AttachLayerEvents(CMainScript& script, CMainScreen& scene);

}  // namespace velmora
