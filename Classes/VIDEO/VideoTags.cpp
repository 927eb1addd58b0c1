// The video tag: full-window movies while the interpreter waits.
#include "VIDEO/VideoTags.h"

#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"
#include "VIDEO/CVideoPlayer.h"

namespace velmora {

CVideoTags::CVideoTags(CMainScript& script, CVideoPlayer& player) : m_script(script), m_player(player) {}

void CVideoTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CVideoTags> kTags[] = {
        {"video", &CVideoTags::Video, "Plays a movie full-window while the script waits", "file id skip loop"},
    };
    table.Register(*this, kTags, "VIDEO");
}

bool CVideoTags::Video(const CScriptBlock& block, bool)
{
    if (block.HasAttribute("id"))
        return false;  // layer animations come with their own reader
    if (m_script.GetState() != CMainScript::VIDEO)
        m_script.SetState(CMainScript::VIDEO);
    m_player.Start(block.GetAttribute("file"));
    m_skipMode = block.HasAttribute("skip") ? StrToInt(block.GetAttribute("skip")) : 1;
    return true;
}

bool CVideoTags::Update(uint32_t now) { return !m_player.Poll(now); }

void CVideoTags::Stop() { m_player.Stop(); }

std::unique_ptr<CVideoTags> AttachVideo(CMainScript& script, CVideoPlayer& player)
{
    auto tags = std::make_unique<CVideoTags>(script, player);
    tags->RegisterTags(script.GetTags());
    script.SetVideo(tags.get());
    return tags;
}

}  // namespace velmora
