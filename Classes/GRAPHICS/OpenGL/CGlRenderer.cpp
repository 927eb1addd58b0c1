// The hardware back end: layers drawn as textured quads with OpenGL 3.3 core.
#include "GRAPHICS/OpenGL/CGlRenderer.h"

#include "GRAPHICS/BackendChoice.h"
#include "GRAPHICS/CLayer.h"
#include "GRAPHICS/OpenGL/CGlContext.h"
#include "GRAPHICS/OpenGL/CGlPrograms.h"
#include "GRAPHICS/OpenGL/CGlSurface.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace velmora {

// A texture made from a surface that is not one of this back end's own: re-read when a layer
// drawing it reports changed content (at most once a frame), or when its size or format moved.
struct CGlRenderer::Texture {
    // Held weakly, so the texture does not keep its surface alive; TextureOf and
    // ForgetDeadTextures use it to tell when the surface is gone.
    std::weak_ptr<ISurface> owner;
    GLuint name = 0;
    // These start values differ from a surface with a real size, so the first TextureOf call
    // allocates storage.
    int32_t width = 0, height = 0, format = -1;
    uint32_t key = 0;
    // The m_frame of the last upload. Zero means not uploaded yet, which keeps TextureOf from
    // returning an empty texture.
    uint64_t frame = 0;
    // Needs the context to be current; setting `name` to 0 beforehand abandons the GL object
    // instead.
    ~Texture()
    {
        if (name)
            glDeleteTextures(1, &name);
    }
};

namespace {

// Blend state per layer mode; RGB only, the destination's alpha byte stays as it is.
struct BlendState {
    GLenum source, destination;
    int32_t stage;
};

// The factors assume what the fragment shader puts out for the returned stage, so the two must
// change together. With S = 0.5 and f = 0.5, multiply outputs 0.75 and leaves 0.75 D; screen
// outputs 0.25 and leaves 0.25 + 0.75 D. At f = 0 all four cases leave D as it was. Normal and
// colour key layers take the default case.
BlendState BlendOf(int32_t mode)
{
    switch (mode) {
    case LAYERMODE_ADD: return {GL_SRC_ALPHA, GL_ONE, CGlPrograms::STAGE_PLAIN};
    case LAYERMODE_MULTIPLY: return {GL_DST_COLOR, GL_ZERO, CGlPrograms::STAGE_TOWARD_WHITE};
    case LAYERMODE_SCREEN: return {GL_ONE, GL_ONE_MINUS_SRC_COLOR, CGlPrograms::STAGE_PREMULTIPLIED};
    default: return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, CGlPrograms::STAGE_PLAIN};
    }
}

// Uploads `height` rows of `surface` (or of `pixels` when given, tightly packed) into the bound
// texture, allocating it when `allocate`.
void UploadRows(ISurface& surface, const uint8_t* pixels, bool allocate)
{
    const int32_t width = surface.getWidth(), height = surface.getHeight();
    const bool gray = surface.getFormat() == ISurface::PIXEL_GRAY8;
    const GLenum layout = gray ? GL_RED : GL_BGRA;
    const int32_t bytes = gray ? 1 : 4;
    // Rows are not padded to GL's default of four bytes; an 8-bit image 5 pixels wide would
    // otherwise be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (allocate)
        glTexImage2D(GL_TEXTURE_2D, 0, gray ? GL_R8 : GL_RGBA8, width, height, 0, layout, GL_UNSIGNED_BYTE, nullptr);
    if (pixels) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout, GL_UNSIGNED_BYTE, pixels);
        return;
    }
    surface.lock();
    const uint8_t* first = surface.getRow(0);
    // Only the first two rows are compared: if they lie one pitch apart, the whole image is taken
    // as one block.
    const bool contiguous = height < 2 || surface.getRow(1) == first + surface.getPitch();
    if (first && contiguous) {
        // GL counts the row length in pixels, not bytes: a pitch of 2560 at 4 bytes a pixel gives
        // 640. It is context state, so it goes back to 0 afterwards, or later tightly packed
        // uploads would be read with the wrong stride.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, surface.getPitch() / bytes);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, layout, GL_UNSIGNED_BYTE, first);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    } else if (first) {
        for (int32_t y = 0; y < height; ++y)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, layout, GL_UNSIGNED_BYTE, surface.getRow(y));
    }
    surface.unlock();
}

