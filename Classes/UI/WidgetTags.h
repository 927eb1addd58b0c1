// The widget tags, bound to the scene's widget table.
#pragma once

#include <memory>

namespace velmora {

class CMainScreen;
class CMainScript;
class CScriptBlock;
class CTagTable;

// `slider` and `uidel`. The interpreter and the scene must outlive this object.
class CWidgetTags final {
public:
    static constexpr const char* kMessageBadParameter = "%s(%d): [%s] パラメータが不足しているか、間違っています。";
    static constexpr const char* kMessageNoOrientation =
        "%s(%d): [%s] width も height もありません。横向きなら width、縦向きなら height を指定してください。";

    CWidgetTags(CMainScript& script, CMainScreen& scene) : m_script(script), m_scene(scene) {}

    void RegisterTags(CTagTable& table);

private:
    bool Slider(const CScriptBlock& block, bool replay);
    bool WidgetDelete(const CScriptBlock& block, bool replay);

    CMainScript& m_script;
    CMainScreen& m_scene;
};

// Makes the widget tags and registers them.
std::unique_ptr<CWidgetTags> AttachWidgets(CMainScript& script, CMainScreen& scene);

}  // namespace velmora
