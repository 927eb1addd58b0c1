// The scene's drawing: the chosen back end, the screen matrix with its letter-box bars, shots.
#include "GRAPHICS/CSceneRenderer.h"

#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSoftwareLayer.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/DrawScale.h"
#include "GRAPHICS/PNG/CPng.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace velmora {

ScreenFit ComputeScreenFit(int32_t backWidth, int32_t backHeight, int32_t gameWidth, int32_t gameHeight, bool sideCut,
                           bool wholeFactors)
{
    ScreenFit fit;
    if (backWidth <= 0 || backHeight <= 0 || gameWidth <= 0 || gameHeight <= 0)
        return fit;
    const int32_t whole = std::min(backWidth / gameWidth, backHeight / gameHeight);
    if (wholeFactors && !sideCut && whole >= 1 && (backWidth != gameWidth || backHeight != gameHeight)) {
        const int32_t left = (backWidth - whole * gameWidth) / 2, top = (backHeight - whole * gameHeight) / 2;
        fit.wholeFactor = whole;
        fit.scale = static_cast<float>(whole);
        fit.offsetX = static_cast<float>(left);
        fit.offsetY = static_cast<float>(top);
        fit.inputScale = 1.0f / fit.scale;
        // floor((x - left + 1/4) / k) through the mapping's floor((x - offset) / k + 1/2): window
        // pixel left + k g + j (0 <= j < k) lands on g with a quarter pixel to spare either way.
        fit.inputOffsetX = fit.offsetX + fit.scale / 2.0f - 0.25f;
        fit.inputOffsetY = fit.offsetY + fit.scale / 2.0f - 0.25f;
        fit.matrix.translate(fit.offsetX, fit.offsetY);
        fit.matrix.scale(fit.scale, fit.scale);
        // The bands the scene's bars would cover: the wider pair (the others stay the back end's).
        const int32_t right = backWidth - left - whole * gameWidth, bottom = backHeight - top - whole * gameHeight;
        if (left > 0 && left * backHeight >= top * backWidth) {
            fit.bars[0] = CRect(0, 0, left, backHeight, true);
            fit.bars[1] = CRect(backWidth - right, 0, right, backHeight, true);
            fit.barsVisible = true;
        } else if (top > 0) {
            fit.bars[0] = CRect(0, 0, backWidth, top, true);
            fit.bars[1] = CRect(0, backHeight - bottom, backWidth, bottom, true);
            fit.barsVisible = true;
        }
        return fit;
    }
    const float rw = static_cast<float>(backWidth), rh = static_cast<float>(backHeight);
    const float gw = static_cast<float>(gameWidth), gh = static_cast<float>(gameHeight);
    const float g = rw / gw, l = rh / gh;
    if (g == 1.0f && l == 1.0f)
        return fit;
    // Fitting the width leaves bands above and below; fitting the height, left and right.
    const bool fitWidth = sideCut ? g >= l : g <= l;
    float band;
    if (fitWidth) {
        fit.scale = g;
        band = (rh - g * gh) / 2.0f;
        fit.offsetY = band;
        fit.inputScale = gw / rw;
    } else {
        fit.scale = l;
        band = (rw - l * gw) / 2.0f;
        fit.offsetX = band;
        fit.inputScale = gh / rh;
    }
    fit.inputOffsetX = fit.offsetX;
    fit.inputOffsetY = fit.offsetY;
    fit.matrix.translate(fit.offsetX, fit.offsetY);
    fit.matrix.scale(fit.scale, fit.scale);
    fit.barsVisible = !sideCut && g != l;
    if (fit.barsVisible) {
        const int32_t across = static_cast<int32_t>(std::floor(band + 0.5f));
        if (fitWidth) {
            fit.bars[0] = CRect(0, 0, backWidth, across, true);
            fit.bars[1] = CRect(0, backHeight - across, backWidth, across, true);
        } else {
            fit.bars[0] = CRect(0, 0, across, backHeight, true);
            fit.bars[1] = CRect(backWidth - across, 0, across, backHeight, true);
        }
        fit.barsVisible = across > 0;
    }
    return fit;
}

CSceneRenderer::CSceneRenderer(std::shared_ptr<CGraphicRenderer> renderer, int32_t gameWidth, int32_t gameHeight,
                               bool sideCut)
    : m_renderer(std::move(renderer)), m_gameWidth(gameWidth), m_gameHeight(gameHeight), m_sideCut(sideCut)
{
    m_renderer->setGamePicture(gameWidth, gameHeight, sideCut);
}

