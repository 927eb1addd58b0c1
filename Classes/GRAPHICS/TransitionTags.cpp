// The transition and animation tags: trans, anime and animedel.
#include "GRAPHICS/TransitionTags.h"

#include "BASE/StringUtil.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/LayerTags.h"
#include "SCRIPT/CMainScript.h"

#include <set>

namespace velmora {

namespace {


}  // namespace

CTransitionTags::CTransitionTags(CMainScript& script, CMainScreen& scene, CLayerTags& layerTags,
                                 CAnimationLayer::Clock clock, int32_t gameWidth, int32_t gameHeight)
    : m_script(script), m_scene(scene), m_tweens(scene.GetTweens()), m_layerTags(layerTags), m_clock(std::move(clock)),
      m_gameWidth(gameWidth), m_gameHeight(gameHeight)
{
    m_script.SetEffectFinisher([this] { FinishTransition(); });
}

CTransitionTags::~CTransitionTags()
{
    // The tween's setter and completion point here.
    if (m_tween >= 0)
        m_tweens.Stop(m_tween);
}

void CTransitionTags::RegisterTags(CTagTable& table)
{
    static const TagMethod<CTransitionTags> kTags[] = {
        {"trans", &CTransitionTags::Transition, "Shows the prepared layers at once, by a cross-fade or a rule wipe",
         {{"type", "0 at once, 1 a cross-fade, 2 a wipe in the order of the rule image's grey levels", kRequired,
           "0 1 2"},
          {"time", "milliseconds the transition takes", kNumber},
          {"rule", "with type 2: a grey image of the game's size, darkest pixels first", kImageFile},
          {"vague", "with type 2: the width of the wipe's soft edge in grey levels", kNumber},
          {"input", "0: nothing cuts it short; 2: only skipping does; a click or skipping otherwise", kNumber}},
           kSafeFromSave},
        {"anime", &CTransitionTags::Anime, "Builds a frame animation layer: its first frame, further frames, its loop end",
         {{"id", "the animation layer's path", kRequired | kPictureLayer},
          {"mode", "init starts the animation with this frame, add adds a frame, end sets where it loops", kRequired,
           "init add end"},
          {"file", "the frame's image (init and add)", kImageFile},
          {"mask", "a grey image whose levels become the frame's opacity", kImageFile},
          {"time", "milliseconds from the start at which the frame shows (add), or the loop ends (end)", kNumber}},
         kHistoryLayer | kSafeFromSave, DisplayTagAttributes()},
        {"animedel", &CTransitionTags::AnimeDelete, "Deletes an animation layer and its history",
         {{"id", "the animation layer's path", kRequired | kDeletesLayer}}, kHistoryLayer | kSafeFromSave},
    };
    table.Register(*this, kTags, "GRAPHICS");
}

void CTransitionTags::StartTween(uint32_t serial, bool threshold, int32_t from, int32_t to, int32_t milliseconds)
{
    CTransition& transition = m_scene.GetTransition();
    auto setter = [&transition, serial, threshold](int32_t value) {
        // A transition that ended (flip, a later trans) no longer listens.
        if (transition.serial != serial)
            return;
        if (threshold)
            transition.threshold = value;
        else
            transition.alpha = value;
    };
    auto tween = std::make_unique<TTween<int32_t>>(setter, from, to, milliseconds, 0);
    const uint64_t wait = m_nextToken + 1;  // the wait EnterWait is about to open
    tween->setCompletion([this, serial, wait] { Complete(serial, wait); });
    m_tween = m_tweens.Register(std::move(tween));
}

void CTransitionTags::EnterWait(int32_t state)
{
    m_script.SetState(static_cast<CMainScript::STAT>(state));
    const CMainScript::CCaret& caret = m_script.GetCaret();
    m_wait.token = ++m_nextToken;
    m_wait.file = caret.file;
    m_wait.index = caret.index;
    m_wait.state = state;
}

void CTransitionTags::Complete(uint32_t serial, uint64_t wait)
{
    if (m_scene.GetTransition().serial == serial)
        m_scene.Flip();
    // The wait is still this transition's only when nothing moved the script on since.
    const CMainScript::CCaret& caret = m_script.GetCaret();
    if (m_wait.token != wait || caret.state != m_wait.state || caret.file != m_wait.file ||
        caret.index != m_wait.index)
        return;
    m_wait.token = 0;
    m_script.LeaveWait();
}

void CTransitionTags::FinishTransition()
{
    if (m_tween >= 0)
        m_tweens.Finish(m_tween);
}

void CTransitionTags::StartCrossFade(int32_t milliseconds)
{
    const uint32_t serial = m_scene.GetTransition().Begin(nullptr, 0);
    StartTween(serial, false, 0, 255, milliseconds);
    EnterWait(CMainScript::EFFECT);
}

// `trans`: type 0 commits at once; 1 cross-fades to the back generation; 2 wipes to it in the
// order of the rule image's levels, darkest first; any other type only ends the step. The step
// ends here except when a rule image is refused, so the next block runs in the same frame then.
bool CTransitionTags::Transition(const CScriptBlock& block, bool)
{
    const std::string& type = block.GetAttribute("type");
    const int32_t time = StrToInt(block.GetAttribute("time"));
    uint32_t serial = 0;
    if (type == "0") {
        m_scene.Flip();
        return true;
    }
    if (type == "1") {
        serial = m_scene.GetTransition().Begin(nullptr, 0);
        StartTween(serial, false, 0, 255, time);
    } else if (type == "2") {
        const std::string& name = block.GetAttribute("rule");
        auto rule = std::make_shared<CSurface>();
        // Straight from the decoders: rule images are never cached.
        if (m_scene.GetLoaders().loadFile(*rule, name)) {
            m_script.Log(2, kMessageRuleMissing, m_script.FileName(), block.line, block.text.c_str(), name.c_str());
            return false;
        }
        if (rule->getWidth() != m_gameWidth || rule->getHeight() != m_gameHeight ||
            rule->getFormat() != ISurface::PIXEL_GRAY8) {
            m_script.Log(1, kMessageBadRule, m_script.FileName(), block.line);
            return false;
        }
        const int32_t vague = StrToInt(block.GetAttribute("vague"));
        serial = m_scene.GetTransition().Begin(rule, vague);
        StartTween(serial, true, -vague, 255 + vague, time);
    } else {
        // Not one of the three (a name, a number written otherwise): nothing is shown.
        m_script.Log(2, CLayerTags::kMessageUnknownValue, m_script.FileName(), block.line, block.text.c_str(), "type",
                     type.c_str());
        return true;
    }
    // input: absent or another value, a click or skipping cuts it short; "0" nothing does;
    // "2" only skipping does.
    int32_t state = CMainScript::EFFECT;
    if (block.HasAttribute("input")) {
        const std::string& input = block.GetAttribute("input");
        if (input == "0" || (input == "2" && !m_script.IsSkipping()))
            state = CMainScript::WAIT;
    }
    EnterWait(state);
    return true;
}

// `anime`: mode init starts an animation at `id` with this tag's image as its first frame;
// add sets a frame at `time`; end sets the loop end at `time`. Shown after the next commit.
bool CTransitionTags::Anime(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    const std::string& mode = block.GetAttribute("mode");
    const int32_t time = StrToInt(block.GetAttribute("time"));
    CSurfaceManager& surfaces = *m_scene.GetSurfaceManager();

    std::shared_ptr<ILayer> frame;
    std::shared_ptr<ISurface> image, mask;
    if (mode != "end") {
        frame = m_layerTags.MakeImageLayer(block);
        if (!frame)
            return false;
        image = frame->getSurface();
        mask = frame->getMask();  // null too when it did not fit: the frame does not hold it
        ApplyDisplayAttributes(*frame, block.attributes);
    }
    // Gives back the uses this tag took when the frame is not kept, or when the node already
    // holds the image (a node holds one use of each distinct image).
    auto giveBack = [&](const CAnimationLayer* keptBy) {
        for (const auto& surface : {image, mask}) {
            if (!surface)
                continue;
            bool held = false;
            if (keptBy) {
                for (const auto& entry : keptBy->getFrames()) {
                    auto* layer = dynamic_cast<const ILayer*>(entry.second.get());
                    held = held || (layer && entry.second != frame &&
                                    (layer->getSurface() == surface || layer->getMask() == surface));
                }
            }
            if (!keptBy || held)
                surfaces.release(surface);
        }
    };

    CAnimationLayer* animation = nullptr;
    CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(id);
    if (node && dynamic_cast<CAnimationLayer*>(node->getBackObject().get()))
        animation = dynamic_cast<CAnimationLayer*>(node->editObject().get());
    if (mode != "init" && !animation) {
        m_script.Log(1, kMessageAnimationMissing, m_script.FileName(), block.line, block.text.c_str(), id.c_str());
        giveBack(nullptr);
        return false;
    }
    if (mode == "init") {
        auto created = std::make_shared<CAnimationLayer>(m_clock);
        created->restart(frame);
        m_layerTags.LayerDelete(block, replay);
        node = CKelLayer::CreateObject(m_scene.GetSurfaceManager(), m_scene.GetTweens(), created);
        m_scene.GetRoot()->set(id, node);
        if (m_scene.GetRoot()->findLayerRaw(id) != node) {
            giveBack(nullptr);  // a path through an image layer places nothing
            m_layerTags.ReportPathBlocked(block, id);
            return false;
        }
        giveBack(created.get());
        if (!replay)
            m_scene.GetLayerHistory().Replace(id, block);
        return false;
    }
    if (mode == "add") {
        auto replaced = animation->getFrames().find(time);
        std::shared_ptr<IDisplayObject> old = replaced != animation->getFrames().end() ? replaced->second : nullptr;
        animation->addFrame(frame, time);
        giveBack(animation);
        ReleaseUnheld(*animation, old);
    } else if (mode == "end") {
        // A loop of no length would start over without end.
        if (time <= 0) {
            m_script.Log(1, kMessageBadLoop, m_script.FileName(), block.line, block.text.c_str(), id.c_str());
            return false;
        }
        animation->addFrame(nullptr, time);
    } else {
        giveBack(nullptr);
        return false;
    }
    if (!replay)
        m_scene.GetLayerHistory().Append(id, block);
    return false;
}

// A frame the animation no longer has gives its images back unless another frame shows them.
// The front generation may still draw it until the next commit: it keeps the image alive.
void CTransitionTags::ReleaseUnheld(const CAnimationLayer& animation, const std::shared_ptr<IDisplayObject>& frame)
{
    auto* layer = dynamic_cast<const ILayer*>(frame.get());
    if (!layer)
        return;
    std::set<const ISurface*> held;
    for (const auto& entry : animation.getFrames()) {
        if (entry.second == frame)
            return;
        if (auto* other = dynamic_cast<const ILayer*>(entry.second.get())) {
            held.insert(other->getSurface().get());
            held.insert(other->getMask().get());
        }
    }
    for (const auto& surface : {layer->getSurface(), layer->getMask()}) {
        if (surface && !held.count(surface.get()))
            m_scene.GetSurfaceManager()->release(surface);
    }
}

bool CTransitionTags::AnimeDelete(const CScriptBlock& block, bool replay) { return m_layerTags.LayerDelete(block, replay); }

}  // namespace velmora
