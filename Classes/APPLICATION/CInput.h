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
    void GetMousePoint(int32_t& x, int32_t& y) override;

    CPoint getMousePoint();        // game pixels
    CPoint getClientMousePoint();  // window client pixels

    // The window-to-game mapping, set by the screen layout:
    // game = floor((client - offset) * scale + 0.5).
    void setMapping(float scale) { m_scale = scale; }
    void setOffset(float x, float y) { m_offsetX = x; m_offsetY = y; }
    float getScale() const { return m_scale; }
    float getOffsetX() const { return m_offsetX; }
    float getOffsetY() const { return m_offsetY; }

    int32_t getState(int key) const;

    // Committed text typed since the last TakeText (for text entry fields).
    void PushText(const std::string& utf8) { m_text += utf8; }
    std::string TakeText();

private:
    bool Admits(int& key);  // focus, pointer and swap rules shared by the five tests
    void RefreshMouse();

    IInputSource* m_source;
    uint32_t m_repeatDelay = kRepeatDelay;
    std::array<int32_t, vk::kCount> m_state{};
    std::array<uint32_t, vk::kCount> m_pressTime{};
    bool m_mouseRefreshed = false;
    CPoint m_mouse;
    CPoint m_clientMouse;
    float m_scale = 1.0f;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    std::string m_text;

    static std::unique_ptr<CInput>& Slot();
};

}  // namespace velmora
