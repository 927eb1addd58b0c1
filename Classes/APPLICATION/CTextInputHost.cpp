// Typing for the text entries: the input object's keys and text, the window system's input method.
#include "APPLICATION/CTextInputHost.h"

#include "APPLICATION/CInput.h"
#include "APPLICATION/WindowSystem.h"

#include <cmath>

namespace velmora {

CTextInputHost::~CTextInputHost()
{
    if (m_users > 0) {
        m_input.SetKeyboardHeld(false);
        m_system.StopTextInput();
    }
}

void CTextInputHost::Begin(const CRect& area)
{
    if (m_users++ == 0) {
        m_input.TakeTextEvents();  // what was typed before the entry opened is not its text
        m_input.SetKeyboardHeld(true);
    }
    // Game pixels to client pixels: the inverse of the input object's mapping.
    const float scale = m_input.getScale() != 0.0f ? m_input.getScale() : 1.0f;
    auto client = [scale](int32_t game, float offset) {
        return static_cast<int32_t>(std::lround(static_cast<float>(game) / scale + offset));
    };
    WindowRect rect;
    rect.left = client(area.getLeft(), m_input.getOffsetX());
    rect.top = client(area.getTop(), m_input.getOffsetY());
    rect.right = client(area.getLeft() + area.getWidth(), m_input.getOffsetX());
    rect.bottom = client(area.getTop() + area.getHeight(), m_input.getOffsetY());
    m_system.StartTextInput(rect);
}

void CTextInputHost::End()
{
    if (m_users == 0 || --m_users > 0)
        return;
    m_input.SetKeyboardHeld(false);
    m_system.StopTextInput();
}

std::vector<ITextInput::Event> CTextInputHost::TakeEvents()
{
    std::vector<Event> events;
    for (CInput::TextEvent& event : m_input.TakeTextEvents())
        events.push_back(Event{event.composition, std::move(event.utf8)});
    return events;
}

bool CTextInputHost::IsKeyPush(int key) { return m_input.isTypingPush(key); }

bool CTextInputHost::IsKeyDownEdge(int key) { return m_input.isTypingDownEdge(key); }

bool CTextInputHost::IsKeyDown(int key) { return m_input.isTypingDown(key); }

void CTextInputHost::ConsumeKey(int key) { m_input.ConsumePress(key); }

std::string CTextInputHost::GetClipboardText() { return m_system.GetClipboardText(); }

}  // namespace velmora
