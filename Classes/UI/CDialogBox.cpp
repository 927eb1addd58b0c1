// The dialog tag's message box, drawn in the game window with the engine's own fonts.
#include "UI/CDialogBox.h"

#include "SCRIPT/MessageGlosses.h"
#include "SCRIPT/ScriptServices.h"
#include "SCRIPT/VirtualKeys.h"
#include "TEXT/CTextRenderer.h"
#include "UI/OverlayDrawing.h"

#include <algorithm>

namespace velmora {

namespace {

// ARGB. A light box with a dark frame under a blue title bar; the focused button is blue.
constexpr uint32_t kDimColour = 0x80000000u;
constexpr uint32_t kBoxColour = 0xFFF2F2F2u;
constexpr uint32_t kFrameColour = 0xFF404040u;
constexpr uint32_t kTitleColour = 0xFF2F4C7Au;
constexpr uint32_t kButtonColour = 0xFFDCDCDCu;
constexpr uint32_t kFocusColour = 0xFF3A6EA5u;
constexpr uint32_t kInk = 0x202020u;  // RGB of the text
constexpr uint32_t kLightInk = 0xFFFFFFu;

constexpr int32_t kPadding = 14;
constexpr int32_t kTitleSize = 18, kMessageSize = 18, kButtonSize = 16;
constexpr int32_t kButtonWidth = 88, kButtonHeight = 30, kButtonGap = 10;

}  // namespace

// Screen sizes below 1 are raised to 1, so the dimming plate made from them in Open has a positive
// size.
CDialogBox::CDialogBox(TextFactory text, std::shared_ptr<ILayerFactory> layers, int32_t screenWidth,
                       int32_t screenHeight)
    : m_makeText(std::move(text)), m_layers(std::move(layers)), m_screenWidth(std::max(1, screenWidth)),
      m_screenHeight(std::max(1, screenHeight))
{
}

CDialogBox::~CDialogBox() = default;

std::shared_ptr<ILayer> CDialogBox::Plate(int32_t width, int32_t height, uint32_t fill, uint32_t frame,
                                          int32_t frameWidth)
{
    return MakePlate(m_layers.get(), width, height, fill, frame, frameWidth);
}

int32_t CDialogBox::SetText(CTextRenderer& renderer, const std::string& text, int32_t size, uint32_t colour,
                            int32_t width)
{
    OverlayText style;
    style.size = size;
    style.colour = colour;
    style.width = width;
    // A quarter of the size in whole pixels: 18 / 4 gives 4.
    style.lineGap = size / 4;  // between the lines of a long message
    return LayOutText(renderer, text, style);
}

// Starts from the English defaults and replaces only yes and no, so the OK button reads the same
// in both languages. The words are spelled as UTF-8 bytes, which keeps them independent of the
// encoding the source is compiled in.
CDialogBox::Labels CDialogBox::DesktopLabels()
{
    Labels labels;
    if (EnvironmentIsJapanese()) {
        labels.yes = "\xE3\x81\xAF\xE3\x81\x84";                  // はい
        labels.no = "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88";    // いいえ
    }
    return labels;
}

// Works from the inside out: the texts are laid out first, because the box's height depends on how
// the message wraps, then the box is sized and centred, and the plates, texts and buttons are
// placed from m_box. It can be called again on the same object, since the buttons, focus and
// pointer state are replaced.
void CDialogBox::Open(const std::string& title, const std::string& message, bool yesNo, const Labels& labels)
{
    m_buttons.clear();
    auto add = [this](const std::string& label, Answer answer) {
        Button button;
        button.label = label;
        button.answer = answer;
        m_buttons.push_back(std::move(button));
    };
    // The order matters to Poll: the first button gets the focus, and the last one gives the
    // answer for Escape.
    if (yesNo) {
        add(labels.yes, kYes);
        add(labels.no, kNo);
    } else {
        add(labels.ok, kYes);
    }
    m_focus = 0;
    m_pointer.Reset();

    // The box takes the message's width up to two thirds of the screen, and never less than its
    // buttons need.
    const int32_t buttonsWidth =
        static_cast<int32_t>(m_buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap + 2 * kPadding;
    // With Yes and No, buttonsWidth is 2 * 98 - 10 + 28 = 214. A 640 pixel screen gives max(214,
    // 426) = 426; a 200 pixel screen would give 184 after the margin of 16, so the second term
    // raises it to the full 200.
    const int32_t widest = std::max(std::min(m_screenWidth - 16, std::max(buttonsWidth, m_screenWidth * 2 / 3)),
                                    std::min(buttonsWidth, m_screenWidth));
    // Calling an empty std::function throws, so it is tested first; a box without renderers still
    // gets its plates and buttons.
    m_title = m_makeText ? m_makeText() : nullptr;
    m_message = m_makeText ? m_makeText() : nullptr;
    int32_t messageWidth = 0, messageHeight = kMessageSize;
    if (m_message) {
        messageWidth = SetText(*m_message, message, kMessageSize, kInk, widest - 2 * kPadding);
        messageHeight = LaidOutHeight(*m_message);
    }
    int32_t titleWidth = m_title ? SetText(*m_title, title, kTitleSize, kLightInk, widest - 2 * kPadding) : 0;
    // The outer min comes last, so on a narrow screen the 240 pixel minimum gives way to widest. A
    // message 100 wide under a short title asks for 128 and gets 240.
    const int32_t width = std::min(widest, std::max({buttonsWidth, messageWidth + 2 * kPadding,
                                                      titleWidth + 2 * kPadding, 240}));
    const int32_t titleHeight = kTitleSize + 12;
    // A message 18 pixels high gives 30 + 14 + 18 + 14 + 30 + 14 = 120.
    const int32_t height = std::min(m_screenHeight, titleHeight + kPadding + messageHeight + kPadding +
                                                        kButtonHeight + kPadding);
    m_box = CRect((m_screenWidth - width) / 2, (m_screenHeight - height) / 2, width, height, true);

    m_dim = Plate(m_screenWidth, m_screenHeight, kDimColour, kDimColour, 0);
    m_frame = Plate(width, height, kBoxColour, kFrameColour, 1);
    m_titleBar = Plate(width, titleHeight, kTitleColour, kFrameColour, 1);
    // The title bar shares the frame's top left corner and covers its upper edge, because onDraw
    // draws it later.
    for (const auto& layer : {m_frame, m_titleBar}) {
        if (layer) {
            layer->setLeft(m_box.getLeft());
            layer->setTop(m_box.getTop());
        }
    }
    if (m_title) {
        m_title->setLeft(m_box.getLeft() + kPadding);
        // lineHeight is read only after SetText has given the renderer its size.
        m_title->setTop(m_box.getTop() + (titleHeight - m_title->getProperty().lineHeight()) / 2);
    }
    if (m_message) {
        m_message->setLeft(m_box.getLeft() + kPadding);
        m_message->setTop(m_box.getTop() + titleHeight + kPadding);
    }
    // The buttons stand at the bottom right, in reading order.
    int32_t x = m_box.getLeft() + width - kPadding - (static_cast<int32_t>(m_buttons.size()) * (kButtonWidth + kButtonGap) - kButtonGap);
    const int32_t y = m_box.getTop() + height - kPadding - kButtonHeight;
    // For two buttons in a box 240 wide, x starts 40 from the box's left; the second button stands
    // at 138 and ends at 226, kPadding short of the right edge.
    for (Button& button : m_buttons) {
        button.rect = CRect(x, y, kButtonWidth, kButtonHeight, true);
        button.text = m_makeText ? m_makeText() : nullptr;
        x += kButtonWidth + kButtonGap;
    }
    // Must come last: it needs each button's rect and renderer, and makes the faces and labels.
    ShowFocus();
}

// Makes every button's plate anew and lays its label out again, since fill, frame width and text
// colour all depend on the focus. The rects stay as Open set them.
void CDialogBox::ShowFocus()
{
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        Button& button = m_buttons[i];
        const bool focused = i == m_focus;
        button.face = Plate(kButtonWidth, kButtonHeight, focused ? kFocusColour : kButtonColour, kFrameColour,
                            focused ? 2 : 1);
        if (button.face) {
            button.face->setLeft(button.rect.getLeft());
            button.face->setTop(button.rect.getTop());
        }
        if (button.text) {
            const int32_t textWidth =
                SetText(*button.text, button.label, kButtonSize, focused ? kLightInk : kInk, kButtonWidth);
            // A label 30 wide starts (88 - 30) / 2 = 29 pixels into its button.
            button.text->setLeft(button.rect.getLeft() + (kButtonWidth - textWidth) / 2);
            button.text->setTop(button.rect.getTop() + (kButtonHeight - button.text->getProperty().lineHeight()) / 2);
        }
    }
}

CRect CDialogBox::GetButton(size_t index) const
{
    // An index past the last button gives a default CRect instead of reading outside the vector.
    return index < m_buttons.size() ? m_buttons[index].rect : CRect();
}

// Returns kOpen until something answers. The pointer goes first, then the focus keys, then the
// answering keys, so Enter presses the button the focus has just moved to, and an answering key
// overrides a click in the same frame. The box stays as it is after an answer; closing it is up to
// the caller.
CDialogBox::Answer CDialogBox::Poll(IInput& input)
{
    // Before Open there is no button to press, and m_buttons.back() below needs at least one.
    if (m_buttons.empty())
        return kNo;
    // Taken before the pointer is polled, so that a focus moved by the mouse also reaches
    // ShowFocus.
    const size_t before = m_focus;
    const Answer cancel = m_buttons.back().answer;  // No, or OK alone
    Answer answer = kOpen;

    std::vector<CRect> rects;
    for (const Button& button : m_buttons)
        rects.push_back(button.rect);
    const int clicked = m_pointer.Poll(input, rects, m_focus);
    if (clicked >= 0)
        answer = m_buttons[static_cast<size_t>(clicked)].answer;

    const size_t count = m_buttons.size();
    // Adding count before subtracting keeps the unsigned value from wrapping below zero: from 0 of
    // 2 it gives (0 + 2 - 1) % 2 = 1. With OK alone the focus stays at 0.
    if (input.isPush(vk::kLeft))
        m_focus = (m_focus + count - 1) % count;
    if (input.isPush(vk::kRight) || input.isPush(vk::kTab))
        m_focus = (m_focus + 1) % count;
    // The first key that matches decides. Y and N need two buttons, so an OK box ignores them.
    if (input.isDownEdge(vk::kReturn) || input.isDownEdge(vk::kSpace))
        answer = m_buttons[m_focus].answer;
    else if (input.isDownEdge(vk::kEscape))
        answer = cancel;
    else if (count > 1 && input.isDownEdge(vk::kA + ('Y' - 'A')))
        answer = kYes;
    else if (count > 1 && input.isDownEdge(vk::kA + ('N' - 'A')))
        answer = kNo;
    if (m_focus != before)
        ShowFocus();
    return answer;
}

void CDialogBox::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    // Back to front: the dimming covers the game, the frame covers the dimming, and texts and
    // buttons come on top.
    for (const auto& layer : {m_dim, m_frame, m_titleBar}) {
        if (layer)
            layer->draw(worldMatrix, alpha);
    }
    if (m_title)
        m_title->draw(worldMatrix, alpha);
    if (m_message)
        m_message->draw(worldMatrix, alpha);
    for (const Button& button : m_buttons) {
        if (button.face)
            button.face->draw(worldMatrix, alpha);
        if (button.text)
            button.text->draw(worldMatrix, alpha);
    }
}

}  // namespace velmora