CSceneRenderer::~CSceneRenderer() = default;

bool CSceneRenderer::Init(const RenderWindow& window, CMainScreen& scene)
{
    if (m_renderer->Init(window))
        return true;
    m_windowFit = ComputeScreenFit(window.width, window.height, m_gameWidth, m_gameHeight, m_sideCut,
                                   m_renderer->scalesByWholeFactors());
    scene.SetLayerFactory(m_renderer->getLayerFactory());
    m_scene = &scene;
    m_screenshot = m_renderer->getSurfaceFactory()->createSurface();
    Layout(scene);
    return false;
}

void CSceneRenderer::Resize(const RenderWindow& window, CMainScreen& scene)
{
    if (m_renderer->getSelectedIndex() < 0 || m_renderer->Init(window))
        return;
    m_windowFit = ComputeScreenFit(window.width, window.height, m_gameWidth, m_gameHeight, m_sideCut,
                                   m_renderer->scalesByWholeFactors());
    m_shown.Invalidate();  // nothing on screen is known: the next frame is drawn whatever it shows
    DropHeldPicture();  // a picture of the old size
    Layout(scene);
}

void CSceneRenderer::Layout(CMainScreen& scene)
{
    m_fit = ComputeScreenFit(m_renderer->getWidth(), m_renderer->getHeight(), m_gameWidth, m_gameHeight, m_sideCut);
    scene.SetScreenMatrix(m_fit.matrix);
    if (!m_fit.barsVisible || !m_renderer->getLayerFactory())
        return;
    // One bar surface serves both bands; the bars are black.
    const CRect& band = m_fit.bars[0];
    m_barSurface = m_renderer->getSurfaceFactory()->createSurface();
    if (m_barSurface->create(band.getWidth(), band.getHeight(), ISurface::PIXEL_XRGB32)) {
        m_barSurface.reset();
        return;
    }
    m_barSurface->fill(0xFF000000u);
    m_barSurface->upload();
    for (size_t i = 0; i < m_bars.size(); ++i) {
        if (!m_bars[i])
            m_bars[i] = m_renderer->getLayerFactory()->createLayer();
        m_bars[i]->setSurface(m_barSurface);
        m_bars[i]->setLeft(m_fit.bars[i].getLeft());
        m_bars[i]->setTop(m_fit.bars[i].getTop());
    }
}

bool CSceneRenderer::DrawFrame(CMainScreen& scene)
{
    if (scene.GetTransition().active) {
        // Drawn straight away: the transition draws into its capture in the middle of the pass.
        // Always from a cleared buffer: the capture is drawn at a partial alpha over the last
        // frame's picture otherwise, wherever the front leaves pixels uncovered, and a
        // cross-fade would compound frame by frame.
        m_shown.Invalidate();
        m_renderer->RenderStart();
        m_renderer->Clear();
        DrawLayers(scene);
        m_renderer->RenderEnd();
        return true;
    }
    // The pass runs (tweens of text, movies and animations are read as it walks) but records
    // its draws; only a picture unlike the one on screen is composed and shown. A composed
    // picture starts from a cleared buffer: opaque layers still blend a trace of what lies
    // under them, and the picture kept on screen must not depend on the frames before it.
    m_frame.Begin(true);
    DrawLayers(scene);
    m_frame.End();
    if (m_frame.SamePicture(m_shown))
        return false;
    m_renderer->RenderStart();
    m_renderer->Clear();
    m_frame.Replay(m_renderer->getWidth(), m_renderer->getHeight());
    m_renderer->RenderEnd();
    m_frame.RefreshVersions();
    std::swap(m_shown, m_frame);
    if (!m_renderer->shownWhole())
        m_shown.Invalidate();
    return true;
}

void CSceneRenderer::HoldShownPicture(uint32_t serial)
{
    std::shared_ptr<ISurfaceFactory> surfaces = m_renderer->getSurfaceFactory();
    std::shared_ptr<ILayerFactory> layers = m_renderer->getLayerFactory();
    if (!surfaces || !layers)
        return;
    m_held = surfaces->createSurface();
    m_renderer->takeScreenshot(*m_held);
    if (m_held->getWidth() < 1 || m_held->getHeight() < 1) {
        m_held.reset();
        return;
    }
    m_held->upload();
    if (!m_heldLayer)
        m_heldLayer = layers->createLayer();
    m_heldLayer->setSurface(m_held);
    m_heldSerial = serial;
}

void CSceneRenderer::DropHeldPicture()
{
    if (m_heldLayer)
        m_heldLayer->setSurface(nullptr);
    m_held.reset();
}

