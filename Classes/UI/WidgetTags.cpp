// The slider and uidel tags.
#include "UI/WidgetTags.h"

#include "GRAPHICS/CMainScreen.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CTagTable.h"
#include "UI/CUISlider.h"

#include <cstdlib>

namespace velmora {

void CWidgetTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CWidgetTags> kTags[] = {
        {"slider", &CWidgetTags::Slider, "Creates or replaces a slider that writes an integer variable",
         {{"x", nullptr, kRequired}, {"y", nullptr, kRequired}, {"background_path", nullptr, kRequired}, {"controller_path", nullptr, kRequired}, {"var_min", nullptr, kRequired}, {"var_max", nullptr, kRequired}, {"var_name", nullptr, kRequired}, {"id", nullptr, kRequired}, {"width"}, {"height"}}},
        {"uidel", &CWidgetTags::WidgetDelete, "Removes a screen widget", {{"id", nullptr, kRequired}}},
    };
    table.Register(*this, kTags, "UI");
}

// `slider`: the old widget of the same id goes only once the new one is configured.
bool CWidgetTags::Slider(const CScriptBlock& block, bool)
{
    auto slider = std::make_shared<CUISlider>(m_scene.GetLayerFactory(), m_scene.GetSurfaceManager());
    CUISlider::Properties properties;
    properties["x"] = static_cast<int32_t>(std::atoi(block.GetAttribute("x").c_str()));
    properties["y"] = static_cast<int32_t>(std::atoi(block.GetAttribute("y").c_str()));
    if (block.HasAttribute("width"))
        properties["width"] = static_cast<int32_t>(std::atoi(block.GetAttribute("width").c_str()));
    if (block.HasAttribute("height"))
        properties["height"] = static_cast<int32_t>(std::atoi(block.GetAttribute("height").c_str()));
    properties["background_path"] = block.GetAttribute("background_path");
    properties["controller_path"] = block.GetAttribute("controller_path");
    properties["var_min"] = static_cast<int32_t>(std::atoi(block.GetAttribute("var_min").c_str()));
    properties["var_max"] = static_cast<int32_t>(std::atoi(block.GetAttribute("var_max").c_str()));
    const std::string name = block.GetAttribute("var_name");
    properties["var_now"] = m_script.GetVariables().GetInt(name);
    CMainScript& script = m_script;
    properties["onslide"] = CUISlider::Action([&script, name](int32_t value) { script.GetVariables().SetInt(name, value); });
    if (slider->configure(properties)) {
        m_script.Log(1, kMessageBadParameter, m_script.FileName(), block.line, block.text.c_str());
        return false;
    }
    m_scene.GetWidgets()[block.GetAttribute("id")] = slider;
    return false;
}

bool CWidgetTags::WidgetDelete(const CScriptBlock& block, bool)
{
    m_scene.GetWidgets().erase(block.GetAttribute("id"));
    return false;
}

std::unique_ptr<CWidgetTags> AttachWidgets(CMainScript& script, CMainScreen& scene)
{
    auto tags = std::make_unique<CWidgetTags>(script, scene);
    tags->RegisterTags(script.GetTags());
    return tags;
}

}  // namespace velmora
