// What the engine adds over every game for players who cannot hear or see it well: captions of
// sounds and the accessibility menu, wired to the sound tags, the player's keys and speech.
#pragma once

#include "BASE/Encoding.h"
#include "TEXT/CTextRenderer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CAccessMenu;
class CCaptionStrip;
class CFileFactory;
class CInput;
class CMainScreen;
class CMainScript;
class CScriptSound;

// The player's switch for captions: s.pref.captions, 0 (the default) or 1.
constexpr const char* kCaptionsVariable = "s.pref.captions";

// Makes text renderers for the engine's own boxes, in `encoding`, drawing through the scene's
// layers.
std::function<std::shared_ptr<CTextRenderer>()> OverlayTextFactory(CMainScreen& scene, const CFileFactory& files,
                                                                   EncodingKind encoding);

// Owned by the application, which drives it each frame. The caption strip and the open menu
// are engine overlays of the scene. While the menu is open the application runs nothing else
// of the game: no key or click reaches it, its script and tweens stand still, and a timed wait
// (or automode's) is moved on by the time the menu was open, so it never ends behind the menu.
class CAccessibility final {
public:
    // Every argument outlives this object; the sound tags send their captions here until it
    // goes. Sets s.pref.captions to 0 (the system file may replace it).
    CAccessibility(CMainScreen& scene, const CFileFactory& files, CMainScript& script, CScriptSound& sound,
                   int32_t gameWidth, int32_t gameHeight);
    ~CAccessibility();
    CAccessibility(const CAccessibility&) = delete;
    CAccessibility& operator=(const CAccessibility&) = delete;

    bool IsMenuOpen() const { return m_menuOpen; }
    // Opens the menu when the player pressed its keys in this frame (Shift with a keyboard key,
    // a pad button alone) and no text entry has the keys; true when it opened.
    bool OpenOnKey(CInput& input, bool entryHasKeys, uint32_t now);
    // One frame of the open menu; closes it once the player does.
    void UpdateMenu(CInput& input, uint32_t now);
    // Where the player's reading options come from (the message layers'); until set, captions
    // keep the game's face and size.
    void SetReaderSource(CTextRenderer::ReaderSource source) { m_reader = std::move(source); }
    // Takes away the captions whose time is over; they follow the player's reading options.
    void UpdateCaptions(uint32_t now);

private:
    void Caption(const std::string& channel, const std::string& text, uint32_t ms);

    CMainScreen& m_scene;
    CMainScript& m_script;
    CScriptSound& m_sound;
    std::shared_ptr<CCaptionStrip> m_captions;
    std::shared_ptr<CAccessMenu> m_menu;
    CTextRenderer::ReaderSource m_reader;
    bool m_menuOpen = false;
    uint32_t m_openedAt = 0;
};

}  // namespace velmora
