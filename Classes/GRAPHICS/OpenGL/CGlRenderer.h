// The hardware back end: layers drawn as textured quads with OpenGL 3.3 core.
#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/IGraphicRenderer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace velmora {

class CGlContext;
class CGlPrograms;
class CGlSurface;
class CLayer;

// The frame is composed in an offscreen back buffer (a format-2 render-target surface of the
// client size, cleared to alpha 0) and blitted to the window by RenderEnd, so screenshots read
// exactly what the layers drew, whatever the window system does with its own buffers.
// Coordinates: game pixels with y down; texture row 0 is the top row of every image and target.
//
// Init fails (true) without an OpenGL window, without a 3.3 core context, or when a shader
// or the back buffer cannot be made; getLastError then says where and why, and the composite
// moves on to the software back end. Unless told to keep it, it also fails on a driver that
// draws on the processor: the software back end does the same work for less.
class CGlRenderer final : public IGraphicRenderer {
public:
    // keepSoftwareRasteriser: draw even when the driver is a software rasteriser (OpenGL was
    // asked for by name).
    explicit CGlRenderer(bool keepSoftwareRasteriser = true);
    ~CGlRenderer() override;
    CGlRenderer(const CGlRenderer&) = delete;
    CGlRenderer& operator=(const CGlRenderer&) = delete;

    bool Init(const RenderWindow& window) override;
    void RenderStart() override;
    void RenderEnd() override;
    void Clear() override;
    void fillRenderTarget(uint32_t argb) override;
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    std::shared_ptr<ISurface> getRenderTarget() const override;
    void setRenderTarget(std::shared_ptr<ISurface> surface) override;
    void takeScreenshot(ISurface& surface) override;
    bool drawsPlanarPictures() const override { return m_programs != nullptr; }
    bool drawPlanarPicture(const PlanarPicture& picture, const CMatrix2D& world) override;
    std::string getLastError() const override { return m_lastError; }
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)".
    std::string getDescription() const override;

    // Draws one layer into the current render target: its image (clip, mask) through `world`
    // with the blend equation of its layer mode and opacity floor(alpha + 0.5). `flags` are the
    // pass's change flags: a changed content re-reads images that are not this back end's own
    // surfaces.
    void DrawLayer(const CLayer& layer, const CMatrix2D& world, float alpha, int32_t flags);

    // The context once Init succeeded, for the surface factory.
    const std::shared_ptr<CGlContext>& GetContext() const { return m_context; }
    // Waits until the GPU finished every command (tests and benchmarks).
    void Finish();

private:
    struct Texture;
    bool Fail(int line, const std::string& name, const std::string& description);
    bool Resize(int32_t width, int32_t height);
    uint32_t TextureOf(const std::shared_ptr<ISurface>& surface, int32_t flags, bool keyed, uint32_t key);
    void BindTarget();
    void ForgetDeadTextures();
    // Makes the mipmaps of the texture bound on unit 0 (the image's) unless they were made
    // from these pixels already.
    void PrepareMipmaps(uint32_t texture, const ISurface& image, uint32_t key);

    std::shared_ptr<CGlContext> m_context;
    std::unique_ptr<CGlPrograms> m_programs;
    std::shared_ptr<CGlSurface> m_backBuffer;
    std::shared_ptr<ISurface> m_target;  // null: the back buffer
    int32_t m_width = 0, m_height = 0;
    uint64_t m_frame = 0;
    std::string m_lastError;
    bool m_keepSoftwareRasteriser;
    // Textures of surfaces that are not CGlSurface objects (images the scene loaded into plain
    // memory), by surface; colour-keyed copies have their own entries.
    std::unordered_map<const ISurface*, std::unique_ptr<Texture>> m_textures;
    std::unordered_map<const ISurface*, std::unique_ptr<Texture>> m_keyedTextures;
    // The planes of the movie picture on screen, uploaded when its serial moves.
    uint32_t m_planes[3] = {0, 0, 0};
    int32_t m_planeWidth[3] = {0, 0, 0}, m_planeHeight[3] = {0, 0, 0};
    uint64_t m_planeSerial = 0;
    // By texture: the image version and colour key its mipmaps were made from. Versions are
    // unique in the process, so a texture name used again for another image never matches.
    std::unordered_map<uint32_t, std::pair<uint64_t, uint32_t>> m_mipmaps;
};

}  // namespace velmora
