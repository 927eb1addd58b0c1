// The in-layer editor: committed and composing text drawn by the current message layer.
#include "UI/CIme.h"

#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CTextRenderer.h"
#include "UI/ITextInput.h"
#include "UI/TypedText.h"

namespace velmora {

// Lets the player type a line of text directly into a message layer. start takes the renderer and
// opens the text input, poll then applies the waiting input events and editing keys, and refresh
// redraws the page after each change. Enter reports the text, marks the edit finished and calls
// the enter callback. reset ends the input and lets go of the renderer; start and the destructor
// both go through it.
CIme::~CIme() { reset(); }

void CIme::start(std::shared_ptr<CTextRenderer> renderer, int32_t, int32_t, const std::string& text)
{
    // An edit still running is closed first. With no renderer the editor then stays idle, and poll
    // returns at once.
    reset();
    if (!renderer)
        return;
    m_renderer = std::move(renderer);
    m_text = CLineEditor(m_renderer->getEncoding());
    m_text.SetText(text);
    const CTextRenderer::CProperty& p = m_renderer->getProperty();
    m_input.Begin(CRect(p.left, p.top, p.width, p.lineHeight(), true));
    m_inputOn = true;
    refresh();
}

void CIme::reset()
{
    m_renderer.reset();
    m_finished = false;
    m_text.SetText(std::string());
    m_composition.clear();
    // End is called only for an input that Begin opened.
    if (m_inputOn)
        m_input.End();
    m_inputOn = false;
}

void CIme::poll()
{
    if (m_finished || !m_renderer)
        return;
    bool changed = false;
    for (const ITextInput::Event& event : m_input.TakeEvents()) {
        const std::string text = TypedTextToGame(event.utf8, m_text.GetEncoding());
        if (event.composition) {
            // Composing text replaces the previous composition, whereas committed text is inserted
            // and ends it.
            m_composition = text;
        } else {
            m_text.Insert(text);
            m_composition.clear();
        }
        changed = true;
    }
    // While the input method composes, the editing keys are its own.
    if (m_composition.empty()) {
        if (m_input.IsKeyPush(vk::kBack) && !m_text.GetText().empty()) {
            m_text.Backspace();
            changed = true;
        }
        if (m_input.IsKeyDownEdge(vk::kReturn)) {
            // The Enter that finishes is used up here: a click wait right after the tag
            // must not take it too.
            m_input.ConsumeKey(vk::kReturn);
            // The redraw must come before m_finished is set, because refresh does nothing
            // afterwards.
            if (changed)
                refresh();
            // Called even when nothing changed in this poll, so the final text is reported before
            // the enter callback.
            if (m_onChange)
                m_onChange(m_text.GetText());
            m_finished = true;
            if (m_onEnter)
                m_onEnter();
            return;
        }
    }
    if (changed)
        refresh();
}

void CIme::refresh()
{
    if (m_finished || !m_renderer)
        return;
    // Only committed text is reported; the composition is drawn but not passed on.
    if (m_onChange)
        m_onChange(m_text.GetText());
    m_renderer->clearPage();
    m_renderer->addText(m_text.GetText().c_str());
    if (!m_composition.empty()) {
        CTextRenderer::CProperty& p = m_renderer->getProperty();
        const uint32_t style = p.style;
        // The property is the renderer's own, so the underline is put back afterwards; otherwise
        // the cursor mark and later text would be underlined too.
        p.style |= CTextRenderer::STYLE_UNDERLINE;
        m_renderer->addText(m_composition.c_str());
        p.style = style;
    }
    m_renderer->addText("_");
}

}  // namespace velmora
