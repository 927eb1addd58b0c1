// The slider and uidel tags.
#include "UI/WidgetTags.h"

#include "GRAPHICS/CMainScreen.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"
#include "UI/CUISlider.h"

#include <cstdlib>

namespace velmora {

// Registers the slider and uidel tags and runs them against the scene's widget table. A slider tag
// passes its attributes as properties to a new CUISlider, together with callbacks that write the
// script variable and consume the click, and the slider enters the table only after it has
// accepted its configuration. The uidel tag takes a widget out again by its id. AttachWidgets
// creates the object and registers its tags in one step.
void CWidgetTags::RegisterTags(CTagTable& table)
{
    // The parser names a missing attribute in this order.
    static const TagMethod<CWidgetTags> kTags[] = {
        {"slider", &CWidgetTags::Slider,
         "Creates or replaces a slider that writes an integer variable; the player drags its knob or presses its track",
         {{"x", "x of the track", kRequired | kNumber},
          {"y", "y of the track", kRequired | kNumber},
          {"background_path", "the track's image", kRequired | kImageFile},
          {"controller_path", "the knob's image", kRequired | kImageFile},
          {"var_min", "the value at the track's start", kRequired | kNumber},
          {"var_max", "the value at the track's end", kRequired | kNumber},
          {"var_name", "the integer variable the knob shows and writes", kRequired},
          {"id", "the slider's name; a slider of the same name is replaced", kRequired},
          {"width", "makes the slider horizontal (its value is not used); one of width and height is needed", kNumber},
          {"height", "without width, makes the slider vertical (its value is not used)", kNumber},
          {"alt", "what self-voicing says when the slider takes the keyboard or pad focus, before its value as a "
                  "percentage of the track (the value alone without it)"}},
         kSafeFromSave},
        {"uidel", &CWidgetTags::WidgetDelete, "Removes a screen widget", {{"id", "the widget's name", kRequired}},
         kSafeFromSave},
    };
    table.Register(*this, kTags, "UI");
}

// `slider`: the old widget of the same id goes only once the new one is configured.
bool CWidgetTags::Slider(const CScriptBlock& block, bool)
{
    // The one attribute pair the parser cannot require: either will do.
    if (!block.HasAttribute("width") && !block.HasAttribute("height")) {
        m_script.Log(1, kMessageNoOrientation, m_script.FileName(), block.line, block.text.c_str());
        return false;
    }
    // Built apart from the widget table, so a failed configuration leaves a slider already shown
    // under this id untouched.
    auto slider = std::make_shared<CUISlider>(m_scene.GetLayerFactory(), m_scene.GetSurfaceManager());
    CUISlider::Properties properties;
    properties["x"] = static_cast<int32_t>(std::atoi(block.GetAttribute("x").c_str()));
    properties["y"] = static_cast<int32_t>(std::atoi(block.GetAttribute("y").c_str()));
    // Passed on only when the tag has it: the attribute's presence picks the orientation, not its
    // number, so width="0" still counts as width.
    if (block.HasAttribute("width"))
        properties["width"] = static_cast<int32_t>(std::atoi(block.GetAttribute("width").c_str()));
    if (block.HasAttribute("height"))
        properties["height"] = static_cast<int32_t>(std::atoi(block.GetAttribute("height").c_str()));
    properties["background_path"] = block.GetAttribute("background_path");
    properties["controller_path"] = block.GetAttribute("controller_path");
    properties["var_min"] = static_cast<int32_t>(std::atoi(block.GetAttribute("var_min").c_str()));
    properties["var_max"] = static_cast<int32_t>(std::atoi(block.GetAttribute("var_max").c_str()));
    const std::string name = block.GetAttribute("var_name");
    // The knob starts from the variable's present value, so replacing a slider does not reset what
    // the player chose.
    properties["var_now"] = m_script.GetVariables().GetInt(name);
    // The callbacks capture the interpreter, not this object, and the slider can stay in the table
    // after this call returns. The name is copied into the callback because the local string ends
    // with the call.
    CMainScript& script = m_script;
    properties["onslide"] = CUISlider::Action([&script, name](int32_t value) { script.GetVariables().SetInt(name, value); });
    // A press the slider takes is handled, as a layer's click is: it ends no click wait and the
    // layers under the slider do not take it.
    slider->SetSpokenText(block.GetAttribute("alt"));
    slider->SetTakeAction([&script] {
        script.Consume(CMainScript::CONSUMED_CLICK);
        script.Consume(CMainScript::CONSUMED_CLICK_HANDLED);
    });
    // A true result from configure means failure; the new slider is then dropped when this
    // function returns.
    if (slider->configure(properties)) {
        m_script.Log(1, kMessageBadParameter, m_script.FileName(), block.line, block.text.c_str());
        return false;
    }
    // Assigning under an existing id replaces that entry, so an id names one widget at a time.
    m_scene.GetWidgets()[block.GetAttribute("id")] = slider;
    return false;
}

bool CWidgetTags::WidgetDelete(const CScriptBlock& block, bool)
{
    // The id alone selects the entry, whichever tag or code put it there.
    m_scene.GetWidgets().erase(block.GetAttribute("id"));
    return false;
}

std::unique_ptr<CWidgetTags> AttachWidgets(CMainScript& script, CMainScreen& scene)
{
    auto tags = std::make_unique<CWidgetTags>(script, scene);
    // The table is given a reference to the heap object, whose address stays the same when the
    // returned pointer is moved. The caller has to keep it for as long as the tags can run.
    tags->RegisterTags(script.GetTags());
    return tags;
}

}  // namespace velmora
