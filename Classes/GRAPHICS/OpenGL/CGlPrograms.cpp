// The shader program, unit quad and samplers with which the hardware back end draws layers.
#include "GRAPHICS/OpenGL/CGlPrograms.h"

#include <epoxy/gl.h>

#include <vector>

namespace velmora {

namespace {

// The quad is the unit square scaled to the sampled rectangle and put through the world
// matrix; game y grows downwards and lands on rising texture rows, so images need no flip.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 corner;
uniform vec3 row0;
uniform vec3 row1;
uniform vec4 source;
uniform vec2 textureSize;
uniform vec2 target;
out vec2 texel;
void main()
{
    vec3 p = vec3(corner * source.zw, 1.0);
    vec2 screen = vec2(dot(row0, p), dot(row1, p));
    gl_Position = vec4(screen / target * 2.0 - 1.0, 0.0, 1.0);
    texel = (source.xy + p.xy) / textureSize;
}
)";

// Source alpha f = opacity x image alpha x mask, on the software kernels' 1/256 scale:
// opacity a / 256 below 255 (1 at 255), an alpha byte A as A / 256, a mask byte m as
// (m + 1) / 256. The blend state then gives the layer mode's equation:
//   plain (normal, add, colour key):  (S, f), with SRC_ALPHA and 1 - SRC_ALPHA or ONE
//   toward white (multiply):          1 - (1 - S) f, multiplied onto the destination
//   premultiplied (screen):           S f, added with 1 - SRC_COLOR
const char* const kFragmentShader = R"(#version 330 core
in vec2 texel;
uniform sampler2D image;
uniform sampler2D mask;
uniform int stage;
uniform float opacity;
uniform bool hasAlpha;
uniform bool hasMask;
out vec4 color;
void main()
{
    vec4 s = texture(image, texel);
    float a = hasAlpha ? s.a : 1.0;
    if (hasMask)
        a *= (texture(mask, texel).r * 255.0 + 1.0) / 256.0;
    float f = opacity * ((hasAlpha || hasMask) ? a * (255.0 / 256.0) : 1.0);
    if (stage == 1)
        color = vec4(vec3(1.0) - (vec3(1.0) - s.rgb) * f, f);
    else if (stage == 2)
        color = vec4(s.rgb * f, f);
    else
        color = vec4(s.rgb, f);
}
)";

// Movie pictures: the quad covers the whole output; inside the box the three planes are
// sampled and put through the colour matrix (rows), outside it is black.
const char* const kPlanarFragmentShader = R"(#version 330 core
in vec2 texel;
uniform sampler2D luma;
uniform sampler2D blueDifference;
uniform sampler2D redDifference;
uniform vec4 box;
uniform vec3 offset;
uniform vec3 toRed;
uniform vec3 toGreen;
uniform vec3 toBlue;
out vec4 color;
void main()
{
    vec2 p = (texel - box.xy) / box.zw;
    if (p.x < 0.0 || p.y < 0.0 || p.x >= 1.0 || p.y >= 1.0) {
        color = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }
    vec3 yuv = vec3(texture(luma, p).r, texture(blueDifference, p).r, texture(redDifference, p).r) - offset;
    color = vec4(clamp(vec3(dot(toRed, yuv), dot(toGreen, yuv), dot(toBlue, yuv)), 0.0, 1.0), 1.0);
}
)";

bool Compile(GLenum kind, const char* text, GLuint& shader, std::string& log)
{
    shader = glCreateShader(kind);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return false;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> info(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(info.size()), nullptr, info.data());
    log = info.data();
    return true;
}

// Compiles and links one program; true on failure with what failed in `name`.
bool Link(const char* vertexText, const char* fragmentText, GLuint& program, std::string& name,
          std::string& description)
{
    GLuint vertex = 0, fragment = 0;
    if (Compile(GL_VERTEX_SHADER, vertexText, vertex, description)) {
        name = "glCompileShader(vertex)";
        glDeleteShader(vertex);
        return true;
    }
    if (Compile(GL_FRAGMENT_SHADER, fragmentText, fragment, description)) {
        name = "glCompileShader(fragment)";
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        return true;
    }
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        char log[1024] = {0};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        name = "glLinkProgram";
        description = log;
        return true;
    }
    return false;
}

}  // namespace

CGlPrograms::~CGlPrograms()
{
    if (m_program)
        glDeleteProgram(m_program);
    if (m_planarProgram)
        glDeleteProgram(m_planarProgram);
    if (m_vertexBuffer)
        glDeleteBuffers(1, &m_vertexBuffer);
    if (m_vertexArray)
        glDeleteVertexArrays(1, &m_vertexArray);
    if (m_nearest)
        glDeleteSamplers(1, &m_nearest);
    if (m_linear)
        glDeleteSamplers(1, &m_linear);
    if (m_mipmapped)
        glDeleteSamplers(1, &m_mipmapped);
}

