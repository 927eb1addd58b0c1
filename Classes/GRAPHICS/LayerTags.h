// The layer and tween tags, bound to the scene they change.
#pragma once

#include "GRAPHICS/CLayerHistory.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CMainScreen;
class CMainScript;
class CScriptBlock;
class CTagTable;
class ILayer;
class ITween;

// The tags that build and animate the layer tree. Both the interpreter and the scene must
// outlive this object; the engine keeps it beside them.
class CLayerTags final {
public:
    // An attribute value the tag does not know (lytween's param and ease); a warning.
    static constexpr const char* kMessageUnknownValue = "%s(%d): [%s %s=\"%s\"] 未知の値です。";
    static constexpr const char* kMessageLayerMissing = "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";
    static constexpr const char* kMessageNoChildren =
        "%s(%d): [%s id=\"%s\"] レイヤー %s は画像のレイヤーなので、その下にレイヤーは置けません。";

    CLayerTags(CMainScript& script, CMainScreen& scene) : m_script(script), m_scene(scene) {}

    // lyc lydel lyprop lyedit flip lytween lytweendel tweenset /tweenset
    void RegisterTags(CTagTable& table);

    // `lydel`, which `animedel` shares.
    bool LayerDelete(const CScriptBlock& block, bool replay);
    // A layer of the back end showing the tag's `file` (with `mask` when given and fitting),
    // anchored at its centre, or null after logging what is missing. The layer holds one use
    // of each image it shows.
    std::shared_ptr<ILayer> MakeImageLayer(const CScriptBlock& block);
    // Image and animation layers have no children, so a path through one places nothing.
    // When `id` is such a path, says which layer is in the way (a warning) and returns true.
    bool ReportPathBlocked(const CScriptBlock& block, const std::string& id);

private:
    // Layer tags (LayerTags.cpp).
    bool CreateLayer(const CScriptBlock& block, bool replay);
    bool LayerProperties(const CScriptBlock& block, bool replay);
    bool EditLayer(const CScriptBlock& block, bool replay);
    bool Flip(const CScriptBlock& block, bool replay);
    void DeleteLayer(const std::string& id, bool replay);
    void LogMissingLayer(const CScriptBlock& block, const std::string& id);

    // Tween tags (TweenTags.cpp).
    bool Tween(const CScriptBlock& block, bool replay);
    // Starts the tween, or queues it in the open `tweenset`; returns true when the script
    // must wait for it now.
    bool StartTween(std::unique_ptr<ITween> tween, const std::string& id, bool sync);
    // What the layer history keeps of a tween: where a finite one ends, an endless one itself.
    void RecordTween(const CScriptBlock& block, const std::string& id, const std::string& param, int32_t from,
                     int32_t to, int32_t repeat, int32_t yoyo);
    bool TweenDelete(const CScriptBlock& block, bool replay);
    bool TweenSetOpen(const CScriptBlock& block, bool replay);
    bool TweenSetClose(const CScriptBlock& block, bool replay);

    CMainScript& m_script;
    CMainScreen& m_scene;
};

// Makes the scene the one the interpreter's Init resets and registers its tags; the returned
// object is what the tags act through.
std::unique_ptr<CLayerTags> AttachScene(CMainScript& script, CMainScreen& scene);

// Re-runs recorded layer tags with the replay flag, as loading a game does: every `lyc` first
// (paths in ascending order), then every other tag of each path in recorded order.
void ReplayLayerHistory(CMainScript& script, const CLayerHistory::Records& records);

}  // namespace velmora
