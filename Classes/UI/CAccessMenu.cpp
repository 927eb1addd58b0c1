// The accessibility menu: its rows, their layout, and the player's keys, pad and mouse on it.
#include "UI/CAccessMenu.h"

#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CTextRenderer.h"
#include "UI/OverlayDrawing.h"
#include "VARIABLES/CVariables.h"
#include "VARIABLES/CVariant.h"

#include <algorithm>

namespace velmora {

namespace {

// ARGB. A dark box over the dimmed game; the focused row is blue. RGB of the text.
constexpr uint32_t kDimColour = 0x80000000u;
constexpr uint32_t kBoxColour = 0xF0202428u;
constexpr uint32_t kFrameColour = 0xFFB0B0B0u;
constexpr uint32_t kFocusColour = 0xFF3A6EA5u;
constexpr uint32_t kInk = 0xFFFFFFu;

// The call stands left of the ||, so each key in the list is asked even after one has answered
// yes. With the operands swapped, the first hit would skip the rest.
bool AnyPush(IInput& input, std::initializer_list<int> keys)
{
    bool pushed = false;
    for (int key : keys)
        pushed = input.isPush(key) || pushed;
    return pushed;
}

// Asks each key in the same way as AnyPush, but for the moment of pressing.
bool AnyDownEdge(IInput& input, std::initializer_list<int> keys)
{
    bool pressed = false;
    for (int key : keys)
        pressed = input.isDownEdge(key) || pressed;
    return pressed;
}

}  // namespace

// Both languages must list the same variables and values in the same order, as only the labels and
// names are translated. In a row, names[i] is what the player reads for values[i], so the two
// lists must keep equal lengths. The unset text has to be one of the values, or a fresh setting
// would match none of them. The empty variable in the last row is what makes it close the menu.
std::vector<CAccessMenu::Row> CAccessMenu::StandardRows(bool japanese)
{
    const std::vector<std::string> offOn{"0", "1"};
    if (japanese) {
        const std::vector<std::string> offOnNames{"オフ", "オン"};
        return {
            {"読み上げ", "s.pref.selfvoicing", offOn, offOnNames, "0"},
            {"読み上げの速さ", "s.pref.speech.rate", {"-50", "-25", "0", "25", "50", "100"},
             {"-50", "-25", "標準", "+25", "+50", "+100"}, "0"},
            {"読み上げの音量", "s.pref.speech.volume", {"25", "50", "75", "100"}, {"25 %", "50 %", "75 %", "100 %"},
             "100"},
            {"字幕", "s.pref.captions", offOn, offOnNames, "0"},
            {"文字の書体", "s.pref.text.font", {"game", "dejavu", "opendyslexic"},
             {"ゲームのまま", "DejaVu Sans", "OpenDyslexic"}, "game"},
            {"文字の大きさ", "s.pref.text.scale", {"100", "125", "150", "200"}, {"100 %", "125 %", "150 %", "200 %"},
             "100"},
            {"ハイコントラスト", "s.pref.text.contrast", offOn, offOnNames, "0"},
            {"閉じる", "", {}, {}, ""},
        };
    }
    const std::vector<std::string> offOnNames{"Off", "On"};
    return {
        {"Self-voicing", "s.pref.selfvoicing", offOn, offOnNames, "0"},
        {"Reading speed", "s.pref.speech.rate", {"-50", "-25", "0", "25", "50", "100"},
         {"-50", "-25", "Normal", "+25", "+50", "+100"}, "0"},
        {"Reading volume", "s.pref.speech.volume", {"25", "50", "75", "100"}, {"25 %", "50 %", "75 %", "100 %"},
         "100"},
        {"Captions", "s.pref.captions", offOn, offOnNames, "0"},
        {"Text font", "s.pref.text.font", {"game", "dejavu", "opendyslexic"},
         {"The game's", "DejaVu Sans", "OpenDyslexic"}, "game"},
        {"Text size", "s.pref.text.scale", {"100", "125", "150", "200"}, {"100 %", "125 %", "150 %", "200 %"},
         "100"},
        {"High contrast", "s.pref.text.contrast", offOn, offOnNames, "0"},
        {"Close", "", {}, {}, ""},
    };
}

// English takes the defaults of Title; the Japanese pause is a full stop with no space after it.
CAccessMenu::Title CAccessMenu::StandardTitle(bool japanese)
{
    return japanese ? Title{"アクセシビリティ", "。"} : Title();
}

// Nothing is laid out here: rows get their rectangles and texts in Open, which has to run before
// Poll. Sizes below 1 are raised to 1.
CAccessMenu::CAccessMenu(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t gameWidth,
                         int32_t gameHeight, CVariables& variables, std::vector<Row> rows, Title title)
    : m_makeText(std::move(text)), m_layers(std::move(layers)), m_gameWidth(std::max(1, gameWidth)),
      m_gameHeight(std::max(1, gameHeight)), m_variables(variables), m_rows(std::move(rows)),
      m_titleText(std::move(title))
{
}

CAccessMenu::~CAccessMenu() = default;

// Compares as text and exactly, after replacing an unset or empty variable by the row's unset
// value. An unset text scale reads as "100" and gives 0, while a stored 110 is in no list and
// gives -1.
int CAccessMenu::ValueIndex(const Row& row) const
{
    const CVariant* value = m_variables.Find(row.variable);
    std::string text = value ? value->ToString() : std::string();
    if (text.empty())
        text = row.unset;
    for (size_t i = 0; i < row.values.size(); ++i) {
        if (row.values[i] == text)
            return static_cast<int>(i);
    }
    return -1;
}

// An index past the end gives an empty string, and the closing row gives its bare label. A value
// outside the row's list is shown as the variable holds it. ShowRow cuts the label and the two
// characters ": " off this text again, so the separator can't change here alone.
std::string CAccessMenu::RowText(size_t index) const
{
    if (index >= m_rows.size())
        return std::string();
    const Row& row = m_rows[index];
    if (row.variable.empty())
        return row.label;
    const int value = ValueIndex(row);
    const std::string name = value >= 0 && static_cast<size_t>(value) < row.names.size()
                                 ? row.names[static_cast<size_t>(value)]
                                 : m_variables.GetString(row.variable);
    return row.label + ": " + name;
}

// Wraps at both ends; adding count keeps the left side of % from going negative. With six values,
// stepping on from 5 gives (5 + 1 + 6) % 6 = 0, and back from 0 gives 5. When the variable matches
// no value, stepping on takes the first and stepping back the last. The index isn't checked, so
// callers pass a valid row.
void CAccessMenu::Step(size_t index, int direction)
{
    const Row& row = m_rows[index];
    if (row.variable.empty() || row.values.empty())
        return;
    const int count = static_cast<int>(row.values.size());
    const int current = ValueIndex(row);
    const int next = current < 0 ? (direction > 0 ? 0 : count - 1) : (current + direction + count) % count;
    const std::string& value = row.values[static_cast<size_t>(next)];
    // Numeric values are stored as integers, names such as "dejavu" as strings. Numeric entries in
    // a row should be whole numbers within int, since stoi drops a fraction and throws on
    // overflow.
    if (CVariant::TextIsNumeric(value))
        m_variables.SetInt(row.variable, std::stoi(value));
    else
        m_variables.SetString(row.variable, value);
}

// Builds the whole menu anew from the game's size and the variables, so it can be called for each
// opening. The focus is set first because ShowRow and Announce depend on it.
void CAccessMenu::Open()
{
    m_focus = 0;
    m_pointer.Reset();
    // The text follows the game's height, smaller where every row would not fit.
    const int32_t count = static_cast<int32_t>(m_rows.size());
    m_size = std::clamp(m_gameHeight / 20, 14, 28);
    // One slot per row plus one for the title, and padding above and below. With eight rows in a
    // 240-pixel game the size starts at 14 and needs 9 * 24 + 2 * 10 = 236, over the 232 allowed;
    // 13 needs 9 * 22 + 2 * 9 = 216 and is kept.
    auto boxHeight = [count](int32_t size) { return (count + 1) * (size * 7 / 4) + 2 * (size * 3 / 4); };
    // Stops at 8 even if the rows still don't fit; the box height is then capped at the game's
    // height below.
    while (m_size > 8 && boxHeight(m_size) > m_gameHeight - 8)
        --m_size;
    const int32_t rowHeight = m_size * 7 / 4;
    const int32_t padding = m_size * 3 / 4;
    // Half the game's width or 18 times the text size, whichever is more, but at least 8 pixels
    // stay free on each side. At 640 by 480 the size is 24, so the box is 432 wide.
    const int32_t width = std::min(m_gameWidth - 16, std::max(m_size * 18, m_gameWidth / 2));
    const int32_t height = std::min(m_gameHeight, boxHeight(m_size));
    m_box = CRect((m_gameWidth - width) / 2, (m_gameHeight - height) / 2, width, height, true);

    m_dim = MakePlate(m_layers.get(), m_gameWidth, m_gameHeight, kDimColour, kDimColour, 0);
    m_frame = MakePlate(m_layers.get(), width, height, kBoxColour, kFrameColour, 1);
    if (m_frame) {
        m_frame->setLeft(m_box.getLeft());
        m_frame->setTop(m_box.getTop());
    }
    OverlayText style;
    style.size = m_size;
    style.colour = kInk;
    style.width = width - 2 * padding;
    m_title = m_makeText ? m_makeText() : nullptr;
    if (m_title) {
        LayOutText(*m_title, m_titleText.text, style);
        m_title->setLeft(m_box.getLeft() + padding);
        m_title->setTop(m_box.getTop() + padding + (rowHeight - m_size) / 2);
    }
    m_shown.assign(m_rows.size(), Shown());
    for (size_t i = 0; i < m_rows.size(); ++i) {
        // Slot 0 belongs to the title, so row i stands in slot i + 1.
        const int32_t top = m_box.getTop() + padding + rowHeight * static_cast<int32_t>(i + 1);
        m_shown[i].rect = CRect(m_box.getLeft() + padding / 2, top, width - padding, rowHeight, true);
        m_shown[i].label = m_makeText ? m_makeText() : nullptr;
        m_shown[i].value = m_makeText ? m_makeText() : nullptr;
        ShowRow(i);
    }
    Announce(true);
}

// Redraws one row from m_focus and its variable, inside the rectangle Open gave it. Only the
// focused row has a plate, so a focus move needs this call for the old row as well as the new one,
// after m_focus has changed.
void CAccessMenu::ShowRow(size_t index)
{
    Shown& shown = m_shown[index];
    const Row& row = m_rows[index];
    const bool focused = index == m_focus;
    const CRect& rect = shown.rect;
    shown.plate = focused ? MakePlate(m_layers.get(), rect.getWidth(), rect.getHeight(), kFocusColour, kInk, 1)
                          : nullptr;
    if (shown.plate) {
        shown.plate->setLeft(rect.getLeft());
        shown.plate->setTop(rect.getTop());
    }
    const int32_t padding = m_size / 2;
    const int32_t top = rect.getTop() + (rect.getHeight() - m_size) / 2;
    OverlayText style;
    style.size = m_size;
    style.colour = kInk;
    style.width = rect.getWidth() - 2 * padding;
    if (shown.label) {
        LayOutText(*shown.label, row.label, style);
        shown.label->setLeft(rect.getLeft() + padding);
        shown.label->setTop(top);
    }
    if (shown.value) {
        // "Captions: On" loses 8 + 2 characters and leaves "On". The closing row has no separator,
        // so the same cut would start past the end of its text and throw; it gets an empty value
        // instead.
        const std::string text = row.variable.empty() ? std::string() : RowText(index).substr(row.label.size() + 2);
        const int32_t textWidth = LayOutText(*shown.value, text, style);
        shown.value->setLeft(rect.getLeft() + rect.getWidth() - padding - textWidth);
        shown.value->setTop(top);
    }
}

// Does nothing without a listener or rows. With the title it says, for example, "Accessibility.
// Self-voicing: Off".
void CAccessMenu::Announce(bool withTitle)
{
    if (!m_announce || m_rows.empty())
        return;
    m_announce(withTitle ? m_titleText.text + m_titleText.pause + RowText(m_focus) : RowText(m_focus));
}

// Takes the pointer first, then the keys that close, move, step and activate, and redraws at the
// end only what changed. A menu without rows reports itself closed at once, which also keeps the
// modulo by the row count below from dividing by zero.
bool CAccessMenu::Poll(IInput& input, const std::vector<int>& closeKeys)
{
    if (m_rows.empty())
        return true;
    const size_t before = m_focus;
    bool changed = false;
    bool close = false;

    std::vector<CRect> rects;
    for (const Shown& shown : m_shown)
        rects.push_back(shown.rect);
    // The rectangles are in row order, so a result of 0 or more is used directly as a row index; a
    // negative one means no row was activated.
    int activate = m_pointer.Poll(input, rects, m_focus);
    if (activate >= 0)
        m_focus = static_cast<size_t>(activate);
    for (int key : closeKeys)
        close = input.isDownEdge(key) || close;
    close = AnyDownEdge(input, {vk::kEscape, vk::kPadB, vk::kRButton}) || close;

    const size_t count = m_rows.size();
    // The count is added before 1 is taken off because the index is unsigned: from row 0 of 8, Up
    // gives (0 + 8 - 1) % 8 = 7.
    if (AnyPush(input, {vk::kUp, vk::kPadUp, vk::kPadLStickUp}))
        m_focus = (m_focus + count - 1) % count;
    if (AnyPush(input, {vk::kDown, vk::kPadDown, vk::kPadLStickDown}))
        m_focus = (m_focus + 1) % count;
    if (AnyPush(input, {vk::kLeft, vk::kPadLeft, vk::kPadLStickLeft})) {
        Step(m_focus, -1);
        changed = true;
    }
    if (AnyPush(input, {vk::kRight, vk::kPadRight, vk::kPadLStickRight})) {
        Step(m_focus, 1);
        changed = true;
    }
    // Read after the movement keys, so Enter in the same frame acts on the row just reached, and
    // takes the place of a clicked row.
    if (AnyDownEdge(input, {vk::kReturn, vk::kSpace, vk::kPadA}))
        activate = static_cast<int>(m_focus);
    if (activate >= 0) {
        if (m_rows[static_cast<size_t>(activate)].variable.empty()) {
            close = true;
        } else {
            Step(static_cast<size_t>(activate), 1);
            changed = true;
        }
    }
    // Closing skips the redraw and the announcement, but a value stepped in this frame is already
    // in its variable.
    if (close)
        return true;
    if (m_focus != before)
        ShowRow(before);
    if (m_focus != before || changed) {
        ShowRow(m_focus);
        Announce(false);
    }
    return false;
}

// Back to front: dimming, box, title, then each row's plate under its texts. Plates and texts may
// be null, as before Open or without a text factory.
void CAccessMenu::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    for (const auto& layer : {m_dim, m_frame}) {
        if (layer)
            layer->draw(worldMatrix, alpha);
    }
    if (m_title)
        m_title->draw(worldMatrix, alpha);
    for (const Shown& shown : m_shown) {
        if (shown.plate)
            shown.plate->draw(worldMatrix, alpha);
        if (shown.label)
            shown.label->draw(worldMatrix, alpha);
        if (shown.value)
            shown.value->draw(worldMatrix, alpha);
    }
}

}  // namespace velmora
