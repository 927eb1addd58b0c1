// The scene: the layer tree, the surface cache and decoders, message layers, and the passes.
#pragma once

#include "GRAPHICS/CFocusNavigator.h"
#include "GRAPHICS/CKelLayer.h"
#include "GRAPHICS/CLayerHistory.h"
#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/CModuleImageLoader.h"
#include "GRAPHICS/CTransition.h"
#include "GRAPHICS/CTweenQueue.h"
#include "GRAPHICS/ILayer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CGraphicLoaders;
class IInput;
class CSurfaceManager;
class CTweenRegistry;

// One per engine. The root exists from creation on (Reset replaces it). Layer tags edit the
// back generation of the tree; Flip makes it the front. Each frame runs Update (the update
// pass: input on layers) and, once a renderer draws, Draw, over the tree and then the message
// layers in name order.
class CMainScreen final {
public:
    using MessageLayers = std::map<std::string, std::shared_ptr<IDisplayObject>>;

    // Registers the PNG then the JPEG decoder on `files` and makes the surface cache with
    // `budget` bytes and the software layer factory. `files` and `tweens`, where every tween
    // of the scene runs, must outlive the scene.
    CMainScreen(const CFileFactory& files, CTweenRegistry& tweens);
    CMainScreen(const CFileFactory& files, CTweenRegistry& tweens, uint64_t budget);
    ~CMainScreen();
    CMainScreen(const CMainScreen&) = delete;
    CMainScreen& operator=(const CMainScreen&) = delete;

    const CKelLayer::Ptr& GetRoot() const { return m_root; }
    const std::shared_ptr<CSurfaceManager>& GetSurfaceManager() const { return m_surfaces; }
    CTweenRegistry& GetTweens() const { return m_tweens; }
    CGraphicLoaders& GetLoaders() { return *m_loaders; }
    const std::shared_ptr<CGraphicLoaders>& GetSharedLoaders() const { return m_loaders; }
    // Who hears why WebP or AVIF pictures cannot be shown (the engine's log).
    void SetFormatNotice(FormatNotice notice) { *m_formatNotice = std::move(notice); }
    ILayerFactory& GetLayerFactory() { return *m_layerFactory; }
    const std::shared_ptr<ILayerFactory>& GetSharedLayerFactory() const { return m_layerFactory; }
    // The renderer back end chosen at start-up gives its own.
    void SetLayerFactory(std::shared_ptr<ILayerFactory> factory);
    CLayerHistory& GetLayerHistory() { return m_history; }
    // Game coordinates to the window; the identity until a renderer fits the picture.
    const CMatrix2D& GetScreenMatrix() const { return m_screenMatrix; }
    void SetScreenMatrix(const CMatrix2D& matrix) { m_screenMatrix = matrix; }

    // Message layers by name, as display objects (the text subsystem fills the table), and the
    // tweens aimed at each of them.
    MessageLayers& GetMessageLayers() { return m_messageLayers; }
    std::shared_ptr<IDisplayObject> FindMessageLayer(const std::string& name) const;
    std::set<int32_t>& GetMessageLayerTweens(const std::string& name) { return m_messageTweens[name]; }
    // Screen widgets by name (sliders): updated before the tree (drawn over it, they take a
    // press first), drawn over the transition composite and under the message layers; Reset
    // empties the table.
    MessageLayers& GetWidgets() { return m_widgets; }
    void DrawWidgets();
    // What is drawn over the message layers (the text entry field); Reset empties it.
    MessageLayers& GetOverlays() { return m_overlays; }
    // What the engine itself shows the player over everything (the captions, its own menu),
    // drawn in name order after the overlays; Reset keeps them. An object that has nothing to
    // show is set invisible.
    MessageLayers& GetEngineOverlays() { return m_engineOverlays; }
    // Whether one of them shows something.
    bool ShowsEngineOverlays() const;
    // While false, the draw pass leaves them out (a picture kept for the game, such as takess's).
    void SetEngineOverlaysDrawn(bool drawn) { m_engineOverlaysDrawn = drawn; }
    // The overlays, the engine's ring around a focused item without roll-over art, then the
    // engine's overlays.
    void DrawOverlays();
    // The engine's overlays alone (over a full-window movie).
    void DrawEngineOverlays();
    static constexpr int32_t kFocusRingWidth = 2;

