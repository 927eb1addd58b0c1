// The scene: the layer tree, the surface cache and decoders, message layers, and the passes.
#include "GRAPHICS/CMainScreen.h"

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/LayerPointer.h"
#include "SCRIPT/ScriptServices.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

// Keeps the layer tree, the tables of objects drawn around it and the tween ids of the message
// layers, and runs the input and drawing passes over them. Update reads the mouse once and shares
// it as a LayerPointer that widgets, tree and message layers test in turn; Draw sends the same
// objects through the same screen matrix, back to front. Tweens run in the shared registry, so
// attaching or stopping one here is done by its id. A tween queue is built by OpenQueue,
// QueueTween and CloseQueue in that order.
constexpr int32_t kFadeMilliseconds = 1000;

}  // namespace

CMainScreen::CMainScreen(const CFileFactory& files, CTweenRegistry& tweens)
    : CMainScreen(files, tweens, CSurfaceManager::DefaultBudget())
{
}

CMainScreen::CMainScreen(const CFileFactory& files, CTweenRegistry& tweens, uint64_t budget)
    : m_tweens(tweens), m_loaders(std::make_shared<CGraphicLoaders>(files)),
      m_layerFactory(std::make_shared<CLayerFactory>()), m_formatNotice(std::make_shared<FormatNotice>())
{
    RegisterImageDecoders(*m_loaders, m_formatNotice);
    m_surfaces = std::make_shared<CSurfaceManager>(std::make_shared<CSurfaceFactory>(), m_loaders, budget);
    // Made last, because the container is given the surface cache created just above.
    m_root = CKelLayer::CreateContainer(m_surfaces, m_tweens);
}

CMainScreen::~CMainScreen()
{
    // The tree's nodes stop their own tweens as they go; the message layers' are kept here.
    StopMessageLayerTweens();
}

void CMainScreen::SetLayerFactory(std::shared_ptr<ILayerFactory> factory)
{
    // Null is ignored, so GetLayerFactory can dereference the pointer without a test.
    if (factory)
        m_layerFactory = std::move(factory);
}

std::shared_ptr<IDisplayObject> CMainScreen::FindMessageLayer(const std::string& name) const
{
    auto found = m_messageLayers.find(name);
    return found != m_messageLayers.end() ? found->second : nullptr;
}

std::shared_ptr<IDisplayObject> CMainScreen::FindTarget(const std::string& id, CKelLayer::Ptr* node) const
{
    CKelLayer::Ptr found = m_root->findLayerRaw(id);
    if (!found && id == "!")
        found = m_root;
    if (found) {
        if (node)
            *node = found;
        return found;
    }
    // The tree was searched first, so a node whose own path starts with "~" wins over a message
    // layer. `node` is left untouched here, which is how Attach tells the two apart.
    if (!id.empty() && id[0] == '~')
        return FindMessageLayer(id.substr(1));
    return nullptr;
}

CKelLayer::LayerMap CMainScreen::CollectSubtree(const std::string& path) const
{
    CKelLayer::LayerMap names;
    if (!path.empty()) {
        m_root->collectAll(path, names);
        return names;
    }
    // Collecting with the empty path would list the whole tree, while deleting it removes
    // only the layer named "": list what goes.
    if (CKelLayer::Ptr node = m_root->findLayerRaw("")) {
        names[""] = node;
        if (node->getKind() == CKelLayer::KIND_CONTAINER)
            node->collect("", names, ".");
    }
    return names;
}

CKelLayer::LayerMap CMainScreen::DeleteLayer(const std::string& path)
{
    // Listed before the removal, since afterwards the path no longer leads to the nodes.
    CKelLayer::LayerMap names = CollectSubtree(path);
    m_root->set(path, nullptr);
    return names;
}

