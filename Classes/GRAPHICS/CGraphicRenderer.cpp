// The composite renderer: the back ends in order of preference, and the one that started.
#include "GRAPHICS/CGraphicRenderer.h"

namespace velmora {

// Brings a new back end up to the settings already given to this renderer, then appends it, so it
// makes no difference whether the settings or the back end came first. It only joins the list
// here; Init is what starts it.
bool CGraphicRenderer::addBackend(std::shared_ptr<IGraphicRenderer> renderer, std::shared_ptr<ILayerFactory> layers,
                                  std::shared_ptr<ISurfaceFactory> surfaces)
{
    if (!renderer || !layers || !surfaces)
        return true;
    // Only the renderer is compared: adding it again with other factories keeps the factories
    // stored the first time.
    for (const Backend& backend : m_backends) {
        if (backend.renderer == renderer)
            return false;
    }
    // A width of 0 means no game picture has been given yet, so there is nothing to hand on. Both
    // settings calls use the pointer before it is moved into the list.
    if (m_gameWidth > 0)
        renderer->setGamePicture(m_gameWidth, m_gameHeight, m_sideCut);
    renderer->setWholeFactorScaling(m_wholeFactors);
    m_backends.push_back({std::move(renderer), std::move(layers), std::move(surfaces)});
    return false;
}

bool CGraphicRenderer::Init(const RenderWindow& window)
{
    // Once one is selected the others are not tried again, even if this call fails: its result is
    // passed up, and m_selected and m_failures stay as they were.
    if (m_selected >= 0)
        return m_backends[static_cast<size_t>(m_selected)].renderer->Init(window);
    // After an Init in which no back end started, the next one tries them all again, so the old
    // reasons must go or they would be listed twice.
    m_failures.clear();
    for (size_t i = 0; i < m_backends.size(); ++i) {
        IGraphicRenderer& renderer = *m_backends[i].renderer;
        // False is success. If back end 0 fails and 1 starts, m_selected becomes 1, m_failures
        // holds one line for renderer 0, and a back end 2 is never initialised.
        if (!renderer.Init(window)) {
            m_selected = static_cast<int32_t>(i);
            return false;
        }
        m_failures.push_back("renderer " + std::to_string(i) + ": " + renderer.getLastError());
    }
    // Also reached with an empty list, in which case getLastError has no text to give.
    return true;
}

const CGraphicRenderer::Backend* CGraphicRenderer::selected() const
{
    // The pointer leads into m_backends, and addBackend may move that vector's elements, so use it
    // at once and do not store it. The index in m_selected stays right because back ends are only
    // appended.
    return m_selected >= 0 ? &m_backends[static_cast<size_t>(m_selected)] : nullptr;
}

void CGraphicRenderer::RenderStart()
{
    if (const Backend* backend = selected())
        backend->renderer->RenderStart();
}

void CGraphicRenderer::RenderEnd()
{
    if (const Backend* backend = selected())
        backend->renderer->RenderEnd();
}

void CGraphicRenderer::Clear()
{
    if (const Backend* backend = selected())
        backend->renderer->Clear();
}

void CGraphicRenderer::fillRenderTarget(uint32_t argb)
{
    if (const Backend* backend = selected())
        backend->renderer->fillRenderTarget(argb);
}

bool CGraphicRenderer::drawsPlanarPictures() const
{
    const Backend* backend = selected();
    return backend && backend->renderer->drawsPlanarPictures();
}

bool CGraphicRenderer::drawPlanarPicture(const PlanarPicture& picture, const CMatrix2D& world)
{
    const Backend* backend = selected();
    // With no back end the answer is true and nothing is drawn, whereas drawsPlanarPictures
    // answers false.
    return !backend || backend->renderer->drawPlanarPicture(picture, world);
}

int32_t CGraphicRenderer::getWidth() const
{
    const Backend* backend = selected();
    return backend ? backend->renderer->getWidth() : 0;
}

int32_t CGraphicRenderer::getHeight() const
{
    const Backend* backend = selected();
    return backend ? backend->renderer->getHeight() : 0;
}

std::shared_ptr<ISurface> CGraphicRenderer::getRenderTarget() const
{
    const Backend* backend = selected();
    return backend ? backend->renderer->getRenderTarget() : nullptr;
}

void CGraphicRenderer::setRenderTarget(std::shared_ptr<ISurface> surface)
{
    // A target set before a back end is selected is not remembered; it has to be set again after
    // Init.
    if (const Backend* backend = selected())
        backend->renderer->setRenderTarget(std::move(surface));
}

void CGraphicRenderer::takeScreenshot(ISurface& surface)
{
    if (const Backend* backend = selected())
        backend->renderer->takeScreenshot(surface);
}

void CGraphicRenderer::takeWindowPicture(ISurface& surface)
{
    if (const Backend* backend = selected())
        backend->renderer->takeWindowPicture(surface);
}

void CGraphicRenderer::setGamePicture(int32_t width, int32_t height, bool sideCut)
{
    // Kept for back ends added later, and passed to every present one, so whichever Init selects
    // already knows the size.
    m_gameWidth = width;
    m_gameHeight = height;
    m_sideCut = sideCut;
    for (const Backend& backend : m_backends)
        backend.renderer->setGamePicture(width, height, sideCut);
}

void CGraphicRenderer::setWholeFactorScaling(bool on)
{
    m_wholeFactors = on;
    for (const Backend& backend : m_backends)
        backend.renderer->setWholeFactorScaling(on);
}

bool CGraphicRenderer::scalesByWholeFactors() const
{
    const Backend* backend = selected();
    // This asks the back end instead of returning m_wholeFactors, so before one is selected it is
    // false even when the setting is on.
    return backend && backend->renderer->scalesByWholeFactors();
}

std::string CGraphicRenderer::getLastError() const
{
    std::string text;
    // Joins the reasons as "renderer 0: x; renderer 1: y". They come from Init's search; the
    // selected back end's own last error is not asked for.
    for (const std::string& failure : m_failures)
        text += (text.empty() ? "" : "; ") + failure;
    return text;
}

bool CGraphicRenderer::shownWhole() const
{
    const Backend* backend = selected();
    // True before a back end is selected, unlike the other yes-or-no queries, which fall back to
    // false.
    return !backend || backend->renderer->shownWhole();
}

void CGraphicRenderer::windowLost()
{
    if (const Backend* backend = selected())
        backend->renderer->windowLost();
}

std::string CGraphicRenderer::getDescription() const
{
    const Backend* backend = selected();
    return backend ? backend->renderer->getDescription() : std::string();
}

std::shared_ptr<IGraphicRenderer> CGraphicRenderer::getSelected() const
{
    const Backend* backend = selected();
    return backend ? backend->renderer : nullptr;
}

std::shared_ptr<ILayerFactory> CGraphicRenderer::getLayerFactory() const
{
    const Backend* backend = selected();
    // Comes from the same entry as the selected renderer, so layers, surfaces and renderer belong
    // together. Fetch it after Init, as it is null until then.
    return backend ? backend->layers : nullptr;
}

std::shared_ptr<ISurfaceFactory> CGraphicRenderer::getSurfaceFactory() const
{
    const Backend* backend = selected();
    return backend ? backend->surfaces : nullptr;
}

}  // namespace velmora
