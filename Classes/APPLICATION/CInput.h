// Per-frame input state: key and button edges with repeat, the wheel, the mouse position.
#pragma once

#include "APPLICATION/WindowSystem.h"
#include "GRAPHICS/Geometry.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CInput final : public IInput {
public:
    static constexpr uint32_t kRepeatDelay = 500;  // ms before a held key repeats
    // Key states.
    enum : int32_t { kUp = 0, kPressed = 1, kHeld = 2, kRepeating = 3, kReleased = 4 };

    // The process-wide object, made by the first call; a call with a source also makes it the
    // object's source.
    static CInput& Instance(IInputSource* source = nullptr);
    static void Release();
    static bool Exists();

    explicit CInput(IInputSource* source);
    void SetSource(IInputSource* source) { m_source = source; }

    // Once per frame, before the scene and the script read input.
    void update(uint32_t now);
    // A wheel step: a one-shot press of pseudo-key 136 (up) or 137 (down); returns the code.
    int wheel(bool up);

    bool isDownEdge(int key) override;
    bool peekDownEdge(int key) override;
    bool isDown(int key) override;
    bool isPush(int key) override;  // first frame of a press, then every frame once repeating
    bool isUpEdge(int key) override;
    bool isDecide(int key) { return isDownEdge(key); }
    void GetGameMouseXY(int32_t& x, int32_t& y) override;

    CPoint getGameMousePoint();    // game pixels
    CPoint getClientMousePoint();  // window client pixels

    // The window-to-game mapping, set by the screen layout:
    // game = floor((client - offset) * scale + 0.5).
    void setMapping(float scale) { m_scale = scale; }
    void setOffset(float x, float y) { m_offsetX = x; m_offsetY = y; }
    float getScale() const { return m_scale; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }

    int32_t getState(int key) const;

    // Typing for text entries, in the order it came: committed text, and the input method's
    // composition so far.
    struct TextEvent {
        bool composition = false;
        std::string utf8;
    };
    void PushText(const std::string& utf8) { m_text.push_back(TextEvent{false, utf8}); }
    void PushComposition(const std::string& utf8) { m_text.push_back(TextEvent{true, utf8}); }
    std::vector<TextEvent> TakeTextEvents();
    // The committed text of the typing since the last take; compositions are dropped.
    std::string TakeText();

    // While the keyboard is held by a text entry, the key tests above answer no for every key
    // but the mouse buttons, the wheel and the pad's; the entry reads keys through the typing
    // tests.
    void SetKeyboardHeld(bool held) { m_keyboardHeld = held; }
    bool IsKeyboardHeld() const { return m_keyboardHeld; }
    bool isTypingPush(int key);
    bool isTypingDownEdge(int key);
    bool isTypingDown(int key);
    // A press of this frame is used up: the key counts as held from before.
    void ConsumePress(int key) override;
    // The engine took the key's press for itself (Alt+Enter): until the key is released it is
    // neither pressed, held nor released for any reader.
    void Swallow(int key);

private:
    bool Admits(int& key);  // focus, pointer and swap rules shared by the five tests
    void RefreshMouse();

    IInputSource* m_source;
    uint32_t m_repeatDelay = kRepeatDelay;
    std::array<int32_t, vk::kCount> m_state{};
    std::array<uint32_t, vk::kCount> m_pressTime{};
    std::array<bool, vk::kCount> m_swallowed{};
    bool m_mouseRefreshed = false;
    CPoint m_mouse;
    CPoint m_clientMouse;
    float m_scale = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    std::vector<TextEvent> m_text;
    bool m_keyboardHeld = false;
    bool m_typing = false;  // a typing test is asking

    static std::unique_ptr<CInput>& Slot();
};

}  // namespace velmora
