// Hiding and showing the message window: fades, dragging, links and the layer's hide and show rules.
#include "TEXT/PlayModeEffects.h"

#include "GRAPHICS/CMainScreen.h"
#include "TEXT/CMessageLayers.h"

namespace velmora {

void CPlayModeEffects::Hide(const std::set<std::string>& layers)
{
    if (const CKelLayer::Ptr& root = m_scene.GetRoot())
        root->propagateDraggable(false);
    for (const std::string& path : layers)
        m_scene.FadeOutLayer(path);
    CMessageLayers::MessageLayer& layer = m_layers.CurrentLayer();
    layer.renderer->suspendLinks();
    layer.renderer->finishAppearTweensAndInvalidate();
    layer.renderer->startTweens(layer.animations.hide, false);
}

void CPlayModeEffects::Show(const std::set<std::string>& layers)
{
    if (const CKelLayer::Ptr& root = m_scene.GetRoot())
        root->propagateDraggable(true);
    for (const std::string& path : layers)
        m_scene.FadeInLayer(path);
    CMessageLayers::MessageLayer& layer = m_layers.CurrentLayer();
    layer.renderer->resumeLinks();
    layer.renderer->finishAppearTweensAndInvalidate();
    layer.renderer->startTweens(layer.animations.show, false);
}

void CPlayModeEffects::SetAutomodeIndicator(bool enabled, const std::string& path)
{
    CMessageLayers::MessageLayer& layer = m_layers.CurrentLayer();
    layer.automodeIndicatorEnabled = enabled;
    if (enabled)
        layer.automodeIndicator = path;
}

// Shown only when enabled; hidden whenever a path is set, so switching the indicator off while
// automode runs still lets it disappear with the mode.
void CPlayModeEffects::ShowAutomodeIndicator(bool on)
{
    const CMessageLayers::MessageLayer& layer = m_layers.CurrentLayer();
    if (layer.automodeIndicator.empty() || (on && !layer.automodeIndicatorEnabled))
        return;
    const CKelLayer::Ptr& root = m_scene.GetRoot();
    if (CKelLayer::Ptr node = root ? root->findLayerRaw(layer.automodeIndicator) : nullptr)
        node->setVisible(on);
}

}  // namespace velmora
