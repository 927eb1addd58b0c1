// The slider widget: a track and a knob the player drags, writing an integer as it moves.
#pragma once

#include "GRAPHICS/CDisplayObject.h"
#include "GRAPHICS/FocusId.h"
#include "GRAPHICS/ILayer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

namespace velmora {

class CSurfaceManager;
struct LayerPointer;

// Lives in the scene's widget table. The update pass reads the pointer the scene fixed for it
// (the same game-pixel space layer events use); the draw pass draws the track, then the knob.
class CUISlider final : public CDisplayObject {
public:
    using Action = std::function<void(int32_t)>;
    using Value = std::variant<int32_t, std::string, Action>;
    using Properties = std::map<std::string, Value>;

    CUISlider(ILayerFactory& layers, std::shared_ptr<CSurfaceManager> surfaces);
    ~CUISlider() override;
    CUISlider(const CUISlider&) = delete;
    CUISlider& operator=(const CUISlider&) = delete;

    // Reads the orientation (`width` or else `height` present), `x`, `y`, the two image paths,
    // `var_min`, `var_max`, `var_now` and `onslide`; true when one is missing, an image does not
    // load, or the track or the range is empty (the mapping would divide by zero).
    bool configure(const Properties& properties);

    // One frame of pointer handling with an explicit pointer (the update pass passes the
    // scene's). A press on the knob grabs it; a press on the track beside it moves the knob
    // there, centred on the pointer, writes the value and grabs it.
    void HandlePointer(const LayerPointer& pointer, const CMatrix2D& worldMatrix);
    // Called when the slider takes a press: the press is the slider's, not the game's.
    void SetTakeAction(std::function<void()> take) { m_onTake = std::move(take); }
    // What self-voicing says when the slider takes the keyboard focus, before its value: "Reading
    // speed, 40%", or the value alone without it. The value is said as the knob's place along
    // the track, 0% at its start and 100% at its end (at the top for a vertical one), whatever
    // numbers the slider writes.
    void SetSpokenText(std::string text) { m_spokenText = std::move(text); }
    // The knob's place along the track as said: "40%".
    std::string SpokenValue() const;
    // Moves the knob a step (a tenth of the track) back (-1) or on (1) and reports the value.
    static constexpr int32_t kSteps = 10;
    void Step(int32_t direction);

    bool IsVertical() const { return m_vertical; }
    bool IsDragging() const { return m_dragging; }
    const ILayer& GetBackground() const { return *m_background; }
    const ILayer& GetController() const { return *m_controller; }

protected:
    void onUpdate(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;
    void onDraw(const CMatrix2D& worldMatrix, float alpha, int32_t flags) override;

private:
    bool LoadInto(ILayer& layer, const std::string& path);
    // The knob to `position` (its left or top; `start` is the track's), and the value reported.
    void MoveKnob(int32_t position, int32_t start);

    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::shared_ptr<ILayer> m_background;
    std::shared_ptr<ILayer> m_controller;
    bool m_vertical = false;
    int32_t m_travel = 0;
    int32_t m_minimum = 0;
    int64_t m_range = 0;
    Action m_onSlide;
    std::function<void()> m_onTake;
    std::string m_spokenText;
    bool m_dragging = false;
    FocusId m_focusId;  // what the keyboard focus knows the slider by
    float m_last = 0.0f;
};

}  // namespace velmora