    // What a layer tag's `id` names: the node at the path, the root for "!" when no node is
    // called so, or for "~name" the message layer `name`. `node` is set for tree nodes only.
    std::shared_ptr<IDisplayObject> FindTarget(const std::string& id, CKelLayer::Ptr* node = nullptr) const;
    // The node at `path` and, for a container, its descendants under path + "." + name: what
    // deleting the path removes. The empty path names the layer called "" only.
    CKelLayer::LayerMap CollectSubtree(const std::string& path) const;
    // Removes the node at `path` from the back generation; returns the names it took away.
    CKelLayer::LayerMap DeleteLayer(const std::string& path);

    // While a transition runs the update pass skips the tree and the message layers: nothing
    // receives input until the new picture is shown.
    // Where the update pass's hit tests read the pointer and the left button; without one
    // (unit tests of drawing) nothing is tested.
    void SetInput(IInput* input) { m_input = input; }
    // `now` (ms) times the focus's key repeat.
    void Update(uint32_t now = 0);
    // The keyboard and pad focus the update pass runs.
    CFocusNavigator& GetFocus() { return m_focus; }
    // The front generation, then the message layers; a transition's composite goes between
    // the two (the scene renderer draws it).
    void Draw();
    void DrawRoot();
    void DrawMessageLayers();
    // The back generation becomes the front; a running transition ends.
    void Flip();
    CTransition& GetTransition() { return m_transition; }
    // A new empty root, an empty history, no open tween queue, no message-layer tweens.
    void Reset();

    // Fade the node at `path` to alpha 0, or from 0 to its shown alpha, over 1000 ms, on both
    // generations, after finishing its tweens; nothing is recorded.
    void FadeOutLayer(const std::string& path);
    void FadeInLayer(const std::string& path);

    // The `tweenset` queue being built, or null.
    CTweenQueue* GetOpenQueue() const { return m_queue.get(); }
    // Opens a queue unless one is open.
    void OpenQueue();
    // Appends a tween to the open queue and remembers the layer id it aims at; `waits`: the
    // script is to wait for this tween once the queue runs.
    void QueueTween(std::unique_ptr<ITween> tween, const std::string& id, bool waits);
    // Registers the open queue as one tween and attaches it to every remembered target.
    // Returns true when a tween of the queue makes the script wait.
    bool CloseQueue();
    // Attaches a running tween to what `id` names (a node, the root, a message layer); a name
    // that finds nothing is ignored.
    void Attach(const std::string& id, int32_t tween);

private:
    void StopMessageLayerTweens();
    void DrawFocusRing();

    CTweenRegistry& m_tweens;
    std::shared_ptr<CGraphicLoaders> m_loaders;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::shared_ptr<ILayerFactory> m_layerFactory;
    std::shared_ptr<FormatNotice> m_formatNotice;  // shared with the module decoders
    CKelLayer::Ptr m_root;
    CLayerHistory m_history;
    CMatrix2D m_screenMatrix;
    MessageLayers m_messageLayers;
    MessageLayers m_widgets;
    MessageLayers m_overlays;
    MessageLayers m_engineOverlays;
    bool m_engineOverlaysDrawn = true;
    std::map<std::string, std::set<int32_t>> m_messageTweens;
    std::unique_ptr<CTweenQueue> m_queue;
    std::vector<std::string> m_queueIds;
    bool m_queueWaits = false;
    CTransition m_transition;
    IInput* m_input = nullptr;
    CFocusNavigator m_focus;
    std::shared_ptr<ILayer> m_focusRing;  // remade when the focused item's size changes
};

}  // namespace velmora
