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
    layer.renderer->disableLinks();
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
    layer.renderer->enableLinks();
    layer.renderer->finishAppearTweensAndInvalidate();
    layer.renderer->startTweens(layer.animations.show, false);
}

}  // namespace velmora
