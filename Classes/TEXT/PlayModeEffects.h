// What hiding the message window does to the scene and the current message layer.
#pragma once

#include "SCRIPT/ScriptServices.h"

namespace velmora {

class CMainScreen;
class CMessageLayers;

class CPlayModeEffects final : public IPlayModeEffects {
public:
    CPlayModeEffects(CMainScreen& scene, CMessageLayers& layers) : m_scene(scene), m_layers(layers) {}
    void Hide(const std::set<std::string>& layers) override;
    void Show(const std::set<std::string>& layers) override;
    void SetAutomodeIndicator(bool enabled, const std::string& path) override;
    void ShowAutomodeIndicator(bool on) override;

private:
    CMainScreen& m_scene;
    CMessageLayers& m_layers;
};

}  // namespace velmora
