// The choice of back end before the window: a name wins, else the probe's look at the machine.
#include "GRAPHICS/BackendChoice.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {
namespace {

// The probe on a made-up machine: `nodes` are files in a fresh folder (a mode of 0 makes one
// unopenable), `environment` the variables it sees.
bool Probe(const std::map<std::string, mode_t>& nodes, const std::map<std::string, std::string>& environment,
           std::string& reason)
{
    test::TempDir dri;
    // The mode is set once the file exists, so even a node of mode 0 can be created first.
    for (const auto& [name, mode] : nodes)
        chmod(dri.Write(name, "").c_str(), mode);
    GlProbeInputs inputs;
    inputs.renderNodes = dri.Path();
    // Answers like getenv, with null for a variable that is not set. The pointer leads into the
    // caller's map, which outlives the probe call.
    inputs.environment = [&environment](const char* name) -> const char* {
        auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
    return ProbeGlHardware(inputs, reason);
}

// Each row builds its own machine, and a refusal must also give the right reason. The reason is
// searched for a part of the text because the folder's path changes from run to run.
TEST(BackendChoice, TheProbeWantsARenderNodeAndSomethingToHandItOver)
{
    const bool root = geteuid() == 0;  // root opens a file of mode 0 all the same
    struct Case {
        const char* how;
        std::map<std::string, mode_t> nodes;
        std::map<std::string, std::string> environment;
        bool hardware;
        const char* reason;  // a part of the reason when there is no hardware
    } cases[] = {
        {"X display", {{"renderD128", 0600}}, {{"DISPLAY", ":0"}}, true, ""},
        {"Wayland", {{"card0", 0600}, {"renderD129", 0600}}, {{"WAYLAND_DISPLAY", "wayland-0"}}, true, ""},
        {"offscreen through EGL", {{"renderD128", 0600}}, {{"SDL_VIDEODRIVER", "offscreen"}}, true, ""},
        {"no display", {{"renderD128", 0600}}, {}, false, "no display server"},
        {"dummy driver", {{"renderD128", 0600}}, {{"SDL_VIDEODRIVER", "dummy"}, {"DISPLAY", ":0"}}, false,
         "dummy video driver"},
        {"no node (a card alone is no render node)", {{"card0", 0600}}, {{"DISPLAY", ":0"}}, false,
         "no DRM render node in "},
        {"a node the process may not open", {{"renderD128", 0}}, {{"DISPLAY", ":0"}}, root,
         "the render node cannot be opened"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::string reason;
        EXPECT_EQ(Probe(c.nodes, c.environment, reason), c.hardware);
        // Run as root, the last row expects hardware, so its reason text is not compared.
        if (!c.hardware) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
    // This path is fixed, unlike the temporary folders above, so the whole message can be
    // compared, including the system's error text.
    GlProbeInputs missing;
    missing.renderNodes = "/nonexistent-dri";
    std::string reason;
    EXPECT_FALSE(ProbeGlHardware(missing, reason));
    EXPECT_EQ(reason, "no DRM render node (/nonexistent-dri: No such file or directory)");
}

TEST(BackendChoice, ANamedBackEndWinsAndAutoFollowsTheProbe)
{
    test::TempDir dri;
    dri.Write("renderD128", "");
    // One machine has a render node and a DISPLAY; the other points at a name that was never
    // created in the same folder.
    GlProbeInputs hardware, none;
    hardware.renderNodes = dri.Path();
    hardware.environment = [](const char* name) -> const char* { return std::string(name) == "DISPLAY" ? ":0" : nullptr; };
    none.renderNodes = dri / "missing";
    struct Case {
        BackendRequest request;
        // A reference, so the rows share the two machines declared above.
        const GlProbeInputs& machine;
        bool openGl, forced;
        const char* reason;
    } cases[] = {
        {BackendRequest::kAuto, hardware, true, false, ""},
        {BackendRequest::kAuto, none, false, false, "no OpenGL hardware: no DRM render node ("},
        {BackendRequest::kOpenGl, none, true, true, "asked"},
        {BackendRequest::kSoftware, hardware, false, true, "asked"},
    };
    // Every row passes "asked" as the reason for the request. A named back end must hand it on,
    // even OpenGL on the machine without a node, while auto without hardware must give the probe's
    // reason instead.
    for (const Case& c : cases) {
        const BackendChoice choice = ChooseBackend(c.request, "asked", c.machine);
        EXPECT_EQ(choice.openGl, c.openGl);
        EXPECT_EQ(choice.forced, c.forced);
        // rfind with position 0 tests for a prefix. The empty text of the first row matches any
        // reason, so that row checks just the two flags.
        EXPECT_EQ(choice.reason.rfind(c.reason, 0), 0u) << choice.reason;
    }
}

TEST(BackendChoice, NamesAndSoftwareRasterisers)
{
    // The parser returns true for a name it does not know. Each accepted name differs from the
    // value stored before it, so a call that left the request alone would show; the mixed case
    // shows that capitals do not matter.
    BackendRequest request = BackendRequest::kAuto;
    EXPECT_FALSE(ParseBackendRequest("OpenGL", request));
    EXPECT_EQ(request, BackendRequest::kOpenGl);
    EXPECT_FALSE(ParseBackendRequest("software", request));
    EXPECT_EQ(request, BackendRequest::kSoftware);
    EXPECT_FALSE(ParseBackendRequest("Auto", request));
    EXPECT_EQ(request, BackendRequest::kAuto);
    EXPECT_TRUE(ParseBackendRequest("gl", request));
    EXPECT_TRUE(ParseBackendRequest("", request));
    for (const char* cpu : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast", "Software Rasterizer",
                            "SWR (LLVM 11.0.1, 256 bits)"})
        EXPECT_TRUE(IsSoftwareRasteriser(cpu)) << cpu;
    // The AMD name contains "LLVM" as well, so that word alone must not mark a renderer as
    // software.
    for (const char* gpu : {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)",
                            "NVIDIA GeForce GTX 1070/PCIe/SSE2", "virgl"})
        EXPECT_FALSE(IsSoftwareRasteriser(gpu)) << gpu;
}

}  // namespace
}  // namespace velmora
