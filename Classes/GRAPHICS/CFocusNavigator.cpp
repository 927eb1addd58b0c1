// Keyboard and pad focus: which button, link or widget the player's keys point at.
#include "GRAPHICS/CFocusNavigator.h"

#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/VirtualKeys.h"

namespace velmora {

namespace {

const PlayerAction kDirections[4] = {PlayerAction::kFocusUp, PlayerAction::kFocusDown, PlayerAction::kFocusLeft,
                                     PlayerAction::kFocusRight};

}  // namespace

const LayerPointer::Focusable* CFocusNavigator::Focused() const
{
    const int index = m_shown ? IndexOfFocused() : -1;
    return index >= 0 ? &m_items[static_cast<size_t>(index)] : nullptr;
}

void CFocusNavigator::Hide()
{
    m_shown = false;
    m_focused = 0;
    m_told = 0;
}

int CFocusNavigator::Pressed(IInput& input, PlayerAction action) const
{
    for (int key : PlayerKeysOf(m_variables, action))
        if ((!m_keyBound || !m_keyBound(key)) && input.peekDownEdge(key))
            return key;
    return -1;
}

bool CFocusNavigator::Held(IInput& input, PlayerAction action) const
{
    for (int key : PlayerKeysOf(m_variables, action))
        if ((!m_keyBound || !m_keyBound(key)) && input.isDown(key))
            return true;
    return false;
}

int CFocusNavigator::IndexOfFocused() const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == m_focused)
            return static_cast<int>(i);
    return -1;
}

void CFocusNavigator::FocusFirst()
{
    std::vector<FocusRect> rects;
    rects.reserve(m_items.size());
    for (const auto& item : m_items)
        rects.push_back(item.rect);
    const std::vector<size_t> order = ReadingOrder(rects);
    m_focused = order.empty() ? 0 : m_items[order.front()].id;
}

CFocusNavigator::Move CFocusNavigator::DirectionMove(IInput& input, uint32_t now, int& key)
{
    Move move = kNone;
    for (size_t d = 0; d < 4; ++d) {
        const int pressed = Pressed(input, kDirections[d]);
        if (pressed >= 0) {
            m_held[d] = true;
            m_nextRepeat[d] = now + kRepeatDelay;
        } else if (!Held(input, kDirections[d])) {
            m_held[d] = false;
            continue;
        } else if (!m_held[d] || static_cast<int32_t>(now - m_nextRepeat[d]) < 0) {
            continue;
        } else {
            m_nextRepeat[d] += kRepeatInterval;
        }
        if (move == kNone) {
            move = static_cast<Move>(kUp + d);
            key = pressed;  // -1 for a repeat
        }
    }
    return move;
}

void CFocusNavigator::Begin(IInput& input, uint32_t now, LayerPointer& pointer)
{
    m_collecting.clear();
    pointer.focusables = &m_collecting;
    // The mouse takes over again as soon as it moves or clicks.
    if (m_mouseKnown && (pointer.gameX != m_mouseX || pointer.gameY != m_mouseY))
        Hide();
    if (input.peekDownEdge(vk::kLButton) || input.peekDownEdge(vk::kRButton))
        Hide();
    m_mouseKnown = true;
    m_mouseX = pointer.gameX;
    m_mouseY = pointer.gameY;

    Move move = kNone;
    int key = -1;
    const int tab = Pressed(input, PlayerAction::kFocusNext);
    if (tab >= 0) {
        move = input.isDown(vk::kShift) ? kPrevious : kNext;
        key = tab;
    } else {
        move = DirectionMove(input, now, key);
    }
    // The focused item went (a new screen, its handler removed): the focus hides, so a page of
    // text that follows reads on with Enter as always; Tab or the pad shows it again. Items are
    // known by their FocusId, so a new screen's item is never taken for the old one, even where
    // it took over the old one's memory and place.
    if (m_shown && IndexOfFocused() < 0)
        Hide();
    const bool hasItems = !m_items.empty();
    if (!m_shown) {
        // A hidden focus is shown by the first move, which lands on the first item.
        const bool shows = move == kNext || move == kPrevious ||
                           (move != kNone && key >= 0 && (IsPadKey(key) || !m_keyInUse || !m_keyInUse(key)));
        if (shows && hasItems) {
            m_shown = true;
            FocusFirst();
            input.ConsumePress(key);
        }
        move = kNone;
    }
    if (!m_shown || !m_focused)
        return;
    if (move != kNone) {
        if (key >= 0)
            input.ConsumePress(key);
        Apply(move, pointer);
    }
    const LayerPointer::Focusable& item = m_items[static_cast<size_t>(IndexOfFocused())];
    if (m_focused != m_told) {
        m_told = m_focused;
        if (m_focusMoved && !item.text.empty())
            m_focusMoved(item.text);
    }
    // A slider has nothing to click: Enter goes on to the wait, so a page with sliders still
    // reads on by keys.
    const int activate = item.stepper ? -1 : Pressed(input, PlayerAction::kActivate);
    if (activate >= 0)
        input.ConsumePress(activate);
    pointer.focusShown = true;
    pointer.focused = m_focused;
    pointer.x = item.rect.CentreX();
    pointer.y = item.rect.CentreY();
    pointer.pressed = activate >= 0;
    pointer.held = false;
}

void CFocusNavigator::Apply(Move move, LayerPointer& pointer)
{
    const int index = IndexOfFocused();
    if (index < 0)
        return;
    const LayerPointer::Focusable& current = m_items[static_cast<size_t>(index)];
    if (current.stepper && (move == kLeft || move == kRight)) {
        pointer.step = move == kLeft ? -1 : 1;
        m_stepped = true;
        return;
    }
    std::vector<FocusRect> rects;
    rects.reserve(m_items.size());
    for (const auto& item : m_items)
        rects.push_back(item.rect);
    if (move == kNext || move == kPrevious) {
        const std::vector<size_t> order = ReadingOrder(rects);
        size_t at = 0;
        while (at < order.size() && order[at] != static_cast<size_t>(index))
            ++at;
        const size_t count = order.size();
        at = move == kNext ? (at + 1) % count : (at + count - 1) % count;
        m_focused = m_items[order[at]].id;
        return;
    }
    const FocusDirection direction = move == kUp     ? FocusDirection::kUp
                                     : move == kDown ? FocusDirection::kDown
                                     : move == kLeft ? FocusDirection::kLeft
                                                     : FocusDirection::kRight;
    const int next = NearestInDirection(rects, static_cast<size_t>(index), direction);
    if (next >= 0)
        m_focused = m_items[static_cast<size_t>(next)].id;
}

void CFocusNavigator::End()
{
    m_items.swap(m_collecting);
    m_collecting.clear();
    // The slider stepped before offering itself, so the pass holds its new value.
    if (m_stepped) {
        m_stepped = false;
        const int index = m_shown ? IndexOfFocused() : -1;
        const std::string& value = index >= 0 ? m_items[static_cast<size_t>(index)].value : std::string();
        if (m_focusMoved && !value.empty())
            m_focusMoved(value);
    }
}

}  // namespace velmora
