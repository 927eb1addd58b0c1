// The video tag and the interpreter's VIDEO wait.
#pragma once

#include "SCRIPT/ScriptServices.h"

#include <memory>

namespace velmora {

class CMainScript;
class CScriptBlock;
class CTagTable;
class CVideoPlayer;

class CVideoTags final : public IScriptVideo {
public:
    CVideoTags(CMainScript& script, CVideoPlayer& player);
    void RegisterTags(CTagTable& table);

    bool Video(const CScriptBlock& block, bool replay);

    // IScriptVideo
    bool Update(uint32_t now) override;
    int32_t GetSkipMode() const override { return m_skipMode; }
    void Stop() override;

private:
    CMainScript& m_script;
    CVideoPlayer& m_player;
    int32_t m_skipMode = 1;
};

// Makes the tags object, registers its tags and sets it as the interpreter's video service.
std::unique_ptr<CVideoTags> AttachVideo(CMainScript& script, CVideoPlayer& player);

}  // namespace velmora
