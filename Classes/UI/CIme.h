// The in-layer editor: committed and composing text drawn by the current message layer.
#pragma once

#include "UI/CLineEditor.h"
#include "UI/IIme.h"

#include <string>

namespace velmora {

class ITextInput;

// Draws into the message layer's page: the committed text, the composition underlined, and
// "_" as the cursor. Typing is read once a frame by poll(); Backspace removes the last whole
// character, Enter reports the text and finishes. The input method keeps its own candidate
// window: none is drawn here.
class CIme final : public IIme {
public:
    explicit CIme(ITextInput& input) : m_input(input) {}
    ~CIme() override;
    CIme(const CIme&) = delete;
    CIme& operator=(const CIme&) = delete;

    void start(std::shared_ptr<CTextRenderer> renderer, int32_t x, int32_t y, const std::string& text) override;
    std::string getText() const override { return m_text.GetText(); }
    void setOnChange(ChangeAction action) override { m_onChange = std::move(action); }
    void setOnEnter(EnterAction action) override { m_onEnter = std::move(action); }

    // One frame of typing; nothing once finished.
    void poll();
    // Tells the change and draws the page again.
    void refresh();
    // No renderer, no text; text input is turned off.
    void reset();

    bool isFinished() const { return m_finished; }
    const std::string& getComposition() const { return m_composition; }

private:
    ITextInput& m_input;
    std::shared_ptr<CTextRenderer> m_renderer;
    CLineEditor m_text;  // the committed text; its caret stays at the end
    ChangeAction m_onChange;
    EnterAction m_onEnter;
    bool m_finished = false;
    bool m_inputOn = false;
    std::string m_composition;  // in the game's encoding
};

}  // namespace velmora