// The image with alpha 0 where its RGB equals the key and 255 elsewhere.
std::vector<uint8_t> KeyedCopy(ISurface& surface, uint32_t key)
{
    const int32_t width = surface.getWidth(), height = surface.getHeight();
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    surface.lock();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = surface.getRow(y);
        uint8_t* d = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4;
        for (int32_t x = 0; x < width; ++x, s += 4, d += 4) {
            uint32_t word;
            // Copied rather than cast, which avoids alignment and aliasing trouble. On a
            // little-endian machine the low 24 bits are the pixel's first three bytes, and the top
            // byte is left out of the comparison: key 0xFF00FF matches both 0x00FF00FF and
            // 0x80FF00FF.
            std::memcpy(&word, s, 4);
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
            d[3] = (word & 0xFFFFFFu) == (key & 0xFFFFFFu) ? 0 : 255;
        }
    }
    surface.unlock();
    return pixels;
}

}  // namespace

// Makes no GL call; the context and all GL objects wait for Init.
CGlRenderer::CGlRenderer(bool keepSoftwareRasteriser) : m_keepSoftwareRasteriser(keepSoftwareRasteriser) {}

CGlRenderer::~CGlRenderer()
{
    // GL objects go while the context is still current; abandoned with it otherwise.
    const bool current = m_context && m_context->IsCurrent();
    // With the names at 0 the Texture destructors run by the clears below make no GL call.
    if (!current) {
        for (auto& entry : m_textures)
            entry.second->name = 0;
        for (auto& entry : m_keyedTextures)
            entry.second->name = 0;
    }
    m_textures.clear();
    m_keyedTextures.clear();
    // The three plane textures are generated in one call, so the first name stands for all of
    // them.
    if (current && m_planes[0])
        glDeleteTextures(3, m_planes);
    if (m_programs && !current)
        m_programs->Abandon();
    // m_context is a member and is released after this body, so the objects reset here still have
    // it while they go.
    m_programs.reset();
    m_backBuffer.reset();
    m_target.reset();
}

// Records the error and undoes a partial Init: without m_context the next Init starts from the
// beginning. The programs go before the context because their destructor calls GL. Returns true so
// that callers can report and return in one statement; text beyond 1023 characters is cut off.
bool CGlRenderer::Fail(int line, const std::string& name, const std::string& description)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "%s(%d): %s() %s - %s", "CGlRenderer.cpp", line, "velmora::CGlRenderer::Init",
                  name.c_str(), description.c_str());
    m_lastError = text;
    m_programs.reset();
    m_backBuffer.reset();
    m_context.reset();
    return true;
}

std::string CGlRenderer::getDescription() const
{
    if (!m_context)
        return std::string();
    return "OpenGL " + m_context->GetVersion() + ", " + m_context->GetRenderer();
}

// Returns true on failure. The context, programs and back buffer are made on the first successful
// call; later calls keep them and merely fit the back buffer to the window's new pixel size.
bool CGlRenderer::Init(const RenderWindow& window)
{
    if (!m_context) {
        std::string name, description;
        m_context = CGlContext::Create(window.id, name, description);
        if (!m_context)
            return Fail(__LINE__, name, description);
        // Checked before any program is compiled; the constructor's flag turns the test off.
        if (!m_keepSoftwareRasteriser && IsSoftwareRasteriser(m_context->GetRenderer()))
            return Fail(__LINE__, "GL_RENDERER", m_context->GetRenderer() + " is a software rasteriser");
        m_programs = std::make_unique<CGlPrograms>();
        if (m_programs->Create(name, description))
            return Fail(__LINE__, name, description);
        m_backBuffer = std::make_shared<CGlSurface>(m_context);
    }
    // The back buffer has the drawable's pixels: the scene is fitted into those.
    if (Resize(std::max(window.PixelWidth(), 1), std::max(window.PixelHeight(), 1)))
        return Fail(__LINE__, "glCheckFramebufferStatus", "the back buffer cannot be drawn into");
    m_lastError.clear();
    return false;
}