void CSceneRenderer::DrawVisible(const std::function<void()>& pass, int32_t width, int32_t height)
{
    CFrameRecord record;
    record.Begin(false);
    pass();
    record.End();
    record.Replay(width, height);
}

void CSceneRenderer::DrawLayers(CMainScreen& scene)
{
    // Text is rasterised for the pixels this pass composes into: the window's on the hardware
    // back end, the game's in a shot composed at scale 1 (m_fit is the identity then).
    const CDrawScaleScope drawScale(m_fit.scale);
    const CTransition& transition = scene.GetTransition();
    if (m_held && (!transition.active || transition.serial != m_heldSerial))
        DropHeldPicture();
    if (!m_fullWindowDraw || !m_fullWindowDraw(m_fit.matrix)) {
        if (m_held)
            m_heldLayer->draw(m_heldMatrix, 255.0f);  // back-buffer pixels, bars and all
        else if (CFrameRecord::Active())
            scene.DrawRoot();
        else
            DrawVisible([&scene] { scene.DrawRoot(); }, m_renderer->getWidth(), m_renderer->getHeight());
        if (scene.GetTransition().active)
            DrawTransition(scene);
        scene.DrawWidgets();
        scene.DrawMessageLayers();
        scene.DrawOverlays();
    } else {
        scene.DrawEngineOverlays();  // captions and the engine's menu stand over a movie too
    }
    // The bars are in back-buffer pixels, over everything.
    if (m_fit.barsVisible && m_barSurface) {
        const CMatrix2D identity;
        for (const auto& bar : m_bars)
            bar->draw(identity, 255.0f);
    }
}

bool CSceneRenderer::PrepareTransition()
{
    if (m_transitionLayer)
        return false;
    std::shared_ptr<ISurfaceFactory> surfaces = m_renderer->getSurfaceFactory();
    std::shared_ptr<ILayerFactory> layers = m_renderer->getLayerFactory();
    if (!surfaces || !layers)
        return true;
    m_capture = surfaces->createSurface();
    if (m_capture->create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32, 1)) {
        m_capture.reset();
        return true;
    }
    // The mask is rewritten from memory every frame of a wipe: a memory surface on every back
    // end, 8-bit where it can be, else with the value in its alpha byte.
    m_mask = std::make_shared<CSurface>();
    if (m_mask->create(m_gameWidth, m_gameHeight, ISurface::PIXEL_GRAY8) &&
        m_mask->create(m_gameWidth, m_gameHeight, ISurface::PIXEL_ARGB32))
        m_mask.reset();
    m_transitionLayer = layers->createLayer();
    m_transitionLayer->setSurface(m_capture);
    return false;
}

void CSceneRenderer::DrawTransition(CMainScreen& scene)
{
    if (PrepareTransition())
        return;
    CTransition& transition = scene.GetTransition();
    if (transition.captureNeeded || scene.GetRoot()->isAnimating()) {
        transition.captureNeeded = false;
        ++m_captures;
        // The pass may itself draw into a target (a shot composed at game size): back to it.
        std::shared_ptr<ISurface> previous = m_renderer->getRenderTarget();
        m_renderer->setRenderTarget(m_capture);
        m_renderer->fillRenderTarget(0xFF000000u);
        // What the capture shows: the layers the front would leave out stay out here too. It
        // is game-sized, so its text is drawn at scale 1.
        const CDrawScaleScope drawScale(1.0f);
        DrawVisible([&scene] { scene.GetRoot()->drawBack(CMatrix2D(), 255.0f); }, m_gameWidth, m_gameHeight);
        m_renderer->setRenderTarget(previous);
        m_transitionLayer->setSurface(m_capture);  // new pixels: what was derived from them goes
    }
    if (transition.rule && m_mask) {
        FillRuleMask(*transition.rule, *m_mask, transition.threshold, transition.vague);
        m_transitionLayer->setMask(m_mask);  // marks the content changed
    } else if (m_transitionLayer->getMask()) {
        m_transitionLayer->setMask(nullptr);
    }
    m_transitionLayer->setAlpha(transition.alpha);
    m_transitionLayer->draw(scene.GetScreenMatrix(), 255.0f);
}

