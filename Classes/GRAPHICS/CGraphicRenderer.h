// The composite renderer: the back ends in order of preference, and the one that started.
#pragma once

#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayer.h"

#include <string>
#include <vector>

namespace velmora {

// Init tries the back ends in the order they were added and selects the first whose Init
// succeeds; the others stay unused. The frame operations forward to the selected back end and
// do nothing (or answer 0 or null) before one is selected.
class CGraphicRenderer final : public IGraphicRenderer {
public:
    // Returns true on failure: one of the three is missing. A renderer already in the list is
    // not added again (and that is no failure).
    bool addBackend(std::shared_ptr<IGraphicRenderer> renderer, std::shared_ptr<ILayerFactory> layers,
                    std::shared_ptr<ISurfaceFactory> surfaces);

    // With a back end selected, Init re-sizes that one only.
    bool Init(const RenderWindow& window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void Clear() override;
    int32_t getWidth() const override;
    int32_t getHeight() const override;
    std::shared_ptr<ISurface> getRenderTarget() const override;
    void setRenderTarget(std::shared_ptr<ISurface> surface) override;
    void fillRenderTarget(uint32_t argb) override;
    void takeScreenshot(ISurface& surface) override;
    void takeWindowPicture(ISurface& surface) override;
    bool shownWhole() const override;
    void windowLost() override;
    // Given to every back end, the ones added later too.
    void setGamePicture(int32_t width, int32_t height, bool sideCut) override;
    void setWholeFactorScaling(bool on) override;
    // The selected back end's answer.
    bool scalesByWholeFactors() const override;
    bool drawsPlanarPictures() const override;
    bool drawPlanarPicture(const PlanarPicture& picture, const CMatrix2D& world) override;
    std::string getLastError() const override;
    // The selected back end's; empty before one is selected.
    std::string getDescription() const override;

    // -1 before a successful Init.
    int32_t getSelectedIndex() const { return m_selected; }
    std::shared_ptr<IGraphicRenderer> getSelected() const;
    std::shared_ptr<ILayerFactory> getLayerFactory() const;
    std::shared_ptr<ISurfaceFactory> getSurfaceFactory() const;
    size_t getBackendCount() const { return m_backends.size(); }
    // One line per back end that failed to start in the last Init: its index and its reason.
    const std::vector<std::string>& getFailures() const { return m_failures; }

private:
    struct Backend {
        std::shared_ptr<IGraphicRenderer> renderer;
        std::shared_ptr<ILayerFactory> layers;
        std::shared_ptr<ISurfaceFactory> surfaces;
    };
    const Backend* selected() const;

    std::vector<Backend> m_backends;
    std::vector<std::string> m_failures;
    int32_t m_selected = -1;
    int32_t m_gameWidth = 0, m_gameHeight = 0;
    bool m_sideCut = false;
    bool m_wholeFactors = false;
};

}  // namespace velmora
