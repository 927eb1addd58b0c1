// The transition and animation tags, bound to the scene they change and the interpreter.
#pragma once

#include "GRAPHICS/CAnimationLayer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CLayerTags;
class CMainScreen;
class CTweenRegistry;
class CMainScript;
class CScriptBlock;
class CTagTable;

// `trans`, `anime` and `animedel`. The scene and the layer tags must outlive this object, and
// it must outlive the interpreter's last step (the interpreter calls its effect finisher). It holds the running transition's tween and the wait that transition put the
// interpreter in: a completion leaves that wait only while it is still the current one.
class CTransitionTags final {
public:
    static constexpr const char* kMessageBadRule =
        "%s(%d): エクスターナルトランジション用のルール画像のサイズがスクリーンと一致していないか、またはフォーマット"
        "が8bitグレースケールではありません。";
    static constexpr const char* kMessageRuleMissing =
        "%s(%d): [%s rule=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
    static constexpr const char* kMessageAnimationMissing =
        "%s(%d): [%s id=\"%s\"] 指定されたアニメーションが見つかりません。";
    static constexpr const char* kMessageBadLoop =
        "%s(%d): [%s id=\"%s\"] ループの長さ(time)は 1 以上を指定してください。";

    // `clock`: the real-time clock animations run on. `gameWidth` x `gameHeight`: the size a
    // rule image must have. Sets the interpreter's effect finisher.
    CTransitionTags(CMainScript& script, CMainScreen& scene, CLayerTags& layerTags, CAnimationLayer::Clock clock,
                    int32_t gameWidth, int32_t gameHeight);
    ~CTransitionTags();

    void RegisterTags(CTagTable& table);

    // The cross-fade that `reset` and loading a game use: the back generation fades in over
    // `milliseconds`, then commits; the interpreter waits in EFFECT meanwhile.
    void StartCrossFade(int32_t milliseconds);
    // Cuts the running transition short: its final value, the commit, the end of its wait.
    void FinishTransition();

private:
    bool Transition(const CScriptBlock& block, bool replay);
    bool Anime(const CScriptBlock& block, bool replay);
    bool AnimeDelete(const CScriptBlock& block, bool replay);

    // Registers the transition tween (from -> to over `milliseconds`, into the alpha or the
    // threshold of transition `serial`).
    void StartTween(uint32_t serial, bool threshold, int32_t from, int32_t to, int32_t milliseconds);
    // Puts the interpreter into `state` and remembers that wait.
    void EnterWait(int32_t state);
    void Complete(uint32_t serial, uint64_t wait);
    void ReleaseUnheld(const CAnimationLayer& animation, const std::shared_ptr<IDisplayObject>& frame);

    CMainScript& m_script;
    CMainScreen& m_scene;
    CTweenRegistry& m_tweens;  // the scene's; this may outlive the scene, never the registry
    CLayerTags& m_layerTags;
    CAnimationLayer::Clock m_clock;
    int32_t m_gameWidth, m_gameHeight;
    int32_t m_tween = -1;

    // The wait of the last transition: where the caret stood and the state it entered.
    struct Wait {
        uint64_t token = 0;  // 0: none
        std::string file;
        uint32_t index = 0;
        int32_t state = 0;
    };
    Wait m_wait;
    uint64_t m_nextToken = 0;
};

}  // namespace velmora
