// Headless automation: the switches that make runs repeatable, and scripted input.
#pragma once

#include "CONFIG/CDynamicVariables.h"
#include "APPLICATION/CInput.h"
#include "GRAPHICS/BackendChoice.h"

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

struct AutomationOptions {
    bool headless = false;   // no visible window, silent audio
    uint32_t frames = 0;     // end after this many frames; 0 runs until the game ends
    bool fixedStep = false;  // the clock advances one 60 fps period per frame, never sleeps
    bool softwareRendering = false;  // -fsr: the software back end only
    std::optional<BackendRequest> renderer;  // -renderer NAME; -fsr wins over it
    std::optional<uint32_t> seed;  // of the random generator; the calendar time without one
    std::string inputFile;   // scripted input
    int logLevel = -1;       // log lines at or below it also go to stderr; -1: none
    uint32_t httpTimeout = 0;  // ms an HTTP transfer may stay idle; 0 keeps the default
    std::string varsFile;    // every variable as "name=value" at exit
    std::string debugChannel;        // -debugchannel NAME: the debug channel's name instead of the default
    std::optional<uint16_t> debugPort;  // -debugport N: the debug server's port instead of the setting
    std::string dap;  // -dap PORT|stdio: serve a debugger (DAP) on 127.0.0.1:PORT or on stdin/stdout
    std::string audioFile;   // the mix, one frame period per frame, as a WAV file
    std::string ttsFile;     // -tts FILE: self-voicing's utterances, one a line, instead of speech
    // Frame index to PNG file: the composed game picture of that frame (game resolution).
    std::map<uint32_t, std::string> shots;
    bool windowShots = false;  // -windowshots: the shots are the window's picture, bars and all
    bool check = false;     // -check: report the game's script problems instead of playing
    std::string tagsFile;   // -tags FILE: write the tag reference instead of playing
    std::string extractFile;  // -extract FILE: write the game's texts as a .po file instead of playing
    bool verbose = false;   // -verbose: the check lists each untranslated text, not only counts
    std::string checkSaves; // -checksaves FOLDER: report where each save there resumes, instead of playing
    std::string warp;       // -warp FILE:LABEL: start at that label after the boot script loads
    // -window WxH: the window's first client size instead of the game's (the game keeps its own
    // size and is fitted into it); 0 x 0 without the switch.
    int32_t windowWidth = 0, windowHeight = 0;
    // -desktop WxH: the usable desktop a headless run has (0: one where any window fits).
    int32_t desktopWidth = 0, desktopHeight = 0;

    // The switches of the parsed command line (ApplicationArguments); the one place they are
    // read.
    static AutomationOptions FromArguments(const StringMap& arguments);
    // An author switch (-check, -tags, -extract) replaces play.
    bool AuthorTool() const { return check || !tagsFile.empty() || !extractFile.empty(); }
    // Makes the relative paths of the files the switches name (-shots, -vars, -input, -audio, -tts,
    // -tags, -extract, -checksaves) relative to `folder`, the directory the engine was started from: boot enters
    // the game folder before they are used.
    void ResolvePaths(const std::string& folder);
};

// What the command line asks before anything boots.
enum class CommandLineRequest { kRun, kHelp, kVersion, kRefuse };

// Checks the parsed command line: -h, -help or --help ask for the usage, -version for the
// version; an unknown switch, a -frames or -seed that is not a number from 0 to 4294967295,
// a -debugport that is not a port from 1 to 65535, a -renderer other than auto, opengl and
// software, or a malformed -shots list is refused with
// the reason in `error`.
CommandLineRequest CheckCommandLine(const StringMap& arguments, std::string& error);
// The usage text -help prints.
const char* CommandLineUsage();

// "FRAME:FILE.png,FRAME:FILE.png": entries without a colon or with a frame that is not a
// number are skipped; a later entry for the same frame wins.
std::map<uint32_t, std::string> ParseShots(const std::string& list);
// The same list, strictly: an entry without a frame number, a colon or a file name fails.
// Returns true on failure, naming the entry in `error`.
bool ParseShotList(const std::string& list, std::map<uint32_t, std::string>& shots, std::string& error);
// "WIDTHxHEIGHT", each from 1 to 16384. Returns true when the text is not one.
bool ParseWindowSize(const std::string& text, int32_t& width, int32_t& height);

