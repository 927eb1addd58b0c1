// The layer and tween tags, and how the scene joins the interpreter.
#pragma once

#include "GRAPHICS/CLayerHistory.h"

namespace velmora {

class CMainScreen;
class CMainScript;
class CScriptBlock;
class CTagTable;

// lyc lydel lyprop lyedit flip
void RegisterLayerTags(CTagTable& table);
// lytween lytweendel tweenset /tweenset
void RegisterTweenTags(CTagTable& table);
// `lydel`'s handler, which `animedel` shares.
bool LayerDeleteTag(CMainScript& script, const CScriptBlock& block, bool replay);

// Gives the interpreter the scene (its layer tags reach it through the interpreter, and Init
// resets it) and registers the layer and tween tags.
void AttachScene(CMainScript& script, CMainScreen& scene);

// Re-runs recorded layer tags with the replay flag, as loading a game does: every `lyc` first
// (paths in ascending order), then every other tag of each path in recorded order.
void ReplayLayerHistory(CMainScript& script, const CLayerHistory::Records& records);

}  // namespace velmora
