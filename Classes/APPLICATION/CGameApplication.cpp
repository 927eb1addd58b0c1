// The generic application: the message pump with the paced frame loop.
#include "APPLICATION/CGameApplication.h"

#include "APPLICATION/CWindow.h"

namespace velmora {

CGameApplication::CGameApplication(IWindowSystem& system, IClock& clock, uint32_t fps)
    : m_windowSystem(system), m_fps(clock, fps)
{
}

int CGameApplication::Run()
{
    for (;;) {
        WindowMessage message;
        if (m_windowSystem.PeekMessage(message)) {
            if (message.type == MessageType::kQuit)
                return 0;
            CWindow::Dispatch(message);
            continue;
        }
        if (!BeginFrame())
            continue;
        m_fps.Tick();
        Update();
        if (!m_fps.IsLate())  // a late frame skips rendering, never updating
            Render();
    }
}

}  // namespace velmora
