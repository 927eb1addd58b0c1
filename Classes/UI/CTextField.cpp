// The engine's own single-line text entry, drawn over the game above the message layers.
#include "UI/CTextField.h"

#include "GRAPHICS/CSurface.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CTextRenderer.h"
#include "UI/ITextInput.h"
#include "UI/TypedText.h"

#include <algorithm>

namespace velmora {

namespace {

// Runs a one-line text entry over the game. create opens text input and builds the layers, and
// until then poll and onDraw do nothing. Each poll turns input events and keys into edits of
// m_editor, reports a changed text and calls Relayout, which places text, caret and selection for
// onDraw. Composing text stays apart in m_composition until it is committed, and m_selected stands
// for the whole text, never a part. Once Enter finishes the entry, m_closing makes later polls
// return at once.
constexpr uint32_t kBoxColour = 0xFFFFFFFFu;    // ARGB
constexpr uint32_t kFrameColour = 0xFF404040u;
constexpr uint32_t kInkColour = 0xFF000000u;
constexpr uint32_t kSelectionColour = 0xFFA8CCF0u;

// Returns null when the surface cannot be created (a nonzero result), so callers test it. They
// also upload it, after any pixels they add themselves.
std::shared_ptr<ISurface> SolidSurface(int32_t width, int32_t height, uint32_t colour)
{
    auto surface = std::make_shared<CSurface>();
    if (surface->create(std::max(1, width), std::max(1, height), ISurface::PIXEL_ARGB32))
        return nullptr;
    surface->fill(colour);
    return surface;
}

// Counts the composition's characters, which are not in m_editor and so are out of reach of
// CharacterIndex.
size_t CountCharacters(const std::string& text, EncodingKind kind)
{
    size_t count = 0;
    for (size_t pos = 0; pos < text.size(); ++count)
        pos += CharacterLength(text.data(), pos, text.size(), kind);
    return count;
}

}  // namespace

CTextField::CTextField(ITextInput& input, std::function<uint32_t()> clock, EncodingKind kind,
                       std::shared_ptr<CTextRenderer> text, std::shared_ptr<ILayerFactory> layers)
    : m_input(input), m_clock(std::move(clock)), m_text(std::move(text)), m_layers(std::move(layers)), m_editor(kind)
{
}

// Ends the text input that create began; a field never created has none to end.
CTextField::~CTextField()
{
    if (m_open)
        m_input.End();
}

// A second call moves the open field: text input is ended and begun again with the new rectangle.
// MakeBox goes before Relayout, which places the caret layer and uses the text properties made
// there.
void CTextField::create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text)
{
    m_left = x;
    m_top = y;
    m_width = std::max(1, width);
    m_height = std::max(1, height);
    if (m_open) {
        m_input.End();  // moved: the input method hears of the new place
    } else {
        // Set at the first opening only, so moving the field does not restart the Enter delay.
        m_created = m_clock ? m_clock() : 0;
        m_open = true;
    }
    m_input.Begin(CRect(m_left, m_top, m_width, m_height, true));
    // An empty text leaves the editor alone, so a call that only moves the field keeps what was
    // typed.
    if (!text.empty())
        m_editor.SetText(text);
    MakeBox();
    Relayout();
}

void CTextField::selectAll()
{
    // An empty text cannot be selected, so m_selected implies there is something to replace.
    m_selected = !m_editor.GetText().empty();
    m_editor.End();
    Relayout();
}

// Empties the editor, which also puts the caret at 0, ready for the text that takes the
// selection's place. It reports nothing itself; poll notices the difference.
void CTextField::ReplaceSelection()
{
    if (!m_selected)
        return;
    m_selected = false;
    m_editor.SetText(std::string());
}

