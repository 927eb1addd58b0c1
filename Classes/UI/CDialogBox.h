// The dialog tag's message box, drawn in the game window with the engine's own fonts.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/ILayer.h"
#include "UI/OverlayDrawing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CTextRenderer;
class IInput;

// The dialog box's button words (UTF-8); English unless set.
struct DialogLabels {
    std::string yes = "Yes", no = "No", ok = "OK";
};

// A box centred over the dimmed game picture: a title bar, the message wrapped to the box, and
// an OK button or Yes and No. The focused button is the highlighted one (OK, or Yes, at first);
// Enter or Space presses it, Left, Right and Tab move the focus, Escape answers No (or OK), Y
// and N answer Yes and No. The mouse focuses the button under the pointer, and a press and a
// release on the same button press it. Coordinates are game pixels; text is UTF-8.
class CDialogBox final : public CDisplayObject {
public:
    enum Answer { kOpen, kYes, kNo };  // OK answers kYes
    // Makes a text renderer for UTF-8 text (one per title, message and button).
    using TextFactory = std::function<std::shared_ptr<CTextRenderer>()>;

    CDialogBox(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t screenWidth, int32_t screenHeight);
    ~CDialogBox() override;
    CDialogBox(const CDialogBox&) = delete;
    CDialogBox& operator=(const CDialogBox&) = delete;

    using Labels = DialogLabels;
    // The words of the desktop's language (EnvironmentIsJapanese): Japanese or English.
    static Labels DesktopLabels();

    void Open(const std::string& title, const std::string& message, bool yesNo, const Labels& labels = Labels());
    // One frame of the player's keys and mouse; the answer once the box is answered.
    Answer Poll(IInput& input);

    // Where the parts stand, for tests and the pointer.
    const CRect& GetBox() const { return m_box; }
    CRect GetButton(size_t index) const;
    size_t GetButtonCount() const { return m_buttons.size(); }
    size_t GetFocus() const { return m_focus; }

protected:
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    struct Button {
        std::string label;
        Answer answer = kYes;
        CRect rect;
        std::shared_ptr<CTextRenderer> text;
        std::shared_ptr<ILayer> face;  // the button's plate, as focused or not
    };

    std::shared_ptr<ILayer> Plate(int32_t width, int32_t height, uint32_t fill, uint32_t frame, int32_t frameWidth);
    // Lays one line of `text` out at `size` in `colour`; returns its width.
    int32_t SetText(CTextRenderer& renderer, const std::string& text, int32_t size, uint32_t colour, int32_t width);
    void ShowFocus();

    TextFactory m_makeText;
    std::shared_ptr<ILayerFactory> m_layers;
    int32_t m_screenWidth, m_screenHeight;
    CRect m_box;
    std::shared_ptr<ILayer> m_dim;
    std::shared_ptr<ILayer> m_frame;
    std::shared_ptr<ILayer> m_titleBar;
    std::shared_ptr<CTextRenderer> m_title;
    std::shared_ptr<CTextRenderer> m_message;
    std::vector<Button> m_buttons;
    size_t m_focus = 0;
    COverlayPointer m_pointer;
};

}  // namespace velmora
