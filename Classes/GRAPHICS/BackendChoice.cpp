// Which renderer back end a start uses: what the player or game asked for, else what the machine gives.
#include "GRAPHICS/BackendChoice.h"

#include "BASE/StringUtil.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

// Settles whether drawing goes through OpenGL or software. A setting's word becomes a
// BackendRequest, and ChooseBackend obeys a named one without looking at the machine. For kAuto it
// runs ProbeGlHardware, which wants a render node that opens and then a way to reach a display,
// and passes back the first thing missing as the reason. IsSoftwareRasteriser stands apart and
// judges a renderer string the caller already has.
bool ParseBackendRequest(const std::string& text, BackendRequest& request)
{
    // Another word, the empty string included, leaves the request as the caller set it.
    const std::string word = ToLowerAscii(text);
    if (word == "auto")
        request = BackendRequest::kAuto;
    else if (word == "opengl")
        request = BackendRequest::kOpenGl;
    else if (word == "software")
        request = BackendRequest::kSoftware;
    else
        return true;
    return false;
}

namespace {

// The first render node in `directory` the process may open, or why there is none.
bool OpenableRenderNode(const std::string& directory, std::string& reason)
{
    DIR* dir = opendir(directory.c_str());
    if (!dir) {
        reason = "no DRM render node (" + directory + ": " + std::strerror(errno) + ")";
        return false;
    }
    std::string refused;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, "renderD", 7) != 0)
            continue;
        const std::string path = directory + "/" + entry->d_name;
        // Opening the node is the test itself, since a listed node may still refuse this user; the
        // descriptor is closed at once.
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd >= 0) {
            close(fd);
            found = true;
            break;
        }
        // errno is read here, before closedir or another open can change it. With several refusals
        // the last one is reported.
        refused = path + ": " + std::strerror(errno);
    }
    closedir(dir);
    if (!found)
        reason = refused.empty() ? "no DRM render node in " + directory : "the render node cannot be opened (" + refused + ")";
    return found;
}

}  // namespace

bool ProbeGlHardware(const GlProbeInputs& inputs, std::string& reason)
{
    auto environment = [&](const char* name) {
        // Unset and empty variables both come back as an empty string, so the checks below treat
        // them alike.
        const char* value = inputs.environment ? inputs.environment(name) : std::getenv(name);
        return std::string(value ? value : "");
    };
    if (!OpenableRenderNode(inputs.renderNodes, reason))
        return false;
    const std::string driver = ToLowerAscii(environment("SDL_VIDEODRIVER"));
    // These drivers need no display server, so they must be accepted before the display variables
    // are checked.
    if (driver == "offscreen" || driver == "kmsdrm")
        return true;
    if (driver == "dummy") {
        reason = "SDL's dummy video driver gives no OpenGL";
        return false;
    }
    if (environment("WAYLAND_DISPLAY").empty() && environment("DISPLAY").empty()) {
        reason = "no display server (neither WAYLAND_DISPLAY nor DISPLAY is set)";
        return false;
    }
    return true;
}

BackendChoice ChooseBackend(BackendRequest request, const std::string& source, const GlProbeInputs& inputs)
{
    BackendChoice choice;
    if (request != BackendRequest::kAuto) {
        choice.openGl = request == BackendRequest::kOpenGl;
        choice.forced = true;
        choice.reason = source;
        return choice;
    }
    std::string missing;
    choice.openGl = ProbeGlHardware(inputs, missing);
    if (!choice.openGl)
        choice.reason = "no OpenGL hardware: " + missing;
    return choice;
}

bool IsSoftwareRasteriser(const std::string& rendererString)
{
    const std::string text = ToLowerAscii(rendererString);
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (text.find(cpu) != std::string::npos)
            return true;
    }
    // Matched only at the start, with its space, because three letters could turn up inside
    // another name. "SWR (LLVM" lowers to "swr (llvm" and matches; a text shorter than four
    // characters does not.
    return text.compare(0, 4, "swr ") == 0;  // OpenSWR: "SWR (LLVM …)"
}

}  // namespace velmora