void CTextField::MakeBox()
{
    if (!m_layers)
        return;
    std::shared_ptr<ISurface> box = SolidSurface(m_width, m_height, kBoxColour);
    if (box) {
        // A one-pixel frame.
        for (int32_t y = 0; y < box->getHeight(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(box->getRow(y));
            // The top and bottom rows are filled whole, the others only at their two ends. This is
            // done in the pixels before the upload.
            if (y == 0 || y == box->getHeight() - 1) {
                std::fill(row, row + box->getWidth(), kFrameColour);
            } else {
                row[0] = kFrameColour;
                row[box->getWidth() - 1] = kFrameColour;
            }
        }
        box->upload();
        m_box = m_layers->createLayer();
        m_box->setSurface(box);
        m_box->setLeft(m_left);
        m_box->setTop(m_top);
    }
    if (std::shared_ptr<ISurface> bar = SolidSurface(2, m_height - 2 * kPadding, kInkColour)) {
        bar->upload();
        m_caret = m_layers->createLayer();
        m_caret->setSurface(bar);
    }
    if (m_text) {
        // The font fills the box less its padding; one line that never wraps.
        CTextRenderer::CProperty& p = m_text->getProperty();
        p.left = p.top = 0;
        // 1048576 pixels, far wider than the box; Relayout scrolls the line and hides what does
        // not fit.
        p.width = 1 << 20;
        p.height = 1 << 20;
        // No room for ruby above; two pixels below the characters keep the underline inside.
        p.rubysize = 0;
        p.spacetop = p.spacemiddle = p.spacebottom = 0;
        // Clamped before the cast, because a uint8_t would wrap: 290 would become 34, and a low
        // box could give a negative size.
        p.size = static_cast<uint8_t>(std::clamp(m_height - 2 * kPadding - 2, 8, 255));
        p.color = kInkColour & 0xFFFFFFu;
        p.style = 0;
        p.align = CTextRenderer::ALIGN_LEFT;
        p.hung = false;
        p.vertical = false;
    }
}

// Lays the page out as the text before the caret, the composition, then the rest. Needed after
// each change to the text, caret, composition or selection, since it alone brings the layers into
// line with them.
void CTextField::Relayout()
{
    if (!m_text)
        return;
    const std::string& text = m_editor.GetText();
    const size_t caret = m_editor.GetCaret();
    m_text->clearPage();
    m_text->addText(text.substr(0, caret).c_str());
    if (!m_composition.empty()) {
        CTextRenderer::CProperty& p = m_text->getProperty();
        // The underline is on only while the composition is added, so the committed text on both
        // sides stays plain.
        p.style |= CTextRenderer::STYLE_UNDERLINE;
        m_text->addText(m_composition.c_str());
        p.style &= ~static_cast<uint32_t>(CTextRenderer::STYLE_UNDERLINE);
    }
    m_text->addText(text.substr(caret).c_str());
    m_text->refreshLayout();

    // The caret stands before the character that follows the composition.
    const int32_t caretIndex = static_cast<int32_t>(m_editor.CharacterIndex(caret) +
                                                    CountCharacters(m_composition, m_editor.GetEncoding()));
    int32_t end = 0;
    bool found = false;
    const auto& lines = m_text->getLines();
    for (const auto& line : lines) {
        for (const auto& block : line->blocks()) {
            for (const auto& character : block->body()) {
                const int32_t x = block->blockX() + character->charX();
                // With 3 characters before the caret and 2 composing, caretIndex is 5, the sixth
                // character, which is the first one after the composition.
                if (character->index() == caretIndex && !found) {
                    m_caretX = x;
                    found = true;
                }
                end = std::max(end, x + character->advance());
            }
        }
    }
    // No character has that index when the caret is at the end of the text; it then stands after
    // the last one, or at 0 in an empty field.
    if (!found)
        m_caretX = end;

    // Scroll as little as keeps the caret inside the box.
    const int32_t inner = std::max(1, m_width - 2 * kPadding - 2);
    // With inner 100 and the caret at 130, the scroll goes from 0 to 30; when the caret returns to
    // 20, the next test brings it to 20.
    if (m_caretX - m_scroll > inner)
        m_scroll = m_caretX - inner;
    if (m_caretX < m_scroll)
        m_scroll = m_caretX;
    // Deleting can leave the text shorter than the scroll allows for: with end at 80 and inner
    // 100, the scroll goes back to 0.
    m_scroll = std::clamp(m_scroll, 0, std::max(0, end - inner));
    // Characters that do not fit wholly inside the box are not drawn.
    for (const auto& line : lines) {
        for (const auto& block : line->blocks()) {
            for (const auto& character : block->body()) {
                const int32_t x = block->blockX() + character->charX() - m_scroll;
                // Needs the final scroll, so it cannot join the loop above. The extra 2 are the
                // pixels that inner leaves out of the padded width.
                character->setVisible(x >= 0 && x + character->advance() <= inner + 2);
            }
        }
    }
    m_text->setLeft(m_left + kPadding - m_scroll);
    m_text->setTop(m_top + (m_height - m_text->getProperty().lineHeight()) / 2);
    if (m_caret) {
        m_caret->setLeft(m_left + kPadding + m_caretX - m_scroll);
        m_caret->setTop(m_top + kPadding);
    }
    // Made anew each time because its width follows the visible text: an end of 60 without scroll
    // gives a band of 62.
    m_selection.reset();
    if (m_selected && m_layers) {
        if (std::shared_ptr<ISurface> band =
                SolidSurface(std::min(end - m_scroll, inner) + 2, m_height - 2 * kPadding, kSelectionColour)) {
            band->upload();
            m_selection = m_layers->createLayer();
            m_selection->setSurface(band);
            m_selection->setLeft(m_left + kPadding);
            m_selection->setTop(m_top + kPadding);
        }
    }
}

void CTextField::Changed()
{
    if (m_onChange)
        m_onChange(m_editor.GetText());
}

// Returns whether a key was handled, not whether the text changed, so that caret moves are laid
// out too. Several keys in one frame act in the table's order, and the first one uses up the
// selection.
bool CTextField::HandleKeys()
{
    static const struct {
        int key;
        void (CLineEditor::*edit)();
    } kEdits[] = {
        {vk::kBack, &CLineEditor::Backspace}, {vk::kDelete, &CLineEditor::Delete},
        {vk::kLeft, &CLineEditor::Left},      {vk::kRight, &CLineEditor::Right},
        {vk::kHome, &CLineEditor::Home},      {vk::kEnd, &CLineEditor::End},
    };
    bool changed = false;
    for (const auto& entry : kEdits) {
        if (!m_input.IsKeyPush(entry.key))
            continue;
        changed = true;
        // A selection goes whole under Backspace and Delete; a caret key only ends it.
        const bool erases = entry.key == vk::kBack || entry.key == vk::kDelete;
        if (m_selected && erases)
            ReplaceSelection();
        else if (m_selected)
            m_selected = false;
        else
            (m_editor.*entry.edit)();
    }
    if (m_input.IsKeyDown(vk::kControl) && m_input.IsKeyPush(vk::kA + ('V' - 'A'))) {
        // The selection goes before the insertion, so its bytes count as free room and the new
        // text is not erased with it.
        ReplaceSelection();
        const std::string pasted = TypedTextToGame(m_input.GetClipboardText(), m_editor.GetEncoding());
        const size_t kept = m_editor.Insert(pasted);
        // Reports the bytes kept and the bytes offered, both in the game's encoding.
        if (kept < pasted.size() && m_onPasteCut)
            m_onPasteCut(kept, pasted.size());
        changed = true;
    }
    return changed;
}

// Takes events first, then keys, then reports, lays out and looks at Enter last, so Enter finishes
// with this frame's typing included. HandleKeys stands left of the || because typed text would
// otherwise keep it from running.
void CTextField::poll()
{
    if (!m_open || m_closing)
        return;
    // Compared after all edits, so a frame reports its net change once, and typing undone within
    // the frame reports nothing.
    const std::string before = m_editor.GetText();
    bool moved = false;
    for (const ITextInput::Event& event : m_input.TakeEvents()) {
        const std::string text = TypedTextToGame(event.utf8, m_editor.GetEncoding());
        // An event without text, such as a composition emptied again, leaves the selection alone.
        if (!text.empty())
            ReplaceSelection();
        // A composition replaces the previous one whole and stays out of m_editor, so m_onChange
        // does not receive unfinished text.
        if (event.composition) {
            m_composition = text;
        } else {
            m_editor.Insert(text);
            m_composition.clear();
        }
        moved = true;
    }
    // While the input method composes, the editing keys are its own.
    if (m_composition.empty())
        moved = HandleKeys() || moved;
    if (m_editor.GetText() != before)
        Changed();
    if (moved)
        Relayout();
    if (m_composition.empty() && m_input.IsKeyDownEdge(vk::kReturn)) {
        // Used up either way: an Enter in the first second does nothing at all, and the one
        // that finishes must not also end a click wait after the tag.
        m_input.ConsumeKey(vk::kReturn);
        const uint32_t now = m_clock ? m_clock() : 0;
        if (now - m_created > kEnterDelay && m_onEnter) {
            // Set before the callbacks, so a poll made from inside them returns at once. Without
            // m_onEnter the field stays open for editing.
            m_closing = true;
            Changed();  // the variable holds the text even when nothing was typed
            m_onEnter();
        }
    }
}

void CTextField::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (!m_open)
        return;
    // The selection band goes between box and text, so the characters stay visible on it.
    if (m_box)
        m_box->draw(worldMatrix, alpha);
    if (m_selection)
        m_selection->draw(worldMatrix, alpha);
    if (m_text)
        m_text->draw(worldMatrix, alpha);
    if (m_caret)
        m_caret->draw(worldMatrix, alpha);
}

}  // namespace velmora
