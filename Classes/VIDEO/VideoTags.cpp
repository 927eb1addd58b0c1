// The video tag: full-window movies while the script waits, .mja animations on layers.
#include "VIDEO/VideoTags.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/LayerTags.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"
#include "VIDEO/CMja.h"
#include "VIDEO/CVideoPlayer.h"

namespace velmora {

// Carries out the video tag in two ways. Without an id, Video puts the script into its VIDEO state
// and starts the full-window player, which Update then polls and Stop ends. With an id,
// PlayOnLayer builds an animation layer whose draw hook advances it, and the player only lends its
// file and surface factories. AttachVideo ties the object to the script.
CVideoTags::CVideoTags(CMainScript& script, CVideoPlayer& player, CMainScreen& scene, CLayerTags& layerTags)
    : m_script(script), m_player(player), m_scene(scene), m_layerTags(layerTags)
{
}

void CVideoTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CVideoTags> kTags[] = {
        {"video", &CVideoTags::Video,
         "Plays a movie full-window while the script waits (its sound at the music volume, s.bgmvol), or a .mja "
         "animation in a layer",
         {{"file", "the movie, or with id the animation (.mja is tried after the name)", kRequired | kMovieFile},
          // The layer history keeps only an animation: a recorded block without its layer would
          // start a movie when the save loads.
          {"id", "path of the layer that shows the animation (kept in the layer history only with it); a "
                 "full-window movie without it",
           kPictureLayer | kAnimation | kHistoryKey},
          {"skip", "what ends a movie early: 0 nothing, 1 a click or skipping (the default), 2 a right click or Escape"},
          {"loop", "0: the animation plays once; it loops otherwise"}},
         kHistoryLayer},
    };
    table.Register(*this, kTags, "VIDEO");
}

bool CVideoTags::Video(const CScriptBlock& block, bool replay)
{
    if (block.HasAttribute("id")) {
        PlayOnLayer(block, replay);
        return false;
    }
    if (m_script.GetState() != CMainScript::VIDEO)
        m_script.SetState(CMainScript::VIDEO);
    const std::string& file = block.GetAttribute("file");
    m_player.SetVolume(MusicVolume());  // from the movie's first sample on
    const CVideoPlayer::Started started = m_player.Start(file);
    const std::string failure = m_player.TakeLoadFailure();
    if (!failure.empty())
        m_script.Log(1, "video: %s; movies are not played", failure.c_str());
    // The wait ends at the next poll all the same; a missing decoder module was said above.
    if (started == CVideoPlayer::Started::kMissing)
        m_script.Log(2, kMessageFileNotFound, m_script.FileName(), block.line, block.text.c_str(), file.c_str());
    else if (started == CVideoPlayer::Started::kUnplayable)
        m_script.Log(2, kMessageUnsupported, m_script.FileName(), block.line, block.text.c_str(), file.c_str());
    m_skipMode = block.HasAttribute("skip") ? StrToInt(block.GetAttribute("skip")) : 1;
    return true;
}

void CVideoTags::PlayOnLayer(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    const std::string& name = block.GetAttribute("file");
    // Loose first, then the archives; the name as written, then with ".mja".
    std::unique_ptr<CFile> file = m_player.GetFiles().Create();
    if (file->Open(name) && file->Open(name + ".mja")) {
        m_script.Log(1, kMessageFileNotFound, m_script.FileName(), block.line, block.text.c_str(), name.c_str());
        return;
    }
    const std::string opened = file->GetName();
    ISurfaceFactory* surfaces = m_player.GetSurfaceFactory();
    auto mja = std::make_shared<CMja>();
    const bool loop = !block.HasAttribute("loop") || block.GetAttribute("loop") != "0";
    if (!surfaces || mja->Open(surfaces->createSurface(), surfaces->createSurface(), std::move(file), loop)) {
        m_script.Log(1, kMessageUnsupported, m_script.FileName(), block.line, block.text.c_str(), name.c_str());
        return;
    }
    std::shared_ptr<ILayer> layer = m_scene.GetLayerFactory().createLayer();
    layer->setSurface(mja->GetSurface());
    layer->setAnchorX(layer->getWidth() / 2);
    layer->setAnchorY(layer->getHeight() / 2);

    m_layerTags.LayerDelete(block, replay);
    CKelLayer::Ptr node = CKelLayer::CreateImage(m_scene.GetSurfaceManager(), m_scene.GetTweens(), layer);
    // The animation advances as the node draws; a new picture is handed to both generations'
    // layers, which keep what they drew before otherwise.
    CMainScript& script = m_script;
    node->setDrawHook([mja, opened, &script](CKelLayer& self) {
        const CMja::Step step = mja->Update(script.Now());
        if (step == CMja::Step::kNewFrame)
            self.setSurface(mja->GetSurface());
        else if (step == CMja::Step::kDamaged)
            script.Log(2, "%s: frame %lld of the animation cannot be decoded; skipped", opened.c_str(),
                       static_cast<long long>(mja->GetShownFrame()));
    });
    m_scene.GetRoot()->set(id, node);
    if (m_scene.GetRoot()->findLayerRaw(id) != node)
        m_layerTags.ReportPathBlocked(block, id);
    else if (!replay)
        m_scene.GetLayerHistory().Replace(id, block);
}

// A movie's sound is the player's music: it follows s.bgmvol as the background music does
// (s.sevol is the effects' volume).
int32_t CVideoTags::MusicVolume() const { return m_script.GetVariables().GetInt("s.bgmvol"); }

bool CVideoTags::Update(uint32_t now)
{
    m_player.SetVolume(MusicVolume());
    return !m_player.Poll(now);
}

void CVideoTags::Stop() { m_player.Stop(); }

std::unique_ptr<CVideoTags> AttachVideo(CMainScript& script, CVideoPlayer& player, CMainScreen& scene,
                                        CLayerTags& layerTags)
{
    auto tags = std::make_unique<CVideoTags>(script, player, scene, layerTags);
    tags->RegisterTags(script.GetTags());
    script.SetVideo(*tags);
    return tags;
}

}  // namespace velmora
