// The generic application: the message pump with the paced frame loop.
#pragma once

#include "APPLICATION/CFps.h"
#include "APPLICATION/WindowSystem.h"

#include <cstdint>

namespace velmora {

class CGameApplication {
public:
    CGameApplication(IWindowSystem& system, IClock& clock, uint32_t fps);
    virtual ~CGameApplication() = default;

    // Runs until the quit message: a waiting message always goes first; otherwise one frame
    // is paced, updated and, unless it is late, rendered. Returns 0.
    virtual int Run();
    virtual void Update() = 0;
    virtual void Render() = 0;

    CFps& GetFps() { return m_fps; }

protected:
    // Called before each frame is paced (automation hooks in here); false skips the frame,
    // so that a message it posted is handled first.
    virtual bool BeginFrame() { return true; }

    IWindowSystem& m_windowSystem;
    CFps m_fps;
};

}  // namespace velmora