void CMainScreen::Update(uint32_t now)
{
    // Leaving this early skips the widgets too, and both the focus's Begin and its End, so those
    // stay paired.
    if (m_transition.active)
        return;
    // The pointer is read once for the whole pass. The pass's matrices begin with the screen
    // matrix, so the game pixel's centre goes through it first: hits stay right in a window of
    // any size.
    LayerPointer pointer;
    // Declared outside the branch so that the pointer stays current for the whole pass, and after
    // `pointer` so that it is destroyed first.
    std::optional<CLayerPointerScope> scope;
    if (m_input) {
        m_input->GetGameMouseXY(pointer.gameX, pointer.gameY);
        // With a matrix that only doubles, game x 10 goes in as 10.5 and lands on 21, the middle
        // of window columns 20 and 21. Without the half it would land on the edge at 20, where
        // rounding in a layer's inverse matrix could tip it into the neighbouring pixel.
        m_screenMatrix.transformPoint(static_cast<float>(pointer.gameX) + 0.5f, static_cast<float>(pointer.gameY) + 0.5f,
                                      pointer.x, pointer.y);
        pointer.pressed = m_input->isDownEdge(vk::kLButton);
        pointer.held = m_input->isDown(vk::kLButton);
        m_focus.Begin(*m_input, now, pointer);
        scope.emplace(pointer);
    }
    // The widgets are drawn over the layer tree, so they are the first to take a press.
    MessageLayers widgets = m_widgets;
    // The walk uses a copy, so a handler may add or remove widgets; the copied pointers keep a
    // removed one alive until the pass ends.
    for (const auto& entry : widgets)
        entry.second->update(m_screenMatrix, 255.0f);
    m_root->update(m_screenMatrix, 255.0f);
    // Copied: an input handler may change the table.
    MessageLayers layers = m_messageLayers;
    for (const auto& entry : layers)
        entry.second->update(m_screenMatrix, 255.0f);
    // Runs after the last layer had its chance to offer itself as focusable from onUpdate.
    if (m_input)
        m_focus.End();
}

void CMainScreen::Draw()
{
    DrawRoot();
    DrawWidgets();
    DrawMessageLayers();
    DrawOverlays();
}

void CMainScreen::DrawWidgets()
{
    for (const auto& entry : m_widgets)
        entry.second->draw(m_screenMatrix, 255.0f);
}

void CMainScreen::DrawOverlays()
{
    for (const auto& entry : m_overlays)
        entry.second->draw(m_screenMatrix, 255.0f);
    DrawFocusRing();
    DrawEngineOverlays();
}

void CMainScreen::DrawEngineOverlays()
{
    // Tested here and not in DrawOverlays, so the switch also holds for callers that draw these
    // objects alone.
    if (!m_engineOverlaysDrawn)
        return;
    for (const auto& entry : m_engineOverlays)
        entry.second->draw(m_screenMatrix, 255.0f);
}

bool CMainScreen::ShowsEngineOverlays() const
{
    // Goes by visibility alone: the result can be true while the draw switch is off.
    for (const auto& entry : m_engineOverlays) {
        if (entry.second->getVisible())
            return true;
    }
    return false;
}

void CMainScreen::DrawFocusRing()
{
    // An item with its own roll-over art shows the focus itself.
    const LayerPointer::Focusable* focused = m_focus.Focused();
    if (!focused || focused->ownHighlight)
        return;
    // The item's rectangle is in the pass's (window) coordinates; the ring is drawn in game
    // pixels like every layer, a pixel outside the item all round.
    CMatrix2D toGame = m_screenMatrix;
    toGame.invert();
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    toGame.transformPoint(focused->rect.left, focused->rect.top, left, top);
    toGame.transformPoint(focused->rect.right, focused->rect.bottom, right, bottom);
    // Under the identity matrix, an item from x 10 to 110 gives x 8 and width 104: two ring
    // columns on each side of the item. The min and fabs keep this right when the matrix mirrors
    // the corners.
    const int32_t x = static_cast<int32_t>(std::floor(std::min(left, right))) - kFocusRingWidth;
    const int32_t y = static_cast<int32_t>(std::floor(std::min(top, bottom))) - kFocusRingWidth;
    const int32_t width = static_cast<int32_t>(std::ceil(std::fabs(right - left))) + 2 * kFocusRingWidth;
    const int32_t height = static_cast<int32_t>(std::ceil(std::fabs(bottom - top))) + 2 * kFocusRingWidth;
    // The borders alone take 4 pixels, so an item with no extent gets no ring.
    if (width <= 2 * kFocusRingWidth || height <= 2 * kFocusRingWidth)
        return;
    // The picture depends on the size alone, so moving the focus between items of equal size just
    // moves the kept layer.
    if (!m_focusRing || m_focusRing->getSurface()->getWidth() != width ||
        m_focusRing->getSurface()->getHeight() != height) {
        auto ring = std::make_shared<CSurface>();
        // A nonzero result is a failure; m_focusRing is still as it was, and the next draw tries
        // again.
        if (ring->create(width, height, ISurface::PIXEL_ARGB32))
            return;
        ring->fill(0);
        // White inside a dark pixel, readable over light and dark art alike.
        for (int32_t row = 0; row < height; ++row) {
            uint32_t* pixels = reinterpret_cast<uint32_t*>(ring->getRow(row));
            for (int32_t column = 0; column < width; ++column) {
                // The distance to the nearest border. In a ring 104 wide and 24 high, row 5 gives
                // 0 at column 0 (dark), 1 at column 1 (white) and 2 at column 2, which stays
                // clear.
                const int32_t edge = std::min(std::min(row, height - 1 - row), std::min(column, width - 1 - column));
                if (edge < kFocusRingWidth)
                    pixels[column] = edge == 0 ? 0xFF202020u : 0xFFFFFFFFu;
            }
        }
        ring->upload();
        m_focusRing = m_layerFactory->createLayer();
        m_focusRing->setSurface(std::move(ring));
    }
    m_focusRing->setLeft(x);
    m_focusRing->setTop(y);
    m_focusRing->draw(m_screenMatrix, 255.0f);
}

