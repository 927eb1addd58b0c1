// Which renderer back end a start uses: what the player or game asked for, else what the machine gives.
#pragma once

#include <functional>
#include <string>

namespace velmora {

enum class BackendRequest { kAuto, kOpenGl, kSoftware };

// What the probe looks at, replaceable so that both verdicts can be shown on any machine.
struct GlProbeInputs {
    std::string renderNodes = "/dev/dri";                  // where the DRM render nodes live
    std::function<const char*(const char*)> environment;  // getenv when empty
};

struct BackendChoice {
    bool openGl = false;
    // Asked for by name (a switch or system.ini): OpenGL is kept even on a software rasteriser.
    bool forced = false;
    // Why: "-fsr given", "RENDERER=opengl in system.ini", "no OpenGL hardware: …", or empty when
    // the probe found a graphics card.
    std::string reason;
};

// "auto", "opengl" or "software", in any letter case. Returns true on failure (another word).
bool ParseBackendRequest(const std::string& text, BackendRequest& request);

// The cheap look before a window exists: OpenGL would be drawn by a graphics card when a DRM
// render node can be opened for reading and writing and something can hand it to us (a Wayland
// or X display, or SDL's offscreen and KMS drivers, which take the node through EGL directly).
// Returns true when it would; otherwise `reason` says what is missing.
bool ProbeGlHardware(const GlProbeInputs& inputs, std::string& reason);

// A request by name wins (`source` says who asked); auto follows the probe.
BackendChoice ChooseBackend(BackendRequest request, const std::string& source, const GlProbeInputs& inputs);

// Mesa's drivers that draw on the processor, by their GL_RENDERER string.
bool IsSoftwareRasteriser(const std::string& rendererString);

}  // namespace velmora
