// Tween tags: lytween, lytweendel, tweenset and /tweenset.
#include "BASE/StringUtil.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CTweenRegistry.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/LayerTags.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

const char* const kMessageLayerMissing = "%s(%d): [%s id=\"%s\"] 指定されたレイヤーが見つかりません。";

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

// `lytween`: animates one property of a layer (or the root, or a message layer), on both
// generations at once. The history keeps where a finite tween ends, as an `lyprop`, and an
// endless tween as itself, so that loading restarts it.
bool Tween(CMainScript& script, const CScriptBlock& block, bool replay)
{
    CMainScreen* scene = script.GetScene();
    if (!scene)
        return false;
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node;
    std::shared_ptr<IDisplayObject> target = scene->FindTarget(id, &node);
    if (!target) {
        script.Log(2, kMessageLayerMissing, script.FileName(), block.line, block.text.c_str(), id.c_str());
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
    if (!setter)
        return false;
    CTweenQueue* queue = scene->GetOpenQueue();
    if (!queue)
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
        tween->setCompletion([&script] { ResumeScript(script); });
    } else if (HasSwitch(block, "delete")) {
        // The layer goes with its records, as with lydel: a save must not bring it back.
        tween->setCompletion([scene, id] {
            for (const auto& entry : scene->DeleteLayer(id))
                scene->GetLayerHistory().Erase(entry.first);
        });
    }

    bool wait = sync;
    if (queue) {
        // The script waits once the set runs, at /tweenset: waiting here would wait for a
        // tween that the set has not started yet.
        scene->QueueTween(std::move(tween), id, sync);
        wait = false;
    } else {
        const int32_t tweenId = CTweenRegistry::Instance().Register(std::move(tween));
        if (node)
            node->attachTween(tweenId);
        else
            scene->GetMessageLayerTweens(id.substr(1)).insert(tweenId);
    }
    if (wait)
        script.SetState(CMainScript::WAIT);

    if (!replay) {
        if (repeat == -1 || yoyo == -1) {
            scene->GetLayerHistory().Append(id, block);
        } else {
            // An odd number of yoyo legs ends where the tween began.
            CScriptBlock end(CScriptBlock::kTag, 0, "lyprop");
            end.attributes["id"] = id;
            end.attributes[param] = std::to_string(repeat == 0 && yoyo % 2 != 0 ? from : to);
            scene->GetLayerHistory().Append(id, end);
        }
    }
    return wait;
}

// `lytweendel`: every tween of the layer jumps to its end and runs its completion.
bool TweenDelete(CMainScript& script, const CScriptBlock& block, bool replay)
{
    CMainScreen* scene = script.GetScene();
    if (!scene)
        return false;
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node = scene->GetRoot()->findLayerRaw(id);
    if (!node && id == "!")
        node = scene->GetRoot();
    if (node) {
        node->finishTweens();
    } else if (!id.empty() && id[0] == '~') {
        std::set<int32_t> ids;
        ids.swap(scene->GetMessageLayerTweens(id.substr(1)));
        for (int32_t tween : ids)
            CTweenRegistry::Instance().Finish(tween);
    }
    if (!replay && scene->GetLayerHistory().Contains(id))
        scene->GetLayerHistory().Append(id, block);
    return false;
}

bool TweenSetOpen(CMainScript& script, const CScriptBlock& block, bool replay)
{
    if (CMainScreen* scene = script.GetScene())
        scene->OpenQueue();
    return false;
}

// `/tweenset`: the set starts as one tween attached to every layer it animates.
bool TweenSetClose(CMainScript& script, const CScriptBlock& block, bool replay)
{
    CMainScreen* scene = script.GetScene();
    if (!scene || !scene->CloseQueue())
        return false;
    script.SetState(CMainScript::WAIT);
    return true;
}

}  // namespace

void RegisterTweenTags(CTagTable& table)
{
    table.Register("lytween", Tween);
    table.Register("lytweendel", TweenDelete);
    table.Register("tweenset", TweenSetOpen);
    table.Register("/tweenset", TweenSetClose);
}

}  // namespace velmora