void CSceneRenderer::TakeScreenshot()
{
    if (!m_screenshot)
        return;
    // The kept picture is the game's (a save's thumbnail): the engine's captions stay out.
    if (m_scene && m_scene->ShowsEngineOverlays()) {
        m_scene->SetEngineOverlaysDrawn(false);
        ComposeAtGameSize(*m_screenshot);
        m_scene->SetEngineOverlaysDrawn(true);
        return;
    }
    if (m_renderer->getWidth() == m_gameWidth && m_renderer->getHeight() == m_gameHeight)
        m_renderer->takeScreenshot(*m_screenshot);
    else
        ComposeAtGameSize(*m_screenshot);
}

bool CSceneRenderer::ComposeAtGameSize(ISurface& out)
{
    std::shared_ptr<ISurfaceFactory> surfaces = m_renderer->getSurfaceFactory();
    if (!surfaces || !m_scene || m_renderer->getSelectedIndex() < 0)
        return true;
    CMainScreen& scene = *m_scene;
    if (!m_gameTarget) {
        m_gameTarget = surfaces->createSurface();
        if (m_gameTarget->create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32, 1)) {
            m_gameTarget.reset();
            return true;
        }
    }
    // The same pass as a frame's, with the screen matrix of a window of the game's size: no
    // scale, no bars. The window's own picture is not touched.
    const CMatrix2D screen = scene.GetScreenMatrix();
    const ScreenFit fit = m_fit;
    m_fit = ScreenFit();
    scene.SetScreenMatrix(m_fit.matrix);
    m_heldMatrix = fit.matrix;  // a held picture is of the window: back to game pixels
    m_heldMatrix.invert();
    m_renderer->setRenderTarget(m_gameTarget);
    m_renderer->fillRenderTarget(0xFF000000u);
    DrawLayers(scene);
    m_renderer->setRenderTarget(nullptr);
    scene.SetScreenMatrix(screen);
    m_fit = fit;
    m_heldMatrix = CMatrix2D();
    if (out.create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32))
        return true;
    m_gameTarget->lock();
    out.lock();
    for (int32_t y = 0; y < m_gameHeight; ++y) {
        uint8_t* row = out.getRow(y);
        std::memcpy(row, m_gameTarget->getRow(y), static_cast<size_t>(m_gameWidth) * 4);
        for (int32_t x = 0; x < m_gameWidth; ++x)
            row[x * 4 + 3] = 255;
    }
    out.unlock();
    m_gameTarget->unlock();
    out.upload();
    return false;
}

namespace {

// Copies a prepared image into a fresh format-1 surface of width x height at its bounds.
bool CopyPrepared(const PreparedImage& prepared, int32_t width, int32_t height, ISurface& out)
{
    if (out.create(width, height, ISurface::PIXEL_XRGB32))
        return true;
    out.clear();
    BlendPrepared(out, prepared, LAYERMODE_NORMAL, 255, 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out.getRow(y);
        for (int32_t x = 0; x < width; ++x)
            row[x * 4 + 3] = 255;
    }
    return false;
}

}  // namespace

bool CSceneRenderer::EncodeThumbnail(int32_t width, int32_t height, std::string& png) const
{
    if (!m_screenshot || m_screenshot->getWidth() < 1 || m_screenshot->getHeight() < 1 || width < 1 || height < 1)
        return true;
    // A temporary layer scaled to the thumbnail size, drawn with smoothing.
    CLayer layer;
    layer.setSurface(m_screenshot);
    layer.setXScale(static_cast<int32_t>(int64_t(width) * 65536 / m_screenshot->getWidth()));
    layer.setYScale(static_cast<int32_t>(int64_t(height) * 65536 / m_screenshot->getHeight()));
    layer.update(CMatrix2D(), 255.0f);
    PreparedImage prepared;
    if (!PrepareLayerImage(layer, layer.getWorldMatrix(), true, prepared))
        return true;
    CSurface thumbnail;
    if (CopyPrepared(prepared, width, height, thumbnail))
        return true;
    png.clear();
    png.reserve(102400);
    CPng encoder;
    return encoder.saveSimple(thumbnail, png, -1);
}

bool CSceneRenderer::CaptureGamePicture(ISurface& out)
{
    if (m_renderer->getWidth() != m_gameWidth || m_renderer->getHeight() != m_gameHeight)
        return ComposeAtGameSize(out);
    auto shot = std::make_shared<CSurface>();
    m_renderer->takeScreenshot(*shot);
    if (shot->getWidth() != m_gameWidth || shot->getHeight() != m_gameHeight)
        return true;
    if (out.create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32))
        return true;
    for (int32_t y = 0; y < m_gameHeight; ++y)
        std::memcpy(out.getRow(y), shot->getRow(y), static_cast<size_t>(m_gameWidth) * 4);
    return false;
}

}  // namespace velmora
