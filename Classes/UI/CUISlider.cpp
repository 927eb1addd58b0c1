// The slider widget's configuration, pointer handling and drawing.
#include "UI/CUISlider.h"

#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/LayerPointer.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Null stands both for a name that is absent and for a value held as another type, since get_if
// converts nothing: an `x` given as the string "10" counts as missing. configure() relies on this
// to refuse both cases with one test.
const int32_t* FindInt(const CUISlider::Properties& properties, const char* name)
{
    auto it = properties.find(name);
    return it == properties.end() ? nullptr : std::get_if<int32_t>(&it->second);
}

const std::string* FindString(const CUISlider::Properties& properties, const char* name)
{
    auto it = properties.find(name);
    return it == properties.end() ? nullptr : std::get_if<std::string>(&it->second);
}

// Within the layer's image as drawn, in the slider's own pixels.
bool Inside(const ILayer& layer, float x, float y)
{
    return x >= layer.getLeft() && x < layer.getLeft() + layer.getWidth() && y >= layer.getTop() &&
           y < layer.getTop() + layer.getHeight();
}

}  // namespace

// The two layers start without pictures and m_travel is 0, so until configure() has run, Step()
// and a press change nothing.
CUISlider::CUISlider(ILayerFactory& layers, std::shared_ptr<CSurfaceManager> surfaces)
    : m_surfaces(std::move(surfaces)), m_background(layers.createLayer()), m_controller(layers.createLayer())
{
}

// Gives back the pictures LoadInto() set. A layer has none when configure() stopped before loading
// it, so each is tested first.
CUISlider::~CUISlider()
{
    for (const auto& layer : {m_background, m_controller}) {
        if (layer->getSurface())
            m_surfaces->release(layer->getSurface());
    }
}

// True means failure, as in configure(), which chains the calls with ||. An empty path fails
// without asking the surface manager.
bool CUISlider::LoadInto(ILayer& layer, const std::string& path)
{
    if (path.empty())
        return true;
    std::shared_ptr<ISurface> image = m_surfaces->loadPicture(path);
    if (!image)
        return true;
    image->upload();
    layer.setSurface(image);
    return false;
}

// Only the presence of `width` or `height` counts, and `width` wins when both are there; the
// track's length comes from the pictures. Members are set as the reading goes on, so a failed call
// can leave some of them changed.
bool CUISlider::configure(const Properties& properties)
{
    if (properties.count("width"))
        m_vertical = false;
    else if (properties.count("height"))
        m_vertical = true;
    else
        return true;
    const int32_t* x = FindInt(properties, "x");
    const int32_t* y = FindInt(properties, "y");
    const std::string* background = FindString(properties, "background_path");
    const std::string* controller = FindString(properties, "controller_path");
    const int32_t* minimum = FindInt(properties, "var_min");
    const int32_t* maximum = FindInt(properties, "var_max");
    const int32_t* now = FindInt(properties, "var_now");
    auto slide = properties.find("onslide");
    if (!x || !y || !background || !controller || !minimum || !maximum || !now || slide == properties.end() ||
        !std::get_if<Action>(&slide->second))
        return true;
    m_minimum = *minimum;
    // Widened before subtracting: -2000000000 to 2000000000 spans 4000000000, more than an int32_t
    // holds. A maximum below the minimum gives a negative range, and the value then falls as the
    // knob moves on.
    m_range = static_cast<int64_t>(*maximum) - *minimum;
    m_onSlide = std::get<Action>(slide->second);
    // The range is tested first, so an empty one loads no picture. Both pictures must be in place
    // before the layers are measured for m_travel.
    if (m_range == 0 || LoadInto(*m_background, *background) || LoadInto(*m_controller, *controller))
        return true;
    m_background->setLeft(*x);
    m_background->setTop(*y);
    // How far the knob's left or top edge can move: a 200-pixel track with a 20-pixel knob leaves
    // 180.
    m_travel = m_vertical ? m_background->getHeight() - m_controller->getHeight()
                          : m_background->getWidth() - m_controller->getWidth();
    if (m_travel <= 0)
        return true;
    // Multiplies before dividing to keep the fraction until the end: 25 in 0 to 100 over 180
    // pixels of travel is 25 * 180 / 100 = 45. The knob is placed directly, not through
    // MoveKnob(), so configuring reports no value.
    const int64_t offset = (static_cast<int64_t>(*now) - m_minimum) * m_travel / m_range;
    if (m_vertical) {
        m_controller->setLeft(*x);
        m_controller->setTop(static_cast<int32_t>(*y + offset));
    } else {
        m_controller->setLeft(static_cast<int32_t>(*x + offset));
        m_controller->setTop(*y);
    }
    return false;
}

