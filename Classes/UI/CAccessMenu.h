// The accessibility menu the engine draws over the game: the player's settings for reading
// aloud, captions and text, changed by keyboard, pad or mouse.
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
class CVariables;
class IInput;

// A titled box over the dimmed game, one row a setting and a last row that closes it. Each
// setting's row names the setting and its value; changing it sets the player's variable at
// once (s. variables, kept for the next run). Up and Down (the D-pad, the left stick) move the
// focus; Left and Right step the value back and on; Enter (the pad's A) steps it on, or closes
// on the last row; Escape, the right button and the pad's B close. The pointer focuses the row
// under it, and a click on a row does what Enter does. A variable holding none of its row's
// values shows as it is, and stepping it starts from the first value. Text is UTF-8;
// coordinates are game pixels.
class CAccessMenu final : public CDisplayObject {
public:
    struct Row {
        std::string label;
        std::string variable;             // empty: the row that closes the menu
        std::vector<std::string> values;  // what the variable can become
        std::vector<std::string> names;   // what the player reads for each value
        std::string unset;                // the value an unset or empty variable stands for
    };
    // The engine's rows: self-voicing with its reading speed and volume, captions, the text
    // font, size and contrast, then Close; in Japanese or English.
    static std::vector<Row> StandardRows(bool japanese);
    // The menu's title, and what stands between it and the first row when both are said.
    struct Title {
        std::string text = "Accessibility";
        std::string pause = ". ";
    };
    static Title StandardTitle(bool japanese);

    using TextFactory = std::function<std::shared_ptr<CTextRenderer>()>;  // UTF-8 renderers
    // `variables` hold the settings and outlive the menu.
    CAccessMenu(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t gameWidth, int32_t gameHeight,
                CVariables& variables, std::vector<Row> rows, Title title);
    ~CAccessMenu() override;
    CAccessMenu(const CAccessMenu&) = delete;
    CAccessMenu& operator=(const CAccessMenu&) = delete;

    // Told what the player should hear: the menu's title with the focused row on opening, then
    // the focused row whenever the focus or its value changes.
    void SetAnnounce(std::function<void(const std::string& text)> announce) { m_announce = std::move(announce); }

    // Focus on the first row; what the rows show is read from the variables again.
    void Open();
    // One frame of the player's keys, pad and mouse; true once the player closes the menu.
    // `closeKeys` close it too (the keys that open it).
    bool Poll(IInput& input, const std::vector<int>& closeKeys);

    // "Captions: On": what the row reads as now.
    std::string RowText(size_t index) const;

protected:
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    struct Shown {
        CRect rect;
        std::shared_ptr<ILayer> plate;
        std::shared_ptr<CTextRenderer> label;
        std::shared_ptr<CTextRenderer> value;
    };
    // The index of the variable's value among its row's values; -1 for none of them.
    int ValueIndex(const Row& row) const;
    void Step(size_t index, int direction);
    void ShowRow(size_t index);
    void Announce(bool withTitle);

    TextFactory m_makeText;
    std::shared_ptr<ILayerFactory> m_layers;
    int32_t m_gameWidth, m_gameHeight;
    CVariables& m_variables;
    std::vector<Row> m_rows;
    Title m_titleText;
    std::function<void(const std::string&)> m_announce;

    int32_t m_size = 16;  // of the text
    CRect m_box;
    std::shared_ptr<ILayer> m_dim, m_frame;
    std::shared_ptr<CTextRenderer> m_title;
    std::vector<Shown> m_shown;
    size_t m_focus = 0;
    COverlayPointer m_pointer;
};

}  // namespace velmora
