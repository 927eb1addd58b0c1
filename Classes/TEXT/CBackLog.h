// The backlog: the pages the player has read, kept as the blocks that printed them, and the
// view that lays one of them out again on a message layer.
#pragma once

#include "SCRIPT/CScriptBlock.h"
#include "TEXT/CFontProperty.h"
#include "TEXT/CLinkableTextRenderer.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class IInput;

// A page is the font stack in force where it began (bottom first; empty when fonts are not
// kept) and its text blocks and message tags in order. The view shows one page at a time on
// a renderer; scrolling clears it with the out rules and lays the next one out with the in
// rules. Before each page and when the view closes, the renderer gets its own font and box
// back, so a stored page never moves or restyles the view for good.
class CBackLog final {
public:
    using FontStack = std::deque<CFontProperty>;
    using Blocks = std::vector<CScriptBlock>;
    using TweenList = std::vector<CTextRenderer::CTweenInfo>;
    struct Page {
        FontStack fonts;
        Blocks blocks;
    };
    // The view's text animations: scrolling to an older page (down) and to a newer one (up).
    struct Tweens {
        const TweenList* downIn = nullptr;
        const TweenList* downOut = nullptr;
        const TweenList* upIn = nullptr;
        const TweenList* upOut = nullptr;
    };
    // Runs a stored `voice` tag again (a replay: nothing is recorded).
    using VoicePlayer = std::function<void(const CScriptBlock&)>;

    // One more than this many pages pushes out the oldest: the backlog holds at most 101.
    static constexpr size_t kMaxPages = 100;

    CBackLog() = default;
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;

    void SetInput(IInput* input) { m_input = input; }
    void SetTweens(const Tweens& tweens) { m_tweens = tweens; }
    void SetVoicePlayer(VoicePlayer player) { m_voice = std::move(player); }
    // The blocks a kept line of a page shows now (see IsKeptLine): in the language chosen when
    // the page is laid out.
    using LineShower = std::function<Blocks(const CScriptBlock&)>;
    void SetLineShower(LineShower shower) { m_lineShower = std::move(shower); }

    // Stores a page ended by `rp`: `fonts` is the stack as the page began. A page without a
    // text block is not stored. With `includeFonts` off the font tags stay out and no stack
    // is kept. A non-empty `annotation` becomes the `annotation` attribute of every text block.
    void addPage(const FontStack& fonts, Blocks blocks, bool includeFonts, const std::string& annotation);

    // Shows the newest page on `renderer`; true when there is no page or no renderer.
    bool open(const std::shared_ptr<CLinkableTextRenderer>& renderer);
    // The player's scrolling this frame; true when the view should close (no view, or a step
    // past the newest page).
    bool navigate();
    void close();
    bool isOpen() const { return m_view != nullptr; }
    // The page on show, 0 the oldest.
    size_t currentPage() const { return m_current; }
    // Lays one stored page out on `renderer` from its top, with the view's own property first.
    void renderPage(const FontStack& fonts, const Blocks& blocks, CLinkableTextRenderer& renderer);

    // The record a game save keeps, oldest page first, and its restoring (a longer list keeps
    // its newest pages). Restoring closes an open view.
    const std::deque<Page>& Pages() const { return m_pages; }
    void Restore(std::deque<Page> pages);

private:
    void Show(size_t page, const TweenList* out, const TweenList* in);

    std::deque<Page> m_pages;
    std::shared_ptr<CLinkableTextRenderer> m_view;
    CTextRenderer::CProperty m_viewOwn;  // the view renderer's property when the view opened
    size_t m_current = 0;
    IInput* m_input = nullptr;
    Tweens m_tweens;
    VoicePlayer m_voice;
    LineShower m_lineShower;
};

}  // namespace velmora
