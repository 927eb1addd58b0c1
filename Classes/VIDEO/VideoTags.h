// The video tag: full-window movies with the interpreter's VIDEO wait, .mja animations on layers.
#pragma once

#include "SCRIPT/ScriptServices.h"

#include <memory>

namespace velmora {

class CLayerTags;
class CMainScreen;
class CMainScript;
class CScriptBlock;
class CTagTable;
class CVideoPlayer;

class CVideoTags final : public IScriptVideo {
public:
    static constexpr const char* kMessageFileNotFound = "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つかりません。";
    static constexpr const char* kMessageUnsupported = "%s(%d): [%s file=\"%s\"] 指定されたファイルは非対応形式です。";

    CVideoTags(CMainScript& script, CVideoPlayer& player, CMainScreen& scene, CLayerTags& layerTags);
    void RegisterTags(CTagTable& table);

    bool Video(const CScriptBlock& block, bool replay);

    // IScriptVideo
    bool Update(uint32_t now) override;
    int32_t GetSkipMode() const override { return m_skipMode; }
    void Stop() override;

private:
    // With `id`: a .mja animation in a new image layer at that path.
    void PlayOnLayer(const CScriptBlock& block, bool replay);
    int32_t MusicVolume() const;

    CMainScript& m_script;
    CVideoPlayer& m_player;
    CMainScreen& m_scene;
    CLayerTags& m_layerTags;
    int32_t m_skipMode = 1;
};

// Makes the tags object, registers its tags and sets it as the interpreter's video service.
std::unique_ptr<CVideoTags> AttachVideo(CMainScript& script, CVideoPlayer& player, CMainScreen& scene,
                                        CLayerTags& layerTags);

}  // namespace velmora