// Input read from a file instead of the player, one event a line:
//   FRAME click X Y | rclick X Y   left/right press at FRAME, release at FRAME+1
//   FRAME move X Y                 pointer to X, Y (game pixels)
//   FRAME wmove X Y | wclick X Y   the same at a window point (client pixels, letter-box
//                                  bars included), as the player's pointer gives it
//   FRAME resize W H               the player resizes the window's client area to W x H
//   FRAME down KEY | up KEY        press or release a key
//   FRAME key KEY                  press at FRAME, release at FRAME+1
//   ... KEY X Y                    any of the three with a point: the pointer goes there
//                                  first, so "down lbutton X Y", moves, "up lbutton X Y" drag
//   FRAME pad BUTTON               a gamepad button (a, b, x, y, start, back, lshoulder,
//                                  rshoulder, ltrigger, rtrigger, up, down, left, right,
//                                  lstick, rstick) pressed at FRAME, released at FRAME+1
//   FRAME padaxis AXIS VALUE       a stick or trigger (leftx, lefty, rightx, righty,
//                                  lefttrigger, righttrigger) at VALUE (-32768..32767) from now on
//   FRAME wheel up|down            one wheel step
//   FRAME text TEXT                committed text (UTF-8, the rest of the line)
//   FRAME compose TEXT             the input method's composition so far (UTF-8, the rest of
//                                  the line; none clears it)
//   FRAME reload                   F5: the scenario file and macro.iet are read again
//   FRAME close                    the player closes the window
//   FRAME expose                   the window system asks for the picture again (drawn next frame)
//   FRAME answer yes|no            the answer to the next message box that asks (default no)
//   FRAME focus out|in             another window takes the keyboard focus, or gives it back
// Frames count from 0, the first frame of the run; a close at frame F ends the run before
// frame F. A line whose first non-blank character is
// '#' is a comment, and so is a '#' after the arguments of any event but text and compose.
class CScriptedInput final : public IInputSource {
public:
    struct Event {
        enum Kind {
            kDown, kUp, kMove, kWindowMove, kWheelUp, kWheelDown, kText, kCompose, kClose, kAnswer, kExpose,
            kFocus, kResize, kAxis
        };
        uint32_t frame = 0;
        Kind kind = kDown;
        int key = 0;  // kAxis: the axis
        int32_t x = 0, y = 0;  // kAxis: x is the value
        std::string text;
    };

    // `window` answers the client size; may be null.
    explicit CScriptedInput(const IInputSource* window = nullptr) : m_window(window) {}

    // Returns true on failure, with the offending line in `error`.
    bool Parse(const std::string& text, std::string& error);
    bool Load(const std::string& path, std::string& error);
    const std::vector<Event>& GetEvents() const { return m_events; }

    // Applies the events of `frame` (and any earlier ones not yet applied): key states, the
    // pointer (mapped to client pixels with `input`'s mapping), wheel steps, text and
    // compositions.
    // Returns true when one of them closes the window.
    bool Advance(uint32_t frame, CInput& input);
    // Whether a close is among the earliest events not yet applied. Scripted time stands still
    // while a frame runs, so to a frame that runs long (a Lua loop) these are the player's next
    // acts: a close among them is a close the player asked for meanwhile.
    bool IsCloseNext() const;

    // The oldest answer given so far and not yet taken; no when there is none.
    bool TakeAnswer();
    bool HasAnswer() const { return !m_answers.empty(); }
    // Whether an expose event was applied since the last call.
    bool TakeExpose();
    // The client size of the last resize event applied since the last call; 0 x 0 when none.
    WindowSize TakeResize();
    // The keys pressed while Alt was down since the last call, in order: the window system
    // reports these as system keys (Alt+Enter, Alt+F4) besides their key state.
    std::vector<int> TakeSystemKeys();

    bool IsKeyDown(int key) const override;
    bool TakePressed(int key) override;
    void GetPointer(int32_t& clientX, int32_t& clientY) const override;
    WindowSize GetClientSize() const override;
    bool HasFocus() const override { return m_focus; }

private:
    // A key held or let go by an axis: a press is queued only when it was up.
    void SetKey(int key, bool down);

    const IInputSource* m_window;
    std::vector<Event> m_events;  // in frame order, file order within a frame
    size_t m_next = 0;
    std::deque<bool> m_answers;  // yes = true, oldest first
    bool m_exposed = false;
    WindowSize m_resize;
    bool m_focus = true;
    std::vector<int> m_systemKeys;
    bool m_keys[vk::kCount] = {};
    bool m_pressed[vk::kCount] = {};  // a down event not yet taken, even if an up followed
    int32_t m_clientX = 0, m_clientY = 0;
};

}  // namespace velmora