void CMainScreen::DrawRoot() { m_root->draw(m_screenMatrix, 255.0f); }

void CMainScreen::DrawMessageLayers()
{
    for (const auto& entry : m_messageLayers)
        entry.second->draw(m_screenMatrix, 255.0f);
}

void CMainScreen::Flip()
{
    if (m_transition.active)
        m_transition.End();
    m_transition.captureNeeded = true;
    m_root->commit();
}

void CMainScreen::Reset()
{
    StopMessageLayerTweens();
    // The open queue was never registered, so it is simply dropped. Its ids and wait flag must go
    // too, or the next CloseQueue would attach to old targets and report a wait nobody asked for.
    m_queue.reset();
    m_queueIds.clear();
    m_queueWaits = false;
    m_history.Clear();
    m_transition.End();
    m_widgets.clear();
    m_overlays.clear();
    m_focus.Hide();
    m_focusRing.reset();
    m_root = CKelLayer::CreateContainer(m_surfaces, m_tweens);
}

void CMainScreen::StopMessageLayerTweens()
{
    std::map<std::string, std::set<int32_t>> tweens;
    // The table is emptied before the first Stop, so the walk does not depend on it while tweens
    // are being stopped.
    tweens.swap(m_messageTweens);
    for (const auto& entry : tweens) {
        for (int32_t id : entry.second)
            m_tweens.Stop(id);
    }
}

void CMainScreen::FadeOutLayer(const std::string& path)
{
    CKelLayer::Ptr node = m_root->findLayerRaw(path);
    if (!node)
        return;
    // Finished before getAlpha is read below, so the fade starts from the alpha the earlier tweens
    // leave and none of them writes against it.
    node->finishTweens();
    auto tween = std::make_unique<TTween<int32_t>>(MakePropertySetter(node, "alpha"), node->getAlpha(), 0,
                                                   kFadeMilliseconds, 0);
    node->attachTween(m_tweens.Register(std::move(tween)));
}

void CMainScreen::FadeInLayer(const std::string& path)
{
    CKelLayer::Ptr node = m_root->findLayerRaw(path);
    if (!node)
        return;
    node->finishTweens();
    // Alpha goes to 0 before the node becomes visible, so it cannot show at its old alpha first.
    node->setAlpha(0);
    node->setVisible(true);
    // The end value is the shown alpha, because getAlpha would now give the 0 just set.
    auto tween = std::make_unique<TTween<int32_t>>(MakePropertySetter(node, "alpha"), 0, node->getShownAlpha(),
                                                   kFadeMilliseconds, 0);
    node->attachTween(m_tweens.Register(std::move(tween)));
}

void CMainScreen::OpenQueue()
{
    if (!m_queue)
        m_queue = std::make_unique<CTweenQueue>();
}

void CMainScreen::QueueTween(std::unique_ptr<ITween> tween, const std::string& id, bool waits)
{
    // Without an open queue the tween is destroyed on return, and neither its id nor its wait is
    // noted.
    if (!m_queue)
        return;
    m_queue->push(std::move(tween));
    m_queueIds.push_back(id);
    // One waiting tween is enough: false, true, false leaves true.
    m_queueWaits = m_queueWaits || waits;
}

bool CMainScreen::CloseQueue()
{
    if (!m_queue)
        return false;
    const bool waits = m_queueWaits;
    m_queueWaits = false;
    // The move leaves m_queue null, so a new queue can be opened from here on. A queue without
    // tweens is registered as well, but attached to nothing.
    const int32_t id = m_tweens.Register(std::move(m_queue));
    std::vector<std::string> targets;
    targets.swap(m_queueIds);
    // Each target gets the same id, since the registry sees the whole queue as one tween.
    for (const std::string& target : targets)
        Attach(target, id);
    return waits;
}

void CMainScreen::Attach(const std::string& id, int32_t tween)
{
    CKelLayer::Ptr node;
    if (!FindTarget(id, &node))
        return;
    // A target found without a node is a message layer, so the id starts with "~" and substr(1) is
    // its name: "~a" files the tween under "a".
    if (node)
        node->attachTween(tween);
    else
        m_messageTweens[id.substr(1)].insert(tween);
}

}  // namespace velmora
