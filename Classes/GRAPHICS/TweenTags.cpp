// Tween tags: lytween, lytweendel, tweenset and /tweenset.
#include "BASE/StringUtil.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/LayerTags.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

bool HasSwitch(const CScriptBlock& block, const char* name)
{
    return block.HasAttribute(name) && IsSwitchOn(block.GetAttribute(name));
}

// Ends a tween wait; other states (the player hid the messages meanwhile) are left alone.
void ResumeScript(CMainScript& script)
{
    if (script.GetState() == CMainScript::WAIT)
        script.SetState(CMainScript::RUN);
}

}  // namespace

// `lytween`: animates one property of a layer (or the root, or a message layer), on both
// generations at once.
bool CLayerTags::Tween(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    std::shared_ptr<IDisplayObject> target = m_scene.FindTarget(id);
    if (!target) {
        LogMissingLayer(block, id);
        return false;
    }
    const std::string& param = block.GetAttribute("param");
    const int32_t from = StrToInt(block.GetAttribute("from"));
    const int32_t to = StrToInt(block.GetAttribute("to"));
    double start = from, end = to;
    if (param == "xscale" || param == "yscale") {
        start = PercentToScale(from);
        end = PercentToScale(to);
    }
    std::function<void(int32_t)> setter = MakePropertySetter(target, param);
    if (!setter) {
        m_script.Log(2, kMessageUnknownValue, m_script.FileName(), block.line, block.text.c_str(), "param",
                     param.c_str());
        return false;
    }
    const std::string& ease = block.GetAttribute("ease");
    if (!ease.empty() && EaseFromName(ease) == EASE_LINEAR)
        m_script.Log(2, kMessageUnknownValue, m_script.FileName(), block.line, block.text.c_str(), "ease",
                     ease.c_str());
    if (!m_scene.GetOpenQueue())
        setter(static_cast<int32_t>(start));  // a queued tween starts where the queue reaches it

    auto tween = std::make_unique<TTween<int32_t>>(setter, start, end, StrToInt(block.GetAttribute("msec")),
                                                   StrToInt(block.GetAttribute("delay")));
    tween->setEase(EaseFromName(block.GetAttribute("ease")));
    int32_t repeat = 0, yoyo = 0;
    if (block.HasAttribute("repeat")) {
        repeat = StrToInt(block.GetAttribute("repeat"));
        tween->setRepeat(repeat);
    } else if (block.HasAttribute("yoyo")) {
        yoyo = StrToInt(block.GetAttribute("yoyo"));
        tween->setYoyo(yoyo);
    }
    const bool sync = HasSwitch(block, "sync");
    if (sync) {
        CMainScript& script = m_script;
        tween->setCompletion([&script] { ResumeScript(script); });
    } else if (HasSwitch(block, "delete")) {
        // The layer goes with its records, as with lydel: a save must not bring it back.
        CMainScreen& scene = m_scene;
        tween->setCompletion([&scene, id] {
            for (const auto& entry : scene.DeleteLayer(id))
                scene.GetLayerHistory().Erase(entry.first);
        });
    }

    const bool wait = StartTween(std::move(tween), id, sync);
    if (wait)
        m_script.SetState(CMainScript::WAIT);
    if (!replay)
        RecordTween(block, id, param, from, to, repeat, yoyo);
    return wait;
}

bool CLayerTags::StartTween(std::unique_ptr<ITween> tween, const std::string& id, bool sync)
{
    if (m_scene.GetOpenQueue()) {
        // The script waits once the set runs, at /tweenset: waiting here would wait for a
        // tween that the set has not started yet.
        m_scene.QueueTween(std::move(tween), id, sync);
        return false;
    }
    m_scene.Attach(id, m_scene.GetTweens().Register(std::move(tween)));
    return sync;
}

// An endless tween is kept as itself, so that loading restarts it; a finite one as the
// `lyprop` of where it ends.
void CLayerTags::RecordTween(const CScriptBlock& block, const std::string& id, const std::string& param,
                             int32_t from, int32_t to, int32_t repeat, int32_t yoyo)
{
    if (repeat == -1 || yoyo == -1) {
        m_scene.GetLayerHistory().Append(id, block);
        return;
    }
    // An odd number of yoyo legs ends where the tween began.
    CScriptBlock end(CScriptBlock::kTag, 0, "lyprop");
    end.attributes["id"] = id;
    end.attributes[param] = std::to_string(repeat == 0 && yoyo % 2 != 0 ? from : to);
    m_scene.GetLayerHistory().Append(id, end);
}

// `lytweendel`: every tween of the layer jumps to its end and runs its completion.
bool CLayerTags::TweenDelete(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(id);
    if (!node && id == "!")
        node = m_scene.GetRoot();
    if (node) {
        node->finishTweens();
    } else if (!id.empty() && id[0] == '~') {
        std::set<int32_t> ids;
        ids.swap(m_scene.GetMessageLayerTweens(id.substr(1)));
        for (int32_t tween : ids)
            m_scene.GetTweens().Finish(tween);
    }
    if (!replay && m_scene.GetLayerHistory().Contains(id))
        m_scene.GetLayerHistory().Append(id, block);
    return false;
}

bool CLayerTags::TweenSetOpen(const CScriptBlock&, bool)
{
    m_scene.OpenQueue();
    return false;
}

// `/tweenset`: the set starts as one tween attached to every layer it animates.
bool CLayerTags::TweenSetClose(const CScriptBlock&, bool)
{
    if (!m_scene.CloseQueue())
        return false;
    m_script.SetState(CMainScript::WAIT);
    return true;
}

}  // namespace velmora
