// Captions and the accessibility menu: their wiring, opening and closing the menu.
#include "APPLICATION/Accessibility.h"

#include "APPLICATION/CInput.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurface.h"
#include "SCRIPT/CMainScript.h"
#include "SCRIPT/CPlayModes.h"
#include "SCRIPT/MessageGlosses.h"
#include "SCRIPT/PlayerKeys.h"
#include "SCRIPT/VirtualKeys.h"
#include "SOUND/CScriptSound.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CTextRenderer.h"
#include "UI/CAccessMenu.h"
#include "UI/CCaptionStrip.h"
#include "UI/OverlayDrawing.h"
#include "UI/TypedText.h"

#include <vector>

namespace velmora {

namespace {

// Their places among the engine overlays: the menu over the captions.
constexpr const char* kCaptionOverlay = "captions";
constexpr const char* kMenuOverlay = "menu";

bool IsPadButton(int key) { return key >= vk::kPadA && key <= vk::kPadRStickLeft; }

// The rows of the game where a message layer shows text now: each shown layer with text on its
// page (or its last page still going) claims its whole box, so that the lines still to come on
// the page stay clear too.
std::vector<std::pair<int32_t, int32_t>> MessageTextRows(CMainScreen& scene, int32_t gameWidth)
{
    std::vector<std::pair<int32_t, int32_t>> rows;
    for (const auto& [name, layer] : scene.GetMessageLayers()) {
        const auto* text = dynamic_cast<const CTextRenderer*>(layer.get());
        if (!text || !text->getVisible() || text->getAlpha() <= 0 ||
            (text->getCharCount() == 0 && text->getRetiringLines().empty()))
            continue;
        const CTextRenderer::CProperty& box = text->layoutProperty();
        const int32_t left = text->getLeft() + box.left;
        if (left >= gameWidth || left + box.width <= 0 || box.height <= 0)
            continue;
        const int32_t top = text->getTop() + box.top;
        rows.emplace_back(top, top + box.height);
    }
    return rows;
}

}  // namespace

std::function<std::shared_ptr<CTextRenderer>()> OverlayTextFactory(CMainScreen& scene, const CFileFactory& files,
                                                                   EncodingKind encoding)
{
    return [&scene, &files, encoding] {
        auto glyphs = std::make_shared<CFontRenderer>(std::make_shared<CSurfaceFactory>(), scene.GetSharedLoaders(),
                                                      files);
        auto text = std::make_shared<CTextRenderer>(scene.GetTweens(), std::move(glyphs),
                                                    MakeLayerSpriteFactory(scene.GetSharedLayerFactory()));
        text->setEncoding(encoding);
        return text;
    };
}

CAccessibility::CAccessibility(CMainScreen& scene, const CFileFactory& files, CMainScript& script,
                               CScriptSound& sound, int32_t gameWidth, int32_t gameHeight)
    : m_scene(scene), m_script(script), m_sound(sound)
{
    script.GetVariables().SetInt(kCaptionsVariable, 0);
    // Captions are in the game's encoding and its default face, as its message layers are.
    const bool utf8 = script.GetEncodingKind() == kEncodingUtf8;
    m_captions = std::make_shared<CCaptionStrip>(
        OverlayTextFactory(scene, files, utf8 ? kEncodingUtf8 : kEncodingShiftJis), scene.GetSharedLayerFactory(),
        gameWidth, gameHeight, utf8 ? kOverlayFaceUtf8 : CTextRenderer::CProperty::kDefaultFace);
    m_captions->SetTextRows([&scene, gameWidth] { return MessageTextRows(scene, gameWidth); });
    m_scene.GetEngineOverlays()[kCaptionOverlay] = m_captions;
    // The menu speaks the desktop's language, as the dialog box does; what it says goes to the
    // speech in the game's encoding.
    const bool japanese = EnvironmentIsJapanese();
    m_menu = std::make_shared<CAccessMenu>(OverlayTextFactory(scene, files, kEncodingUtf8),
                                           scene.GetSharedLayerFactory(), gameWidth, gameHeight,
                                           script.GetVariables(), CAccessMenu::StandardRows(japanese),
                                           CAccessMenu::StandardTitle(japanese));
    m_menu->SetAnnounce([&script](const std::string& text) {
        script.GetSpeech().Say(TypedTextToGame(text, script.GetEncodingKind()));
    });
    CScriptSound::CaptionSink sink;
    sink.show = [this](const std::string& channel, const std::string& text, uint32_t ms) {
        Caption(channel, text, ms);
    };
    sink.stop = [this](const std::string& channel) { m_captions->Stop(channel); };
    m_sound.SetCaptionSink(std::move(sink));
}

CAccessibility::~CAccessibility()
{
    m_sound.SetCaptionSink({});
    m_scene.GetEngineOverlays().erase(kCaptionOverlay);
    m_scene.GetEngineOverlays().erase(kMenuOverlay);
}

void CAccessibility::Caption(const std::string& channel, const std::string& text, uint32_t ms)
{
    if (m_script.GetVariables().GetInt(kCaptionsVariable) == 0)
        return;
    UpdateCaptions(m_script.Now());  // in the player's reading options from the first frame
    m_captions->Show(channel, text, m_script.Now(), ms);
    // Said after what is being read, never over it.
    m_script.GetSpeech().SayAfter(text);
}

void CAccessibility::UpdateCaptions(uint32_t now)
{
    // Captions turned off (in the menu, or by the game's own screen) go at once.
    if (m_script.GetVariables().GetInt(kCaptionsVariable) == 0) {
        m_captions->Stop("");
        return;
    }
    if (m_reader) {
        const CTextRenderer::ReaderOptions reader = m_reader();
        m_captions->SetReader(reader.face, reader.scale * (reader.face.empty() ? 100 : reader.faceSize) / 100,
                              reader.contrast);
    }
    m_captions->Update(now);
}

bool CAccessibility::OpenOnKey(CInput& input, bool entryHasKeys, uint32_t now)
{
    if (entryHasKeys)
        return false;
    for (int key : PlayerKeysOf(&m_script.GetVariables(), PlayerAction::kAccessMenu)) {
        if (!input.peekDownEdge(key) || (!IsPadButton(key) && !input.isDown(vk::kShift)))
            continue;
        input.Swallow(key);
        // Shift alone, a frame before, may have turned skipping on: the menu leaves it off.
        m_script.GetPlayModes().SetCommandSkip(false);
        m_menuOpen = true;
        m_openedAt = now;
        m_scene.GetEngineOverlays()[kMenuOverlay] = m_menu;
        m_menu->Open();
        return true;
    }
    return false;
}

void CAccessibility::UpdateMenu(CInput& input, uint32_t now)
{
    const std::vector<int> closeKeys = PlayerKeysOf(&m_script.GetVariables(), PlayerAction::kAccessMenu);
    if (!m_menu->Poll(input, closeKeys))
        return;
    m_menuOpen = false;
    m_scene.GetEngineOverlays().erase(kMenuOverlay);
    // The key or button that closed the menu is its own: the game sees it once it is released.
    std::vector<int> taken = closeKeys;
    taken.insert(taken.end(), {vk::kReturn, vk::kSpace, vk::kEscape, vk::kPadA, vk::kPadB, vk::kLButton,
                               vk::kRButton});
    for (int key : taken) {
        if (input.isDown(key))
            input.Swallow(key);
    }
    CMainScript::CCaret& caret = m_script.GetCaret();
    if (caret.wakeTime != 0) {
        caret.wakeTime += now - m_openedAt;
        if (caret.wakeTime == 0)
            caret.wakeTime = 1;
    }
}

}  // namespace velmora