void CUISlider::onUpdate(const CMatrix2D& worldMatrix, float, int32_t)
{
    const LayerPointer* pointer = LayerPointer::Current();
    if (!pointer) {
        m_dragging = false;
        return;
    }
    // The track is what the keyboard focus lands on; Left and Right then step the knob.
    CMatrix2D track = worldMatrix;
    track.translate(static_cast<float>(m_background->getLeft()), static_cast<float>(m_background->getTop()));
    // A step comes first, so that what is offered says the new value.
    if (pointer->focusShown && pointer->focused == m_focusId.value() && pointer->step != 0)
        Step(pointer->step);
    const std::string value = SpokenValue();
    pointer->Offer(m_focusId.value(),
                   WorldBounds(track, static_cast<float>(m_background->getWidth()),
                               static_cast<float>(m_background->getHeight())),
                   false, true, m_spokenText.empty() ? value : m_spokenText + ", " + value, value);
    // While the keyboard focus is shown the pointer does not move the knob. The drag ends too, so
    // afterwards a new press is needed to take hold again.
    if (pointer->focusShown) {
        m_dragging = false;
        return;
    }
    HandlePointer(*pointer, worldMatrix);
}

// Works from the knob's place alone, so the range plays no part. Adding m_travel before dividing
// by twice m_travel rounds to the nearest percent: 1 pixel of 180 is (200 + 180) / 360 = 1%.
std::string CUISlider::SpokenValue() const
{
    if (m_travel <= 0)
        return "0%";
    const int32_t start = m_vertical ? m_background->getTop() : m_background->getLeft();
    const int32_t now = (m_vertical ? m_controller->getTop() : m_controller->getLeft()) - start;
    const int64_t percent = (static_cast<int64_t>(std::clamp(now, 0, m_travel)) * 200 + m_travel) / (2 * m_travel);
    return std::to_string(percent) + "%";
}

// With 185 pixels of travel a step is 18, so ten steps reach 180 and the eleventh is clamped to
// 185. Travel under 10 pixels would give a step of 0, hence the minimum of 1. At either end the
// unchanged value is reported again.
void CUISlider::Step(int32_t direction)
{
    if (m_travel <= 0 || m_range == 0)
        return;
    const int32_t start = m_vertical ? m_background->getTop() : m_background->getLeft();
    const int32_t now = (m_vertical ? m_controller->getTop() : m_controller->getLeft()) - start;
    // A step is a tenth of the track; a vertical slider's value grows downwards like its knob.
    const int32_t step = std::max<int32_t>(1, m_travel / kSteps);
    const int32_t position = start + std::clamp(now + direction * step, 0, m_travel);
    MoveKnob(position, start);
}

void CUISlider::HandlePointer(const LayerPointer& pointer, const CMatrix2D& worldMatrix)
{
    if (!pointer.held) {
        m_dragging = false;
        return;
    }
    if (m_travel <= 0 || m_range == 0)
        return;
    // The layers' positions are in the slider's own pixels, so the pointer is taken back through
    // the world matrix before it is compared with them.
    CMatrix2D inverse = worldMatrix;
    inverse.invert();
    float px = 0.0f, py = 0.0f;
    inverse.transformPoint(pointer.x, pointer.y, px, py);
    ILayer& knob = *m_controller;
    // While dragging the knob centres on the pointer.
    const float p = m_vertical ? py - knob.getHeight() / 2 : px - knob.getWidth() / 2;
    if (!m_dragging) {
        // A button already held when the pointer reaches the slider does not grab it; the press
        // itself has to fall on the knob or the track.
        if (!pointer.pressed)
            return;
        const bool onKnob = Inside(knob, px, py);
        if (!onKnob && !Inside(*m_background, px, py))
            return;
        // The slider's press: no click wait and no layer under it sees it.
        m_dragging = true;
        if (m_onTake)
            m_onTake();
        if (onKnob) {
            m_last = p;  // grabbed where it is: the value stays until the pointer moves
            return;
        }
        // A press on the track jumps the knob there, as a drag to the pointer would.
    } else if (p == m_last) {
        return;
    }
    // Remembered so that a pointer at rest during a drag does not report the same value every
    // frame.
    m_last = p;
    const int32_t start = m_vertical ? m_background->getTop() : m_background->getLeft();
    // Clamped while still a float, so a pointer far away is never cast to an integer. With the
    // track at 50 and 180 of travel, 30 becomes 50, 120.7 becomes 120 and 300 becomes 230.
    int32_t position;
    if (p < static_cast<float>(start))
        position = start;
    else if (p < static_cast<float>(start) + m_travel)
        position = static_cast<int32_t>(std::floor(p));
    else
        position = start + m_travel;
    MoveKnob(position, start);
}

// The inverse of the mapping in configure(): 45 pixels of 180 over 0 to 100 report 25, and the
// full travel reports exactly the maximum. Divides by m_travel, so callers first make sure it is
// above 0. The knob moves before the action runs, so the action sees its new place.
void CUISlider::MoveKnob(int32_t position, int32_t start)
{
    if (m_vertical)
        m_controller->setTop(position);
    else
        m_controller->setLeft(position);
    if (m_onSlide)
        m_onSlide(static_cast<int32_t>(m_minimum + static_cast<int64_t>(position - start) * m_range / m_travel));
}

void CUISlider::onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t)
{
    m_background->draw(worldMatrix, alpha);
    m_controller->draw(worldMatrix, alpha);
}

}  // namespace velmora
