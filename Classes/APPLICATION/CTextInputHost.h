// Typing for the text entries: the input object's keys and text, the window system's input method.
#pragma once

#include "UI/ITextInput.h"

namespace velmora {

class CInput;
class IWindowSystem;

// Text input is on while at least one entry has begun and not ended. The entries' rectangles
// are game pixels; the input method is told client pixels through the input object's mapping.
class CTextInputHost final : public ITextInput {
public:
    CTextInputHost(CInput& input, IWindowSystem& system) : m_input(input), m_system(system) {}
    ~CTextInputHost() override;

    void Begin(const CRect& area) override;
    void End() override;
    std::vector<Event> TakeEvents() override;
    bool IsKeyPush(int key) override;
    bool IsKeyDownEdge(int key) override;
    bool IsKeyDown(int key) override;
    void ConsumeKey(int key) override;
    std::string GetClipboardText() override;

    bool IsOn() const { return m_users > 0; }

private:
    CInput& m_input;
    IWindowSystem& m_system;
    int m_users = 0;
};

}  // namespace velmora