bool CGlPrograms::Create(std::string& name, std::string& description)
{
    if (Link(kVertexShader, kFragmentShader, m_program, name, description))
        return true;
    const auto at = [this](const char* uniform) { return glGetUniformLocation(m_program, uniform); };
    m_uniforms = Uniforms{at("row0"), at("row1"), at("source"), at("textureSize"), at("target"), at("stage"),
                          at("opacity"), at("hasAlpha"), at("hasMask"), at("image"), at("mask")};
    glUseProgram(m_program);
    glUniform1i(m_uniforms.image, 0);
    glUniform1i(m_uniforms.mask, 1);

    // A triangle fan over the unit square.
    static const GLfloat kCorners[] = {0, 0, 1, 0, 1, 1, 0, 1};
    glGenVertexArrays(1, &m_vertexArray);
    glBindVertexArray(m_vertexArray);
    glGenBuffers(1, &m_vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kCorners), kCorners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // Edges clamp: a quad never shows the opposite border of its image.
    glGenSamplers(1, &m_nearest);
    glGenSamplers(1, &m_linear);
    glGenSamplers(1, &m_mipmapped);
    for (GLuint sampler : {m_nearest, m_linear, m_mipmapped}) {
        const GLint filter = sampler == m_nearest ? GL_NEAREST : GL_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, sampler == m_mipmapped ? GL_LINEAR_MIPMAP_LINEAR : filter);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    if (glGetError() != GL_NO_ERROR) {
        name = "glGetError";
        description = "the quad or the samplers could not be made";
        return true;
    }
    return false;
}

void CGlPrograms::Use() const
{
    glUseProgram(m_program);
    glBindVertexArray(m_vertexArray);
}

void CGlPrograms::SetFilter(bool linear) const
{
    const GLuint sampler = linear ? m_linear : m_nearest;
    glBindSampler(0, sampler);
    glBindSampler(1, sampler);
}

void CGlPrograms::SetMipmapFilter() const
{
    glBindSampler(0, m_mipmapped);
    glBindSampler(1, m_linear);  // masks keep their single level
}

void CGlPrograms::DrawQuad(const Quad& quad) const
{
    const CMatrix2D& w = quad.world;
    glUniform3f(m_uniforms.row0, w.m00, w.m01, w.tx);
    glUniform3f(m_uniforms.row1, w.m10, w.m11, w.ty);
    glUniform4f(m_uniforms.source, quad.sourceX, quad.sourceY, quad.sourceWidth, quad.sourceHeight);
    glUniform2f(m_uniforms.textureSize, quad.textureWidth, quad.textureHeight);
    glUniform1i(m_uniforms.stage, quad.stage);
    glUniform1f(m_uniforms.opacity, quad.opacity);
    glUniform1i(m_uniforms.hasAlpha, quad.hasAlpha ? 1 : 0);
    glUniform1i(m_uniforms.hasMask, quad.hasMask ? 1 : 0);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
}

bool CGlPrograms::DrawPlanar(const PlanarQuad& quad)
{
    // Made on the first movie: a game without one compiles nothing more.
    if (!m_planarProgram && !m_planarFailed) {
        std::string name, description;
        if (Link(kVertexShader, kPlanarFragmentShader, m_planarProgram, name, description)) {
            if (m_planarProgram)
                glDeleteProgram(m_planarProgram);
            m_planarProgram = 0;
            m_planarFailed = true;
        } else {
            const auto at = [this](const char* uniform) { return glGetUniformLocation(m_planarProgram, uniform); };
            m_planar = PlanarUniforms{at("row0"), at("row1"), at("source"), at("textureSize"), at("target"),
                                      at("box"), at("offset"), {at("toRed"), at("toGreen"), at("toBlue")}};
            glUseProgram(m_planarProgram);
            glUniform1i(at("luma"), 0);
            glUniform1i(at("blueDifference"), 1);
            glUniform1i(at("redDifference"), 2);
        }
    }
    if (!m_planarProgram)
        return true;
    glUseProgram(m_planarProgram);
    glBindVertexArray(m_vertexArray);
    for (GLuint unit = 0; unit < 3; ++unit)
        glBindSampler(unit, m_linear);
    const CMatrix2D& w = quad.world;
    glUniform3f(m_planar.row0, w.m00, w.m01, w.tx);
    glUniform3f(m_planar.row1, w.m10, w.m11, w.ty);
    glUniform4f(m_planar.source, 0.0f, 0.0f, quad.outWidth, quad.outHeight);
    glUniform2f(m_planar.textureSize, quad.outWidth, quad.outHeight);
    glUniform2f(m_planar.target, quad.targetWidth, quad.targetHeight);
    glUniform4f(m_planar.box, quad.box[0], quad.box[1], quad.box[2], quad.box[3]);
    glUniform3f(m_planar.offset, quad.offset[0], quad.offset[1], quad.offset[2]);
    for (int row = 0; row < 3; ++row)
        glUniform3f(m_planar.rows[row], quad.rows[row][0], quad.rows[row][1], quad.rows[row][2]);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glBindSampler(2, 0);
    Use();
    return false;
}

}  // namespace velmora
