// The caption strip: which captions stand, how long, and how they are laid out over the game.
#include "UI/CCaptionStrip.h"

#include "TEXT/CTextRenderer.h"
#include "UI/OverlayDrawing.h"

#include <algorithm>

namespace velmora {

// Keeps a list of timed captions, at most one per channel, and draws them over one plate as wide
// as the game. Show, Stop and SetReader change the list or the style and call Layout, which stacks
// the captions at the bottom and then has Place lift the strip off the game's text. Update drops
// captions whose time is up, and must be given the same clock as Show. Place moves the strip as a
// whole through its own top, so captions and plate keep the positions Layout gave them.
CCaptionStrip::CCaptionStrip(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t gameWidth,
                             int32_t gameHeight, std::string face)
    : m_makeText(std::move(text)), m_layers(std::move(layers)), m_gameWidth(std::max(1, gameWidth)),
      m_gameHeight(std::max(1, gameHeight)), m_gameFace(face), m_face(std::move(face)),
      // 15 pixels in a 240-pixel game, 30 in a 480 one, 40 from 640 up.
      m_baseSize(std::clamp(m_gameHeight / 16, 14, 40)), m_size(m_baseSize)
{
    setVisible(false);
}

CCaptionStrip::~CCaptionStrip() = default;

// The percentage applies to the base size, not the current one, so repeated calls don't add up. In
// a 480-pixel game the base is 30 and the cap 60: 150 gives 45, and anything from 200 up gives 60.
// An empty face means the game's own. Unchanged settings return early and cost no new layout.
void CCaptionStrip::SetReader(const std::string& face, int32_t percent, bool contrast)
{
    const std::string drawn = face.empty() ? m_gameFace : face;
    const int32_t largest = std::max(m_baseSize, m_gameHeight / 8);
    const int32_t size = std::clamp(m_baseSize * std::max(percent, 1) / 100, 8, largest);
    if (drawn == m_face && size == m_size && contrast == m_contrast)
        return;
    m_face = drawn;
    m_size = size;
    m_contrast = contrast;
    Layout();
}

// A channel's new caption replaces its old one and goes to the end of the list, which Layout puts
// lowest. It stands for at least kShortestMs, however short the time asked for. Beyond kMostShown
// the oldest are dropped.
void CCaptionStrip::Show(const std::string& channel, const std::string& text, uint32_t now, uint32_t ms)
{
    m_captions.erase(std::remove_if(m_captions.begin(), m_captions.end(),
                                    [&channel](const Caption& c) { return c.channel == channel; }),
                     m_captions.end());
    Caption caption;
    caption.channel = channel;
    caption.text = text;
    caption.until = now + std::max(ms, kShortestMs);
    caption.renderer = m_makeText ? m_makeText() : nullptr;
    m_captions.push_back(std::move(caption));
    if (m_captions.size() > kMostShown)
        m_captions.erase(m_captions.begin(), m_captions.end() - kMostShown);
    Layout();
}

// An empty channel name removes the captions of every channel.
void CCaptionStrip::Stop(const std::string& channel)
{
    const size_t before = m_captions.size();
    m_captions.erase(std::remove_if(m_captions.begin(), m_captions.end(),
                                    [&channel](const Caption& c) { return channel.empty() || c.channel == channel; }),
                     m_captions.end());
    if (m_captions.size() != before)
        Layout();
}

// The signed difference stays right across the clock's wrap as long as times lie less than 2^31 ms
// apart: with until at 5 and now 10 ms earlier, before the wrap, it is -10 and the caption stays.
// When none expires, the strip is still placed again, because the game's text may have moved.
void CCaptionStrip::Update(uint32_t now)
{
    const size_t before = m_captions.size();
    // Differences of the wrapping millisecond clock.
    m_captions.erase(std::remove_if(m_captions.begin(), m_captions.end(),
                                    [now](const Caption& c) { return static_cast<int32_t>(now - c.until) >= 0; }),
                     m_captions.end());
    if (m_captions.size() != before)
        Layout();
    else if (!m_captions.empty())
        Place(false);
}

// Starts from the natural top at the bottom of the picture and lifts from there. With a top of
// 430, a height of 50 and a text row from 420 to 450, the strip moves to 370 and its own top
// becomes -60. Edges that only touch don't count as covering.
void CCaptionStrip::Place(bool anywhere)
{
    const int32_t height = m_gameHeight - m_naturalTop;
    const std::vector<std::pair<int32_t, int32_t>> rows = m_textRows ? m_textRows() : decltype(rows)();
    auto covered = [&rows, height](int32_t top) {
        int32_t highest = top + height;  // of the text the strip at `top` covers
        for (const auto& [from, to] : rows) {
            if (from < top + height && to > top)
                highest = std::min(highest, from);
        }
        return highest;
    };
    // Each step lifts the strip above the highest text it covers; a place above the picture's
    // top leaves the strip at the top.
    int32_t top = m_naturalTop;
    // A lift puts the strip's bottom at the top of a row it covered, and it never comes down again
    // in this loop, so that row is done with. One pass per row and a last check are therefore
    // enough.
    for (size_t step = 0; step <= rows.size(); ++step) {
        const int32_t highest = covered(top);
        if (highest == top + height)
            break;
        top = highest - height;
        if (top < 0) {
            top = 0;
            break;
        }
    }
    // A higher place stays while it covers no text.
    const int32_t now = m_naturalTop + getTop();
    // Keeps the strip from dropping back each time the text below it goes. Layout passes true
    // because the strip's height may have changed, so the old place no longer counts.
    if (!anywhere && now < top && covered(now) == now + height)
        return;
    setTop(top - m_naturalTop);
}

// Runs after each change to the list or the style. The natural top has to be set before Place,
// which works out the strip's height from it.
void CCaptionStrip::Layout()
{
    m_plate.reset();
    setVisible(!m_captions.empty());
    if (m_captions.empty())
        return;
    const int32_t padding = m_size / 2;
    const int32_t gap = m_size / 3;
    OverlayText style;
    style.face = m_face;
    style.size = m_size;
    style.colour = kTextColour;
    style.width = m_gameWidth - 2 * padding;
    style.lineGap = m_size / 6;
    // From the bottom up: the newest caption sits lowest.
    int32_t bottom = m_gameHeight - padding;
    for (auto it = m_captions.rbegin(); it != m_captions.rend(); ++it) {
        if (!it->renderer)
            continue;
        LayOutText(*it->renderer, it->text, style);
        const int32_t height = std::max(LaidOutHeight(*it->renderer), m_size);
        const int32_t top = bottom - height;
        it->renderer->setLeft(padding);
        it->renderer->setTop(top);
        bottom = top - gap;
    }
    // Takes back the gap left after the topmost caption and adds padding above it. At size 30 in a
    // 480-pixel game, one caption 30 high stands at 435, and the plate starts at 425 + 10 - 15 =
    // 420.
    const int32_t top = std::max(0, bottom + gap - padding);
    const uint32_t plate = m_contrast ? kContrastPlateColour : kPlateColour;
    m_plate = MakePlate(m_layers.get(), m_gameWidth, m_gameHeight - top, plate, plate, 0);
    if (m_plate) {
        m_plate->setLeft(0);
        m_plate->setTop(top);
    }
    m_naturalTop = top;
    Place(true);
}

void CCaptionStrip::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    if (m_captions.empty())
        return;
    if (m_plate)
        m_plate->draw(worldMatrix, alpha);
    for (const Caption& caption : m_captions) {
        if (caption.renderer)
            caption.renderer->draw(worldMatrix, alpha);
    }
}

}  // namespace velmora
