// The shader program, unit quad and samplers with which the hardware back end draws layers.
#pragma once

#include "GRAPHICS/CMatrix2D.h"

#include <cstdint>
#include <string>

namespace velmora {

// Made once the context is current; every GL object here is deleted with it.
class CGlPrograms final {
public:
    // The fragment shader's colour stage per layer mode; the blend state does the rest.
    enum Stage : int32_t { STAGE_PLAIN = 0, STAGE_TOWARD_WHITE = 1, STAGE_PREMULTIPLIED = 2 };

    struct Uniforms {
        int32_t row0, row1;        // world matrix rows (m00, m01, tx), (m10, m11, ty)
        int32_t source;            // sampled rectangle in texels: x, y, w, h
        int32_t textureSize;       // image size in texels
        int32_t target;            // render target size in pixels
        int32_t stage, opacity, hasAlpha, hasMask;
        int32_t image, mask;       // sampler units
    };

    // One draw: the sampled rectangle of the bound image (in texels) put through `world`.
    struct Quad {
        CMatrix2D world;
        float sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
        float textureWidth = 0, textureHeight = 0;
        int32_t stage = STAGE_PLAIN;
        float opacity = 1.0f;
        bool hasAlpha = false, hasMask = false;
    };

    // A movie picture: the output rectangle (outWidth x outHeight) through `world`, the planes
    // bound to units 0-2 sampled inside `box` (fractions of the output) and turned into RGB by
    // rows . (yuv - offset), black outside.
    struct PlanarQuad {
        CMatrix2D world;
        float outWidth = 0, outHeight = 0;
        float targetWidth = 0, targetHeight = 0;
        float box[4] = {0, 0, 0, 0};
        float offset[3] = {0, 0, 0};
        float rows[3][3] = {};
    };

    CGlPrograms() = default;
    ~CGlPrograms();
    CGlPrograms(const CGlPrograms&) = delete;
    CGlPrograms& operator=(const CGlPrograms&) = delete;

    // Returns true on failure, with what failed in `name` and the compiler's log or the
    // reason in `description`.
    bool Create(std::string& name, std::string& description);
    // Binds the program and the quad.
    void Use() const;
    // Samples images and masks nearest, or linearly when `linear`.
    void SetFilter(bool linear) const;
    // Linear between the two nearest mipmap levels: for images drawn below half their size,
    // whose texture has its mipmaps.
    void SetMipmapFilter() const;
    // Sets the draw's uniforms and draws it; the program is in use and the target's size set.
    void DrawQuad(const Quad& quad) const;
    // Draws a movie picture with the planar program (made on first use), then binds the layer
    // program again. Returns true when that program cannot be made.
    bool DrawPlanar(const PlanarQuad& quad);
    const Uniforms& GetUniforms() const { return m_uniforms; }
    // The context went away with the window: forget the objects instead of deleting them.
    void Abandon()
    {
        m_planarProgram = m_program = m_vertexArray = m_vertexBuffer = 0;
        m_nearest = m_linear = m_mipmapped = 0;
    }

private:
    uint32_t m_program = 0;
    uint32_t m_vertexArray = 0;
    uint32_t m_vertexBuffer = 0;
    uint32_t m_nearest = 0, m_linear = 0, m_mipmapped = 0;
    Uniforms m_uniforms{};
    struct PlanarUniforms {
        int32_t row0, row1, source, textureSize, target, box, offset;
        int32_t rows[3];
    };
    uint32_t m_planarProgram = 0;
    bool m_planarFailed = false;
    PlanarUniforms m_planar{};
};

}  // namespace velmora
