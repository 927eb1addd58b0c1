// Per-frame input state: key and button edges with repeat, the wheel, the mouse position.
#include "APPLICATION/CInput.h"

#include <cmath>

namespace velmora {

// Turns the raw keys of an input source into per-key states once per frame and answers queries
// about them. update advances the state of each key except the two wheel keys, which wheel sets
// and a successful isDownEdge, isDown or isPush clears. Those queries, like peekDownEdge and
// isUpEdge, first pass through Admits, which checks focus, the keyboard hold and the pointer
// position. The pointer is read at most once between updates, and text events wait in a queue
// until taken.
std::unique_ptr<CInput>& CInput::Slot()
{
    static std::unique_ptr<CInput> instance;
    return instance;
}

// A source given later replaces the current one, while a null source leaves it in place, so
// callers that only want the object can pass null.
CInput& CInput::Instance(IInputSource* source)
{
    std::unique_ptr<CInput>& slot = Slot();
    if (!slot)
        slot = std::make_unique<CInput>(source);
    else if (source)
        slot->SetSource(source);
    return *slot;
}

void CInput::Release() { Slot().reset(); }

bool CInput::Exists() { return Slot() != nullptr; }

CInput::CInput(IInputSource* source) : m_source(source) {}

void CInput::update(uint32_t now)
{
    for (int key = 0; key < vk::kCount; ++key) {
        if (key == vk::kWheelUp || key == vk::kWheelDown)
            continue;  // set by wheel(), cleared by the test that sees it
        int32_t& state = m_state[key];
        if (m_swallowed[key]) {
            if (m_source)
                m_source->TakePressed(key);
            m_swallowed[key] = m_source && m_source->IsKeyDown(key);
            state = kUp;
            continue;
        }
        // Edges come from the presses the source queued, so a press released again before this
        // frame is still one frame pressed (and released in the next); the state alone would
        // miss it.
        const bool tapped = m_source && m_source->TakePressed(key);
        bool down = m_source && m_source->IsKeyDown(key);
        bool wasDown = state == kPressed || state == kHeld || state == kRepeating;
        if (tapped) {
            state = kPressed;
            m_pressTime[key] = now;
        } else if (down) {
            if (wasDown) {
                state = kHeld;
                if (m_pressTime[key] + m_repeatDelay < now)
                    state = kRepeating;
            } else {
                state = kPressed;
                m_pressTime[key] = now;
            }
        } else {
            state = wasDown ? kReleased : kUp;
        }
    }
    m_mouseRefreshed = false;
}

int CInput::wheel(bool up)
{
    int key = up ? vk::kWheelUp : vk::kWheelDown;
    m_state[key] = kPressed;
    return key;
}

namespace {

bool IsPointerKey(int key)
{
    return key == vk::kLButton || key == vk::kRButton || key == vk::kMButton || key == vk::kXButton1 ||
           key == vk::kXButton2 || key == vk::kWheelUp || key == vk::kWheelDown;
}

}  // namespace

bool CInput::Admits(int& key)
{
    if (key < 0 || key >= vk::kCount || !m_source)
        return false;
    // Keys belong to the window with the keyboard focus; the mouse to the window under the
    // pointer, focused or not, so the click that raises the window is a click for the game too.
    if (!IsPointerKey(key) && !m_source->HasFocus())
        return false;
    // A pad never types: its buttons stay the game's while an entry holds the keyboard.
    if (m_keyboardHeld && !m_typing && !IsPointerKey(key) && !IsPadKey(key))
        return false;
    if (key == vk::kLButton || key == vk::kRButton) {
        if (m_source->ButtonsSwapped())
            key = key == vk::kLButton ? vk::kRButton : vk::kLButton;
        RefreshMouse();
        WindowSize client = m_source->GetClientSize();
        int32_t x = m_clientMouse.getX(), y = m_clientMouse.getY();
        if (x < 0 || y < 0 || x > client.width || y > client.height)
            return false;
    }
    return true;
}

bool CInput::isDownEdge(int key)
{
    if (!Admits(key) || m_state[key] != kPressed)
        return false;
    if (key == vk::kWheelUp || key == vk::kWheelDown)
        m_state[key] = kUp;  // each wheel step is seen once
    return true;
}

// Leaves a wheel step in place, so a later isDownEdge or isPush can still see it.
bool CInput::peekDownEdge(int key)
{
    return Admits(key) && m_state[key] == kPressed;
}

bool CInput::isDown(int key)
{
    if (!Admits(key))
        return false;
    int32_t s = m_state[key];
    if (s != kPressed && s != kHeld && s != kRepeating)
        return false;
    if (key == vk::kWheelUp || key == vk::kWheelDown)
        m_state[key] = kUp;
    return true;
}

// True on the first press and again on each repeating frame, but not in the held frames between
// them.
bool CInput::isPush(int key)
{
    if (!Admits(key))
        return false;
    int32_t s = m_state[key];
    if (s != kPressed && s != kRepeating)
        return false;
    if (key == vk::kWheelUp || key == vk::kWheelDown)
        m_state[key] = kUp;
    return true;
}

bool CInput::isUpEdge(int key)
{
    return Admits(key) && m_state[key] == kReleased;
}

// Reads the stored state without Admits: focus, the keyboard hold and button swapping play no
// part, and a wheel step is not cleared.
int32_t CInput::getState(int key) const
{
    return key >= 0 && key < vk::kCount ? m_state[key] : kUp;
}

void CInput::RefreshMouse()
{
    if (m_mouseRefreshed || !m_source)
        return;
    m_mouseRefreshed = true;
    int32_t x = 0, y = 0;
    m_source->GetPointer(x, y);
    m_clientMouse = CPoint(x, y);
    // Maps client pixels to game coordinates. Offset 100 and scale 0.5 turn x 301 into 100.5,
    // which rounds to 101. floor keeps the rounding the same left of the offset, where a plain
    // cast would round towards zero.
    m_mouse = CPoint(static_cast<int32_t>(std::floor((static_cast<float>(x) - m_offsetX) * m_scale + 0.5f)),
                     static_cast<int32_t>(std::floor((static_cast<float>(y) - m_offsetY) * m_scale + 0.5f)));
}

CPoint CInput::getGameMousePoint()
{
    RefreshMouse();
    return m_mouse;
}

void CInput::GetGameMouseXY(int32_t& x, int32_t& y)
{
    RefreshMouse();
    x = m_mouse.getX();
    y = m_mouse.getY();
}

CPoint CInput::getClientMousePoint()
{
    RefreshMouse();
    return m_clientMouse;
}

// The swap empties the queue, so each event is handed out once.
std::vector<CInput::TextEvent> CInput::TakeTextEvents()
{
    std::vector<TextEvent> events;
    events.swap(m_text);
    return events;
}

// Composition events are dropped but still leave the queue; a caller that needs them has to use
// TakeTextEvents instead.
std::string CInput::TakeText()
{
    std::string text;
    for (const TextEvent& event : TakeTextEvents())
        if (!event.composition)
            text += event.utf8;
    return text;
}

// m_typing lifts the keyboard hold in Admits for this one query and is cleared straight after, so
// other callers stay blocked.
bool CInput::isTypingPush(int key)
{
    m_typing = true;
    const bool push = isPush(key);
    m_typing = false;
    return push;
}

bool CInput::isTypingDownEdge(int key)
{
    m_typing = true;
    const bool edge = isDownEdge(key);
    m_typing = false;
    return edge;
}

bool CInput::isTypingDown(int key)
{
    m_typing = true;
    const bool down = isDown(key);
    m_typing = false;
    return down;
}

void CInput::Swallow(int key)
{
    if (key < 0 || key >= vk::kCount)
        return;
    m_swallowed[key] = true;
    m_state[key] = kUp;
}

// Turning the press into held hides it from later isDownEdge and isPush calls in this frame, while
// isDown still reports the key as down.
void CInput::ConsumePress(int key)
{
    if (key >= 0 && key < vk::kCount && (m_state[key] == kPressed || m_state[key] == kRepeating))
        m_state[key] = kHeld;
}

}  // namespace velmora