bool CGlRenderer::Resize(int32_t width, int32_t height)
{
    // The framebuffer is part of the test because Fail drops the back buffer but leaves m_width
    // and m_height: a new Init at the same size must still create it.
    if (width == m_width && height == m_height && m_backBuffer->framebuffer())
        return false;
    if (m_backBuffer->create(width, height, ISurface::PIXEL_ARGB32, CGlSurface::kRenderTarget))
        return true;
    // Recorded after create succeeded, so a failed resize is tried again on the next call. New
    // storage has undefined content until Clear.
    m_width = width;
    m_height = height;
    Clear();
    return false;
}

std::shared_ptr<ISurface> CGlRenderer::getRenderTarget() const
{
    // A null m_target stands for the back buffer.
    return m_target ? m_target : std::static_pointer_cast<ISurface>(m_backBuffer);
}

void CGlRenderer::setRenderTarget(std::shared_ptr<ISurface> surface)
{
    m_target = std::move(surface);
    // The GL binding, viewport and target uniform have to follow the new surface at once; before
    // Init there is no context to set them in.
    if (m_context)
        BindTarget();
}

void CGlRenderer::BindTarget()
{
    auto* target = dynamic_cast<CGlSurface*>(getRenderTarget().get());
    // A surface of another kind cannot be drawn into here: drawing stops until it changes.
    const GLuint framebuffer = target ? target->framebuffer() : 0;
    // Name 0 is the window's own framebuffer. Nothing is drawn there by mistake because the layer,
    // fill and movie calls each check the target's framebuffer first.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (!framebuffer)
        return;
    // bindTexture changes the active unit's 2D binding, so the texture bound before is read first
    // and put back.
    if (target->isMemoryNewer()) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        target->bindTexture();
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    glViewport(0, 0, target->getWidth(), target->getHeight());
    if (m_programs) {
        // glUniform acts on the program in use, so Use has to come before the target size is set.
        // The size must match the viewport, since the vertex shader divides pixel positions by it.
        m_programs->Use();
        glUniform2f(m_programs->GetUniforms().target, static_cast<float>(target->getWidth()),
                    static_cast<float>(target->getHeight()));
    }
}

void CGlRenderer::RenderStart()
{
    if (!m_context)
        return;
    // TextureOf compares this number with each texture's last upload, so it has to move on before
    // the frame's first draw.
    ++m_frame;
    // Runs once in 256 frames, at 256, 512 and so on, to spare the other frames a walk through
    // both tables.
    if ((m_frame & 255) == 0)
        ForgetDeadTextures();
    glDisable(GL_CULL_FACE);  // mirrored quads wind the other way and still show
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    BindTarget();
}

void CGlRenderer::RenderEnd()
{
    // The size test also guards the divisions by m_width and m_height below.
    if (!m_context || !m_backBuffer || !m_programs || m_width <= 0 || m_height <= 0)
        return;
    // Asked each frame, so a window whose drawable changed since the last Init is still filled.
    int32_t width = 0, height = 0;
    m_context->GetDrawableSize(width, height);
    // The back buffer goes onto the window as one opaque quad drawn with the layers' program
    // and the state of an opaque layer, so a software driver compiles nothing more for it (a
    // blit costs llvmpipe a pipeline of its own, 60 ms on the first frame). Its row 0 is the
    // top and the window's the bottom: the quad is turned upside down and stretched to the
    // drawable, sampled nearest at the same size and linearly otherwise.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glActiveTexture(GL_TEXTURE0);
    if (m_backBuffer->bindTexture()) {
        glDisable(GL_BLEND);
        m_programs->Use();
        m_programs->SetFilter(width != m_width || height != m_height);
        // Replaces the render target's size with the window's for this one draw; the BindTarget at
        // the end sets it back along with framebuffer and viewport.
        glUniform2f(m_programs->GetUniforms().target, static_cast<float>(width), static_cast<float>(height));
        const float backWidth = static_cast<float>(m_width), backHeight = static_cast<float>(m_height);
        CGlPrograms::Quad quad;
        // For an 800 x 600 back buffer on a 1600 x 1200 drawable the scales are 2 and -2 with a y
        // shift of 1200: row 0 lands at y = 1200, GL's top edge, and row 600 at y = 0.
        quad.world = CMatrix2D(static_cast<float>(width) / backWidth, 0.0f, 0.0f, 0.0f,
                               -static_cast<float>(height) / backHeight, static_cast<float>(height));
        quad.sourceWidth = quad.textureWidth = backWidth;
        quad.sourceHeight = quad.textureHeight = backHeight;
        m_programs->DrawQuad(quad);
    }
    m_context->Swap();
    BindTarget();
}

