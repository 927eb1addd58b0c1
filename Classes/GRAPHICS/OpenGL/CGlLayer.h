// The hardware back end's image layer: one textured quad per draw.
#pragma once

#include "GRAPHICS/CLayer.h"

namespace velmora {

class CGlRenderer;

// Nothing is prepared on the CPU: the world matrix, the clip and the mask go to the GPU as they
// are, every frame.
class CGlLayer final : public CLayer {
public:
    explicit CGlLayer(std::shared_ptr<CGlRenderer> renderer) : m_renderer(std::move(renderer)) {}
    CGlLayer(const CGlLayer&) = default;
    ~CGlLayer() override = default;

    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;

protected:
    void drawImage(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

// Makes CGlLayer objects that draw through `renderer`.
class CGlLayerFactory final : public ILayerFactory {
public:
    explicit CGlLayerFactory(std::shared_ptr<CGlRenderer> renderer) : m_renderer(std::move(renderer)) {}
    std::shared_ptr<ILayer> createLayer() override { return std::make_shared<CGlLayer>(m_renderer); }

private:
    std::shared_ptr<CGlRenderer> m_renderer;
};

}  // namespace velmora
