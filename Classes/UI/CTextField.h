// The engine's own single-line text entry, drawn over the game above the message layers.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/ILayer.h"
#include "UI/CLineEditor.h"
#include "UI/ITextField.h"

#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CTextRenderer;
class ITextInput;

// A white box with a dark frame, the text in black, the composition underlined at the caret,
// and a caret bar. Coordinates are game pixels. Typing is read once a frame by poll(): text
// and composition from the input method; Backspace, Delete, Left, Right, Home, End, Ctrl+V
// (the clipboard) and Enter, which finishes once a second has passed since create(). The
// whole text may be selected (shown on a light-blue band): then typing, a composition or a
// paste replaces it, Backspace and Delete empty the field, a caret key only ends the selection,
// and Enter keeps it.
class CTextField final : public CDisplayObject, public ITextField {
public:
    static constexpr uint32_t kEnterDelay = 1000;  // ms after creation before Enter counts
    static constexpr int32_t kPadding = 3;          // between the frame and the text

    // `clock` gives the engine's time in ms. `text` draws the characters and `layers` makes
    // the box and caret; without them the field edits but draws nothing.
    CTextField(ITextInput& input, std::function<uint32_t()> clock, EncodingKind kind,
               std::shared_ptr<CTextRenderer> text = nullptr, std::shared_ptr<ILayerFactory> layers = nullptr);
    ~CTextField() override;
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    void create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) override;
    // Selects the whole text (nothing when it is empty).
    void selectAll();
    int32_t getLeft() const override { return m_left; }
    int32_t getTop() const override { return m_top; }
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    std::string getText() const override { return m_editor.GetText(); }
    void setOnChange(ChangeAction action) override { m_onChange = std::move(action); }
    void setOnEnter(EnterAction action) override { m_onEnter = std::move(action); }
    // A paste that did not fit whole: the bytes kept and the bytes the clipboard gave (in the
    // game's encoding).
    using PasteCutAction = std::function<void(size_t kept, size_t pasted)>;
    void setOnPasteCut(PasteCutAction action) { m_onPasteCut = std::move(action); }

    // One frame of typing.
    void poll();
    const CLineEditor& GetEditor() const { return m_editor; }
    const std::string& GetComposition() const { return m_composition; }
    bool IsClosing() const { return m_closing; }

protected:
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    // The edit the frame's keys ask for; true when the text or caret changed.
    bool HandleKeys();
    // Empties the field when its text is selected, before what replaces it.
    void ReplaceSelection();
    void Changed();
    void MakeBox();
    // Lays the text out again and scrolls it so that the caret shows.
    void Relayout();

    ITextInput& m_input;
    std::function<uint32_t()> m_clock;
    std::shared_ptr<CTextRenderer> m_text;
    std::shared_ptr<ILayerFactory> m_layers;
    int32_t m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    ChangeAction m_onChange;
    EnterAction m_onEnter;
    PasteCutAction m_onPasteCut;
    uint32_t m_created = 0;
    bool m_open = false;     // create() ran: text input is on
    bool m_closing = false;  // Enter finished the entry; nothing more is read
    CLineEditor m_editor;
    std::string m_composition;  // in the game's encoding, shown at the caret
    int32_t m_scroll = 0;       // pixels of text hidden left of the box
    int32_t m_caretX = 0;       // from the text's start
    std::shared_ptr<ILayer> m_box;
    std::shared_ptr<ILayer> m_caret;
    bool m_selected = false;
    std::shared_ptr<ILayer> m_selection;  // the band behind a selected text
};

}  // namespace velmora