void CGlRenderer::Clear()
{
    if (!m_backBuffer || !m_backBuffer->framebuffer())
        return;
    // Clears the back buffer whatever target is set, which is why BindTarget follows to restore
    // the chosen one.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_backBuffer->framebuffer());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Each GPU write to a surface in this class is followed by markDrawn; a new drawing path has
    // to do the same.
    m_backBuffer->markDrawn();
    BindTarget();
}

void CGlRenderer::fillRenderTarget(uint32_t argb)
{
    auto* target = dynamic_cast<CGlSurface*>(getRenderTarget().get());
    if (!m_context || !target || !target->framebuffer())
        return;
    BindTarget();
    // Splits 0xAARRGGBB into fractions: 0x80FF0000 becomes red 1.0, green and blue 0, alpha 128 /
    // 255. A clear ignores blending, so the alpha is stored, not mixed.
    glClearColor(static_cast<float>((argb >> 16) & 255) / 255.0f, static_cast<float>((argb >> 8) & 255) / 255.0f,
                 static_cast<float>(argb & 255) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    target->markDrawn();
}

void CGlRenderer::takeScreenshot(ISurface& surface)
{
    // create returns true on failure, and the surface then gets no picture.
    if (!m_backBuffer || surface.create(m_width, m_height, ISurface::PIXEL_XRGB32, 0))
        return;
    std::vector<uint8_t> pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_backBuffer->framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Reads the back buffer, not the current render target. GL returns the lowest row first, and
    // the scene's top is stored there, so the rows need no flip.
    glReadPixels(0, 0, m_width, m_height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    surface.lock();
    // Copied row by row because the surface's pitch may be larger than width x 4.
    for (int32_t y = 0; y < m_height; ++y) {
        if (uint8_t* row = surface.getRow(y))
            std::memcpy(row, pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(m_width) * 4,
                        static_cast<size_t>(m_width) * 4);
    }
    surface.unlock();
}

// Blocks until the GPU has completed all commands issued so far.
void CGlRenderer::Finish()
{
    if (m_context)
        glFinish();
}

// Erasing an entry deletes its GL texture, so the context must be current; RenderStart calls this
// after its context check.
void CGlRenderer::ForgetDeadTextures()
{
    for (auto* table : {&m_textures, &m_keyedTextures}) {
        for (auto it = table->begin(); it != table->end();) {
            if (it->second->owner.expired())
                it = table->erase(it);
            else
                ++it;
        }
    }
}

// The texture must be bound on the active unit, because glGenerateMipmap works on that binding and
// `texture` merely names the record. DrawLayer meets this by calling TextureOf for the image last.
void CGlRenderer::PrepareMipmaps(uint32_t texture, const ISurface& image, uint32_t key)
{
    // The key belongs to the record because a keyed copy changes with its key even when the
    // image's version does not.
    const std::pair<uint64_t, uint32_t> made(image.getVersion(), key);
    auto found = m_mipmaps.find(texture);
    // An image without versions may have changed at any draw.
    if (found != m_mipmaps.end() && found->second == made && made.first != 0)
        return;
    if (m_mipmaps.size() >= 4096)
        m_mipmaps.clear();  // textures long gone: those still shrunk make theirs again
    glGenerateMipmap(GL_TEXTURE_2D);
    m_mipmaps[texture] = made;
}

// Returns the name of a texture holding the surface's current pixels and leaves it bound on the
// active unit. Surfaces of this back end lend their own texture; others, and keyed images of
// either kind, get a copy from the tables.
uint32_t CGlRenderer::TextureOf(const std::shared_ptr<ISurface>& surface, int32_t flags, bool keyed, uint32_t key)
{
    auto* own = dynamic_cast<CGlSurface*>(surface.get());
    if (own && !keyed && own->bindTexture())
        return own->bindTexture();
    // Two tables, so one surface can be drawn plain and keyed in the same frame without the copies
    // replacing each other.
    auto& table = keyed ? m_keyedTextures : m_textures;
    std::unique_ptr<Texture>& texture = table[surface.get()];
    // An address can come back for another surface once the first is gone.
    if (texture && texture->owner.lock() != surface)
        texture.reset();
    if (!texture) {
        texture = std::make_unique<Texture>();
        texture->owner = surface;
        glGenTextures(1, &texture->name);
    }
    glBindTexture(GL_TEXTURE_2D, texture->name);
    const bool resized = texture->width != surface->getWidth() || texture->height != surface->getHeight() ||
                         texture->format != surface->getFormat();
    // If ten layers report a change of the same surface in one frame, the first uploads it and the
    // other nine find the frame number already set.
    const bool changed = (flags & (CHANGE_CONTENT | CHANGE_COLORKEY)) != 0 && texture->frame != m_frame;
    // A surface has one keyed copy, so two layers drawing it with different keys make it anew at
    // each switch.
    if (!resized && !changed && texture->key == key && texture->frame != 0)
        return texture->name;
    if (keyed) {
        const std::vector<uint8_t> pixels = KeyedCopy(*surface, key);
        // The keyed copy is always 32-bit with alpha.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // glTexImage2D allocates new storage; at an unchanged size and format the existing storage
        // is refilled.
        if (resized)
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, surface->getWidth(), surface->getHeight(), 0, GL_BGRA,
                         GL_UNSIGNED_BYTE, pixels.data());
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, surface->getWidth(), surface->getHeight(), GL_BGRA,
                            GL_UNSIGNED_BYTE, pixels.data());
    } else {
        UploadRows(*surface, nullptr, resized);
    }
    texture->width = surface->getWidth();
    texture->height = surface->getHeight();
    texture->format = surface->getFormat();
    texture->key = key;
    texture->frame = m_frame;
    return texture->name;
}

