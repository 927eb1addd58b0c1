// The backlog: storing pages at each new page, laying a stored page out, scrolling the view.
#include "TEXT/CBackLog.h"

#include "SCRIPT/CTranslation.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"

namespace velmora {

namespace {

bool IsTag(const CScriptBlock& block, const char* name)
{
    return block.type == CScriptBlock::kTag && block.text == name;
}

bool IsFontTag(const CScriptBlock& block)
{
    return IsTag(block, "fontinit") || IsTag(block, "font") || IsTag(block, "/font");
}

}  // namespace

void CBackLog::addPage(const FontStack& fonts, Blocks blocks, bool includeFonts, const std::string& annotation)
{
    bool hasText = false;
    for (const CScriptBlock& block : blocks)
        hasText = hasText || block.type == CScriptBlock::kText;
    if (!hasText)
        return;
    if (m_pages.size() > kMaxPages) {
        m_pages.pop_front();
        if (m_current > 0)
            --m_current;
    }
    m_pages.emplace_back();
    Page& page = m_pages.back();
    if (includeFonts) {
        page.blocks = std::move(blocks);
        page.fonts = fonts;
    } else {
        page.blocks.reserve(blocks.size());
        for (CScriptBlock& block : blocks) {
            if (IsKeptLine(block))
                block.attributes[kKeptLineWithoutFonts] = "1";  // its fonts go when it is shown
            if (!IsFontTag(block))
                page.blocks.push_back(std::move(block));
        }
    }
    if (annotation.empty())
        return;
    for (CScriptBlock& block : page.blocks)
        if (block.type == CScriptBlock::kText)
            block.attributes["annotation"] = annotation;
}

bool CBackLog::open(const std::shared_ptr<CLinkableTextRenderer>& renderer)
{
    if (m_pages.empty() || !renderer)
        return true;
    if (m_view)
        close();
    m_view = renderer;
    m_viewOwn = renderer->getProperty();
    Show(m_pages.size() - 1, nullptr, m_tweens.downIn);
    return false;
}

bool CBackLog::navigate()
{
    if (!m_view)
        return true;
    if (!m_input)
        return false;
    if (m_input->isDownEdge(vk::kUp) || m_input->isDownEdge(vk::kWheelUp)) {
        if (m_current > 0)
            Show(m_current - 1, m_tweens.downOut, m_tweens.downIn);
        return false;
    }
    if (m_input->isDownEdge(vk::kDown) || m_input->isDownEdge(vk::kWheelDown)) {
        if (m_current + 1 >= m_pages.size())
            return true;  // past the newest page: back to the game
        Show(m_current + 1, m_tweens.upOut, m_tweens.upIn);
    }
    return false;
}

void CBackLog::close()
{
    if (m_view) {
        m_view->clearPage(m_tweens.upOut ? *m_tweens.upOut : TweenList());
        m_view->setProperty(m_viewOwn);
    }
    m_current = 0;
    m_view.reset();
}

void CBackLog::Show(size_t page, const TweenList* out, const TweenList* in)
{
    if (out)
        m_view->clearPage(*out);
    m_current = page;
    renderPage(m_pages[page].fonts, m_pages[page].blocks, *m_view);
    m_view->startTweens(in ? *in : TweenList(), true);
}

// The page is laid out as the message tags printed it: fonts pushed and popped on a working
// stack, ruby collected up to /ruby, a voice made a link that plays it again. Other tags are
// skipped, and text that does not fit is lost.
void CBackLog::renderPage(const FontStack& fonts, const Blocks& blocks, CLinkableTextRenderer& renderer)
{
    CTextRenderer::CProperty own = m_view.get() == &renderer ? m_viewOwn : renderer.getProperty();
    // A stored font brings its face and styles, never the game layer's box.
    auto inView = [&own](CTextRenderer::CProperty property) {
        property.left = own.left;
        property.top = own.top;
        property.width = own.width;
        property.height = own.height;
        return property;
    };
    renderer.setProperty(fonts.empty() ? own : inView(fonts.back()));
    // The stack starts with the page's first font, so that closing a font the page opened
    // (a voice's included) goes back to it even when no fonts were kept.
    std::deque<CTextRenderer::CProperty> stack(1, renderer.getProperty());
    if (!fonts.empty()) {
        stack.clear();
        for (const CFontProperty& font : fonts)
            stack.push_back(inView(font));
    }
    bool collecting = false;
    std::string base, ruby;
    auto pushFont = [&renderer, &stack](const CScriptBlock& block) {
        CFontProperty font(renderer.getProperty());
        font.applyAttributes(block.attributes);
        renderer.setProperty(font);
        stack.push_back(font);
    };
    auto popFont = [&renderer, &stack] {
        if (stack.size() > 1) {
            stack.pop_back();
            renderer.setProperty(stack.back());
        }
    };
    auto draw = [&](const CScriptBlock& block) {
        if (block.type == CScriptBlock::kText) {
            if (collecting)
                base += block.text;
            else
                renderer.addText(block.text.c_str());
        } else if (block.type != CScriptBlock::kTag) {
            return;
        } else if (block.text == "rt") {
            renderer.newLine();
        } else if (block.text == "font") {
            pushFont(block);
        } else if (block.text == "/font") {
            popFont();
        } else if (block.text == "ruby") {
            if (!collecting) {
                collecting = true;
                base.clear();
                ruby = block.GetAttribute("text");
            }
        } else if (block.text == "/ruby") {
            if (collecting) {
                collecting = false;
                renderer.addGroup(base.c_str(), ruby.c_str());
            }
        } else if (block.text == "voice") {
            pushFont(block);
            VoicePlayer voice = m_voice;
            std::weak_ptr<CLinkableTextRenderer> view = m_view;
            renderer.beginLink([voice, block, view] {
                if (voice)
                    voice(block);
                // The click disabled the view's links; the page stays playable.
                if (auto shown = view.lock())
                    shown->enableLinks();
            });
        } else if (block.text == "/voice") {
            renderer.endLink();
            popFont();
        }
    };
    for (const CScriptBlock& block : blocks) {
        if (!IsKeptLine(block) || !m_lineShower) {
            draw(block);
            continue;
        }
        for (const CScriptBlock& shown : m_lineShower(block))
            draw(shown);
    }
    renderer.finishAppearTweensAndInvalidate();
}

void CBackLog::Restore(std::deque<Page> pages)
{
    close();
    while (pages.size() > kMaxPages + 1)
        pages.pop_front();
    m_pages = std::move(pages);
}

}  // namespace velmora
