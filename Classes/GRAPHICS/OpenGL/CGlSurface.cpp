// The hardware back end's surface: a memory image with an OpenGL texture, or a render target.
#include "GRAPHICS/OpenGL/CGlSurface.h"

#include "GRAPHICS/OpenGL/CGlContext.h"

#include <epoxy/gl.h>

namespace velmora {

CGlSurface::~CGlSurface() { release(); }

void CGlSurface::release()
{
    // GL names belong to the context, so they are deleted only while it is current and otherwise
    // just forgotten.
    if (m_context && m_context->IsCurrent()) {
        if (m_framebuffer)
            glDeleteFramebuffers(1, &m_framebuffer);
        if (m_texture)
            glDeleteTextures(1, &m_texture);
    }
    m_framebuffer = 0;
    m_texture = 0;
    m_textureWidth = m_textureHeight = 0;
    m_textureFormat = -1;
}

bool CGlSurface::create(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    const bool failed = CSurface::create(width, height, format, flags);
    // An existing texture keeps its name; marking memory newer makes the next bindTexture upload,
    // and reallocate if the size or format changed.
    m_state = State::MemoryNewer;
    if (failed || !isRenderTarget())
        return failed;
    // A render target starts cleared, on the GPU and in memory alike.
    CSurface::clear();
    // bindTexture uploads the cleared memory first, and framebuffer then attaches that texture.
    // Without a current context both give 0, so creating a render target fails with true.
    return bindTexture() == 0 || framebuffer() == 0;
}

void CGlSurface::download()
{
    if (m_state != State::TextureNewer)
        return;
    m_state = State::InSync;
    // The base getRow is called by name, because this class's own getRow calls download and marks
    // memory as newer.
    uint8_t* pixels = CSurface::getRow(0);
    if (!pixels || !m_framebuffer || !m_context || !m_context->IsCurrent())
        return;
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The rows arrive back to back from row 0, so this needs a pitch equal to the packed row size.
    glReadPixels(0, 0, getWidth(), getHeight(), getFormat() == PIXEL_GRAY8 ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
}

void CGlSurface::lock()
{
    // Order matters: download acts only in state TextureNewer, so setting MemoryNewer first would
    // lose what the GPU drew.
    download();
    m_state = State::MemoryNewer;  // the caller may write
    touch();
}

uint8_t* CGlSurface::getRow(int32_t y)
{
    download();
    m_state = State::MemoryNewer;
    touch();
    return CSurface::getRow(y);
}

int32_t CGlSurface::getPixel(const IPoint& point)
{
    // Reading leaves the texture valid.
    download();
    // The saved state is put back, so a base call that goes through getRow cannot cause a needless
    // upload.
    const State state = m_state;
    const int32_t value = CSurface::getPixel(point);
    m_state = state;
    return value;
}

void CGlSurface::fill(uint32_t value)
{
    CSurface::fill(value);
    // Set last, so that the filled memory is uploaded whatever state the base call left.
    m_state = State::MemoryNewer;
}

void CGlSurface::clear()
{
    CSurface::clear();
    m_state = State::MemoryNewer;
}

uint32_t CGlSurface::bindTexture()
{
    if (!m_context || !m_context->IsCurrent() || getWidth() <= 0 || getHeight() <= 0)
        return 0;
    const bool gray = getFormat() == PIXEL_GRAY8;
    if (!m_texture)
        glGenTextures(1, &m_texture);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    if (m_state != State::MemoryNewer && m_textureWidth == getWidth() && m_textureHeight == getHeight() &&
        m_textureFormat == getFormat())
        return m_texture;
    const void* pixels = CSurface::getRow(0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The same size and format reuse the storage; otherwise glTexImage2D replaces it under the
    // same name, so a framebuffer stays attached to it.
    if (m_textureWidth == getWidth() && m_textureHeight == getHeight() && m_textureFormat == getFormat()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, getWidth(), getHeight(), gray ? GL_RED : GL_BGRA, GL_UNSIGNED_BYTE,
                        pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, gray ? GL_R8 : GL_RGBA8, getWidth(), getHeight(), 0, gray ? GL_RED : GL_BGRA,
                     GL_UNSIGNED_BYTE, pixels);
        m_textureWidth = getWidth();
        m_textureHeight = getHeight();
        m_textureFormat = getFormat();
    }
    m_state = State::InSync;
    return m_texture;
}

uint32_t CGlSurface::framebuffer()
{
    if (m_framebuffer)
        return m_framebuffer;
    GLint previous = 0;
    // Both bindings changed here are restored, as callers such as BindTarget rely on their own.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    const uint32_t texture = bindTexture();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (!texture)
        return 0;
    GLint drawing = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawing);
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawing));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &m_framebuffer);
        // 0 makes the next call try again.
        m_framebuffer = 0;
    }
    return m_framebuffer;
}

std::shared_ptr<ISurface> CGlSurfaceFactory::createSurface()
{
    // With no context yet, bindTexture gives 0 and TextureOf makes its own copy of the pixels.
    return std::make_shared<CGlSurface>(m_source ? m_source() : nullptr);
}

}  // namespace velmora