// Rejects what cannot be drawn, works out the sampled rectangle, binds mask and image, sets
// blending and filter, then draws one quad. The bindings must precede PrepareMipmaps, which relies
// on the image being bound on unit 0.
void CGlRenderer::DrawLayer(const CLayer& layer, const CMatrix2D& world, float alpha, int32_t flags)
{
    const std::shared_ptr<ISurface> image = layer.getSurface();
    // 8-bit images only serve as masks and rule images.
    if (!m_programs || !image || image->getFormat() == ISurface::PIXEL_GRAY8 || image->getWidth() <= 0 ||
        image->getHeight() <= 0)
        return;
    auto* target = dynamic_cast<CGlSurface*>(getRenderTarget().get());
    // Sampling a texture while drawing into it is undefined in GL, so a surface is not drawn onto
    // itself.
    if (!target || !target->framebuffer() || target == image.get())
        return;
    // Rounds to the nearest whole step and caps at 255: 127.5 becomes 128, and 0.4 becomes 0 and
    // draws nothing.
    const int32_t a = std::min(static_cast<int32_t>(std::floor(alpha + 0.5f)), 255);
    if (a <= 0)
        return;

    // The sampled rectangle: the clip where it has a size, cut to the image.
    int32_t sx = 0, sy = 0, sw = image->getWidth(), sh = image->getHeight();
    const CRect& clip = layer.getClip();
    if (clip.getWidth() != 0 && clip.getHeight() != 0) {
        // A clip from -10 with width 50 on an image 100 wide gives sx = 0 and sw = min(40, 100) -
        // 0 = 40.
        sx = std::max(clip.getLeft(), 0);
        sy = std::max(clip.getTop(), 0);
        sw = std::min(clip.getLeft() + clip.getWidth(), image->getWidth()) - sx;
        sh = std::min(clip.getTop() + clip.getHeight(), image->getHeight()) - sy;
        if (sw <= 0 || sh <= 0)
            return;
    }

    const int32_t mode = layer.getLayerMode();
    const bool keyed = mode == LAYERMODE_COLORKEY;
    // The mask goes to unit 1 first, so that unit 0 is active again for the image and the mipmap
    // call.
    glActiveTexture(GL_TEXTURE1);
    const std::shared_ptr<ISurface> mask = layer.getMask();
    const bool masked = mask && TextureOf(mask, flags, false, 0) != 0;
    glActiveTexture(GL_TEXTURE0);
    // Limited to RGB, so a difference in the key's top byte does not force a new copy.
    const uint32_t key = keyed ? static_cast<uint32_t>(layer.getColorKey()) & 0xFFFFFFu : 0;
    const uint32_t texture = TextureOf(image, flags, keyed, key);
    if (!texture)
        return;
    const bool hasAlpha = keyed || image->getFormat() == ISurface::PIXEL_ARGB32;

    const BlendState blend = BlendOf(mode);
    // An opaque image at full opacity replaces the destination, alpha byte included.
    if (!hasAlpha && !masked && a == 255 && blend.stage == CGlPrograms::STAGE_PLAIN &&
        blend.destination == GL_ONE_MINUS_SRC_ALPHA) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        // Zero and one for alpha keep the destination's alpha byte while the layer mode works on
        // RGB.
        glBlendFuncSeparate(blend.source, blend.destination, GL_ZERO, GL_ONE);
    }
    // Below half size along both axes linear sampling skips texels: the mipmaps average them.
    const float xScale = std::hypot(world.m00, world.m10), yScale = std::hypot(world.m01, world.m11);
    // The scales are the lengths of the matrix columns, so rotation does not affect them: m00 =
    // 0.3 and m10 = 0.4 give 0.5, which is not below half and keeps the plain filter.
    if (xScale < 0.5f && yScale < 0.5f) {
        PrepareMipmaps(texture, *image, key);
        m_programs->SetMipmapFilter();
    } else {
        m_programs->SetFilter(world.hasLinearPart());
    }
    CGlPrograms::Quad quad;
    quad.world = world;
    quad.sourceX = static_cast<float>(sx);
    quad.sourceY = static_cast<float>(sy);
    quad.sourceWidth = static_cast<float>(sw);
    quad.sourceHeight = static_cast<float>(sh);
    // The whole image's size, not the clip's: the shader divides texel positions by it to get
    // texture coordinates.
    quad.textureWidth = static_cast<float>(image->getWidth());
    quad.textureHeight = static_cast<float>(image->getHeight());
    quad.stage = blend.stage;
    // Follows the shader's 1/256 scale: 128 gives 0.5 and 254 gives about 0.992, while 255 is set
    // to exactly 1 so that full opacity loses nothing.
    quad.opacity = a >= 255 ? 1.0f : static_cast<float>(a) / 256.0f;
    quad.hasAlpha = hasAlpha;
    quad.hasMask = masked;
    m_programs->DrawQuad(quad);
    target->markDrawn();
}

// Returns true when the picture could not be drawn. Without usable planes it still succeeds and
// paints the output rectangle black.
bool CGlRenderer::drawPlanarPicture(const PlanarPicture& picture, const CMatrix2D& world)
{
    auto* target = dynamic_cast<CGlSurface*>(getRenderTarget().get());
    if (!m_programs || !target || !target->framebuffer() || picture.outWidth <= 0 || picture.outHeight <= 0)
        return true;
    const bool shown = picture.planes[0] && picture.planes[1] && picture.planes[2] && picture.width > 0 &&
                       picture.height > 0 && picture.box[2] > 0 && picture.box[3] > 0;
    if (!m_planes[0])
        glGenTextures(3, m_planes);
    // Layer draws use units 0 and 1 for their own textures, so the planes are bound again on each
    // call.
    for (int i = 0; i < 3; ++i) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        glBindTexture(GL_TEXTURE_2D, m_planes[i]);
    }
    // The serial identifies the uploaded picture: drawing the same one again reuses the plane
    // textures.
    if (shown && picture.serial != m_planeSerial) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (int i = 0; i < 3; ++i) {
            const int32_t shiftX = i ? picture.chromaShiftX : 0, shiftY = i ? picture.chromaShiftY : 0;
            // Rounds the halved size up so an odd edge keeps its chroma: width 5 with shift 1
            // gives (5 + 1) >> 1 = 3. Luma has shift 0 and keeps its full size.
            const int32_t w = (picture.width + (1 << shiftX) - 1) >> shiftX;
            const int32_t h = (picture.height + (1 << shiftY) - 1) >> shiftY;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
            if (w != m_planeWidth[i] || h != m_planeHeight[i]) {
                glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
                m_planeWidth[i] = w;
                m_planeHeight[i] = h;
            }
            // One byte per pixel here, so the pitch in bytes is already the row length in pixels.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, picture.pitches[i]);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RED, GL_UNSIGNED_BYTE, picture.planes[i]);
        }
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        m_planeSerial = picture.serial;
    }
    glActiveTexture(GL_TEXTURE0);

    // Y'CbCr to R'G'B' for the stream's matrix: Kr and Kb of BT.601 or BT.709, studio range
    // stretched to full.
    const float kr = picture.bt709 ? 0.2126f : 0.299f, kb = picture.bt709 ? 0.0722f : 0.114f;
    const float kg = 1.0f - kr - kb;
    // Studio range has 219 steps of luma and 224 of chroma, hence factors of about 1.164 and
    // 1.138.
    const float ys = picture.fullRange ? 1.0f : 255.0f / 219.0f, cs = picture.fullRange ? 1.0f : 255.0f / 224.0f;
    CGlPrograms::PlanarQuad quad;
    quad.world = world;
    quad.outWidth = static_cast<float>(picture.outWidth);
    quad.outHeight = static_cast<float>(picture.outHeight);
    quad.targetWidth = static_cast<float>(target->getWidth());
    quad.targetHeight = static_cast<float>(target->getHeight());
    if (shown) {
        // Turns output pixels into fractions: a box of 0, 60, 800, 480 in an 800 x 600 output
        // becomes 0, 0.1, 1, 0.8.
        quad.box[0] = static_cast<float>(picture.box[0]) / quad.outWidth;
        quad.box[1] = static_cast<float>(picture.box[1]) / quad.outHeight;
        quad.box[2] = static_cast<float>(picture.box[2]) / quad.outWidth;
        quad.box[3] = static_cast<float>(picture.box[3]) / quad.outHeight;
    } else {
        quad.box[0] = quad.box[1] = 2.0f;  // nothing inside: all black
        quad.box[2] = quad.box[3] = 1.0f;
    }
    // Sampled bytes arrive as value / 255, so black level 16 and neutral chroma 128 are put on the
    // same scale.
    quad.offset[0] = picture.fullRange ? 0.0f : 16.0f / 255.0f;
    quad.offset[1] = quad.offset[2] = 128.0f / 255.0f;
    // Each row multiplies (Y, Cb, Cr) after the offset. For full range BT.601 this gives 1.402 Cr
    // for red, -0.344 Cb and -0.714 Cr for green, and 1.772 Cb for blue.
    const float rows[3][3] = {{ys, 0.0f, 2.0f * (1.0f - kr) * cs},
                              {ys, -2.0f * (1.0f - kb) * kb / kg * cs, -2.0f * (1.0f - kr) * kr / kg * cs},
                              {ys, 2.0f * (1.0f - kb) * cs, 0.0f}};
    std::memcpy(quad.rows, rows, sizeof(rows));
    // The picture replaces what is under it, black borders included; the next layer draw sets its
    // own blend state.
    glDisable(GL_BLEND);
    const bool failed = m_programs->DrawPlanar(quad);
    if (!failed) {
        // DrawPlanar ends with the layer program in use, so this size reaches that program and not
        // the planar one.
        glUniform2f(m_programs->GetUniforms().target, quad.targetWidth, quad.targetHeight);
        target->markDrawn();
    }
    // The layer draws expect their own texture on unit 0; units 1 and 2 are set per draw.
    glBindTexture(GL_TEXTURE_2D, 0);
    return failed;
}

}  // namespace velmora
