// Headless automation: the switches that make runs repeatable, and scripted input.
#include "APPLICATION/Automation.h"

#include "BASE/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace velmora {

// Turns the parsed command line into run options, checks that same command line for mistakes, and
// plays back input events from a text script. The checker refuses bad values with a message, while
// the option reader keeps its defaults for values it cannot use; both share the small parsers
// below. Except for the plain number parser, the parsers here return true on failure. The script
// becomes a list sorted by frame, and advancing to a frame applies the events now due to key,
// pointer and queue state. The Take methods hand that state out once and clear it.
AutomationOptions AutomationOptions::FromArguments(const StringMap& arguments)
{
    AutomationOptions options;
    // Leaves `out` alone when the switch is absent, so the calls below that ignore the result keep
    // the option's default.
    auto value = [&](const char* name, std::string& out) {
        auto it = arguments.find(name);
        if (it == arguments.end())
            return false;
        out = it->second;
        return true;
    };
    std::string text;
    options.headless = arguments.count("headless") != 0;
    options.fixedStep = arguments.count("fixedstep") != 0;
    // A negative count is raised to 0 before the cast; -1 would otherwise become 4294967295
    // frames.
    if (value("frames", text))
        options.frames = static_cast<uint32_t>(std::max<int32_t>(0, StrToInt(text)));
    options.softwareRendering = arguments.count("fsr") != 0;
    BackendRequest request;
    // ParseBackendRequest returns true for a name it does not know, so the default renderer stays
    // in that case.
    if (value("renderer", text) && !ParseBackendRequest(text, request))
        options.renderer = request;
    // The unsigned parse keeps the upper half of the range that CheckCommandLine accepts, up to
    // 4294967295.
    if (value("seed", text))
        options.seed = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    value("input", options.inputFile);
    if (value("log", text))
        options.logLevel = StrToInt(text);
    value("vars", options.varsFile);
    // Zero and negative values are ignored, which leaves the default time-out in place.
    if (value("httptimeout", text) && StrToInt(text) > 0)
        options.httpTimeout = static_cast<uint32_t>(StrToInt(text));
    value("audio", options.audioFile);
    value("tts", options.ttsFile);
    value("debugchannel", options.debugChannel);
    value("dap", options.dap);
    // The range is checked before the cast to 16 bits, where 65536 would wrap to 0.
    if (value("debugport", text) && StrToInt(text) >= 1 && StrToInt(text) <= 65535)
        options.debugPort = static_cast<uint16_t>(StrToInt(text));
    if (value("shots", text))
        options.shots = ParseShots(text);
    options.windowShots = arguments.count("windowshots") != 0;
    options.check = arguments.count("check") != 0;
    value("tags", options.tagsFile);
    value("extract", options.extractFile);
    options.verbose = arguments.count("verbose") != 0;
    value("checksaves", options.checkSaves);
    value("warp", options.warp);
    // The result can be ignored because a failed parse leaves both sizes as they were.
    if (value("window", text))
        ParseWindowSize(text, options.windowWidth, options.windowHeight);
    if (value("desktop", text))
        ParseWindowSize(text, options.desktopWidth, options.desktopHeight);
    return options;
}

// Puts `folder` before relative paths: with folder "/tmp", "in.txt" becomes "/tmp/in.txt". Call it
// once: if `folder` is itself relative, a second call would prefix the paths again.
void AutomationOptions::ResolvePaths(const std::string& folder)
{
    for (std::string* path : {&inputFile, &varsFile, &audioFile, &ttsFile, &tagsFile, &extractFile, &checkSaves}) {
        // An empty path means the option was not given; prefixing it would turn it into a path to
        // the folder itself.
        if (!path->empty() && (*path)[0] != '/')
            *path = folder + "/" + *path;
    }
    // The binding refers into the map, so the file names change in place while the frame keys stay
    // as they are.
    for (auto& [frame, file] : shots) {
        if (!file.empty() && file[0] != '/')
            file = folder + "/" + file;
    }
}

namespace {

// A decimal number from 0 to 4294967295, nothing else.
bool ParseCount(const std::string& text, uint32_t& value)
{
    // The digit test keeps out signs and spaces, which strtoull would accept, and ten digits
    // cannot overflow it. "4294967296" passes here and fails the range test below; "00000000001"
    // is refused for its eleven digits although its value is 1.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long long parsed = std::strtoull(text.c_str(), nullptr, 10);
    if (parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

// Returns true on failure, with `width` and `height` untouched. "1280x720" splits at the first x
// into 1280 and 720; "1280x720x2" fails because its second half is not a plain number, and a
// capital X does not separate.
bool ParseWindowSize(const std::string& text, int32_t& width, int32_t& height)
{
    const size_t x = text.find('x');
    uint32_t w = 0, h = 0;
    // The npos test has to come first: without it both substr calls would yield the whole text,
    // and "640" would be read as 640x640. The upper limit also keeps the casts below within
    // int32_t.
    if (x == std::string::npos || !ParseCount(text.substr(0, x), w) || !ParseCount(text.substr(x + 1), h) || w < 1 ||
        h < 1 || w > 16384 || h > 16384)
        return true;
    width = static_cast<int32_t>(w);
    height = static_cast<int32_t>(h);
    return false;
}

namespace {

// The switches the engine knows, without their leading "-" or "/": every name FromArguments and
// Boot read is here, or the command line that gives it is refused.
const char* const kSwitches[] = {"headless", "fixedstep", "frames", "fsr", "renderer", "seed", "input", "log", "vars",
    "httptimeout", "audio", "tts", "shots", "windowshots", "check", "tags", "extract", "verbose", "checksaves", "warp",
    "savedir", "debugchannel", "debugport", "dap", "window", "desktop", "h", "help", "-help", "version"};

// The screen-saver start modes: /s, /p HANDLE, /c or /c:HANDLE, in either case.
bool IsScreenSaverSwitch(const std::string& key)
{
    // A longer key needs a colon as its second character, so "p" and "c:1234" match while "shots"
    // does not and goes on to the list of known switches.
    return !key.empty() && std::strchr("sSpPcC", key[0]) && (key.size() == 1 || key[1] == ':');
}

}  // namespace

// Help wins over version, and both win over errors, so "-frames x -help" still prints the help.
// After that the first problem found ends the check; `error` is written only when the result is
// kRefuse.
CommandLineRequest CheckCommandLine(const StringMap& arguments, std::string& error)
{
    // The map's keys have lost one leading dash, so "--help" arrives here as "-help".
    if (arguments.count("h") || arguments.count("help") || arguments.count("-help"))
        return CommandLineRequest::kHelp;
    if (arguments.count("version"))
        return CommandLineRequest::kVersion;
    for (const auto& argument : arguments) {
        const std::string& key = argument.first;
        // The cast is needed because isdigit is undefined for negative char values. An empty key
        // is neither a digit nor a screen-saver switch, so it is refused below as unknown.
        if (std::isdigit(static_cast<unsigned char>(key[0])) || IsScreenSaverSwitch(key))
            continue;  // a positional word
        if (std::none_of(std::begin(kSwitches), std::end(kSwitches), [&](const char* s) { return key == s; })) {
            error = "unknown switch -" + key;
            return CommandLineRequest::kRefuse;
        }
    }
    uint32_t count = 0;
    // `count` is scratch space here and in the checks below: the parsed number is dropped, and
    // FromArguments reads the text again.
    for (const char* name : {"frames", "seed"}) {
        auto it = arguments.find(name);
        if (it != arguments.end() && !ParseCount(it->second, count)) {
            error = std::string("-") + name + " takes a number from 0 to 4294967295, not \"" + it->second + "\"";
            return CommandLineRequest::kRefuse;
        }
    }
    auto timeout = arguments.find("httptimeout");
    // FromArguments reads this value as a signed number and ignores 0, hence the tighter limits
    // than for -seed.
    if (timeout != arguments.end() && (!ParseCount(timeout->second, count) || count < 1 || count > INT32_MAX)) {
        error = "-httptimeout takes milliseconds from 1 to 2147483647, not \"" + timeout->second + "\"";
        return CommandLineRequest::kRefuse;
    }
    auto port = arguments.find("debugport");
    if (port != arguments.end() && (!ParseCount(port->second, count) || count < 1 || count > 65535)) {
        error = "-debugport takes a port from 1 to 65535, not \"" + port->second + "\"";
        return CommandLineRequest::kRefuse;
    }
    auto dap = arguments.find("dap");
    // Port 0 is allowed here, unlike for -debugport, because it asks for a free port. The word
    // stdio is compared first since it is not a number.
    if (dap != arguments.end() && dap->second != "stdio" &&
        (!ParseCount(dap->second, count) || count > 65535)) {
        error = "-dap takes a port from 0 to 65535 or stdio, not \"" + dap->second + "\"";
        return CommandLineRequest::kRefuse;
    }
    auto renderer = arguments.find("renderer");
    BackendRequest request;
    // True means the name was not recognised; the parsed request itself is not used.
    if (renderer != arguments.end() && ParseBackendRequest(renderer->second, request)) {
        error = "-renderer takes auto, opengl or software, not \"" + renderer->second + "\"";
        return CommandLineRequest::kRefuse;
    }
    auto window = arguments.find("window");
    int32_t width = 0, height = 0;
    if (window != arguments.end() && ParseWindowSize(window->second, width, height)) {
        error = "-window takes a size WIDTHxHEIGHT from 1x1 to 16384x16384, not \"" + window->second + "\"";
        return CommandLineRequest::kRefuse;
    }
    auto shots = arguments.find("shots");
    std::map<uint32_t, std::string> list;
    // ParseShotList writes the message itself, so there is nothing to add before refusing.
    if (shots != arguments.end() && ParseShotList(shots->second, list, error))
        return CommandLineRequest::kRefuse;
    return CommandLineRequest::kRun;
}

// The pieces join into one string literal, which lives as long as the program and must not be
// freed. A new switch needs its line here, its name in kSwitches and its reading in FromArguments.
const char* CommandLineUsage()
{
    return "usage: velmora [GAME] [switches]\n"
           "  GAME              the game folder (default: the game beside the engine, else the demo)\n"
           "  -h, --help        print this and exit\n"
           "  -version          print the version and build and exit\n"
           "  -fsr              the software renderer\n"
           "  -renderer NAME    auto (the machine decides), opengl or software\n"
           "  -log LEVEL        also write log lines at or below LEVEL (1-3) to stderr\n"
           "  -savedir DIR      the save folder\n"
           "  -headless         no visible window, silent audio\n"
           "  -frames N         end after N frames\n"
           "  -fixedstep        repeatable time: one 60 fps period per frame, never sleeping\n"
           "  -seed N           seed of the random generator\n"
           "  -input FILE       scripted input, one event a line: FRAME click X Y, down KEY [X Y], ...\n"
           "  -vars FILE        write every variable as name=value at exit\n"
           "  -audio FILE.wav   write the mix as a WAV file instead of playing it\n"
           "  -tts FILE         write what self-voicing says (and each page copied), one a line, instead of speaking;\n"
           "                    [settings] and [cancel] lines show a change of rate, volume or voice and a cut;\n"
           "                    each line is written as it starts, a caption only once what it waited for ended\n"
           "  -shots LIST       FRAME:FILE.png,...: the game picture of those frames (one never\n"
           "                    reached: exit status 1)\n"
           "  -windowshots      the shots are the window's picture at its size, bars included\n"
           "  -httptimeout MS   idle time-out of HTTP requests\n"
           "  -debugchannel NAME  the debug channel's name (see velmora-debug)\n"
           "  -dap PORT|stdio   serve a debugger (Debug Adapter Protocol) on 127.0.0.1:PORT (0: a free\n"
           "                    port, printed) or on stdin/stdout; the game starts once it is configured\n"
           "  -debugport N      the debug server's port\n"
           "  -check            check the game's scenarios instead of playing\n"
           "  -tags FILE        write the tag reference instead of playing\n"
           "  -extract FILE     write every text of the scenarios as a .po file (for translators)\n"
           "                    instead of playing; its name tl/LANG.po gives the language\n"
           "  -verbose          with -check: list each text a translation lacks\n"
           "  -checksaves DIR   report where each game save in DIR resumes in the scenarios as they\n"
           "                    are now, instead of playing (exit status 1 when one is lost)\n"
           "  -warp FILE:LABEL  start at a label\n"
           "  -window WxH       open the window with a client area of W x H (the game is fitted in)\n"
           "  -desktop WxH      with -headless: the desktop's usable area is W x H\n"
           "  /s, /p, /c        screen-saver start modes\n"
           "Paths of -input, -vars, -audio, -tts, -shots, -tags, -extract and -checksaves are relative to the directory the engine\n"
           "was started from. A refused command line exits with status 2.\n";
}

namespace {

// Walks the comma-separated FRAME:FILE entries of a -shots list into `shots`; an entry that is
// not one goes to `bad`, which ends the walk (true returned) by returning true.
template <typename Bad>
bool WalkShotList(const std::string& list, std::map<uint32_t, std::string>& shots, Bad bad)
{
    size_t start = 0;
    // The comparison includes the end of the list so that an empty last entry is seen too. For
    // "10:a.png," the comma is at 8 and the size is 9, so a second pass starts at 9 with an empty
    // entry, which goes to `bad`. An empty list is one bad entry in the same way.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        // The first colon separates, so a file name may contain further colons, but it can't
        // contain a comma.
        const size_t colon = entry.find(':');
        uint32_t frame = 0;
        // Besides a bad frame number, an entry with nothing after its colon is refused, since
        // there would be no file to write.
        if (colon == std::string::npos || colon + 1 >= entry.size() || !ParseCount(entry.substr(0, colon), frame)) {
            if (bad(entry))
                return true;
        } else {
            // When a frame is named twice, the later file replaces the earlier one.
            shots[frame] = entry.substr(colon + 1);
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

// Stops at the first bad entry and returns true; entries before it have already been put into
// `shots`.
bool ParseShotList(const std::string& list, std::map<uint32_t, std::string>& shots, std::string& error)
{
    return WalkShotList(list, shots, [&error](const std::string& entry) {
        error = "-shots entry \"" + entry + "\" is not FRAME:FILE.png";
        return true;
    });
}

std::map<uint32_t, std::string> ParseShots(const std::string& list)
{
    std::map<uint32_t, std::string> shots;
    // The callback never ends the walk, so the result is always false and carries nothing.
    WalkShotList(list, shots, [](const std::string&) { return false; });  // bad entries are skipped
    return shots;
}

// Returns true on failure and names the line in `error`. Events are gathered in a local list that
// replaces the current one only after the last line has parsed, so a bad script leaves the loaded
// one intact.
bool CScriptedInput::Parse(const std::string& text, std::string& error)
{
    std::vector<Event> events;
    std::istringstream lines(text);
    std::string line;
    // Blank lines and comments are counted as well, so the number in an error matches what a text
    // editor shows.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Load reads the file in binary mode, so a Windows line end leaves a carriage return here,
        // which would otherwise become part of a text event.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string frameWord, verb;
        if (!(words >> frameWord) || frameWord[0] == '#')
            continue;
        auto fail = [&]() {
            error = "input line " + std::to_string(number) + ": " + line;
            return true;
        };
        // Only digits may form the frame, as strtoul would also take a sign. A frame without a
        // verb is an error too.
        if (!std::all_of(frameWord.begin(), frameWord.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            !(words >> verb))
            return fail();
        Event event;
        event.frame = static_cast<uint32_t>(std::strtoul(frameWord.c_str(), nullptr, 10));
        if (verb == "text" || verb == "compose") {
            std::string rest;
            // Takes the rest of the line as it stands: inner and trailing spaces stay, and a #
            // belongs to the text instead of starting a comment. The spaces before the text are
            // dropped, and an empty text is allowed.
            std::getline(words, rest);
            event.kind = verb == "text" ? Event::kText : Event::kCompose;
            size_t start = rest.find_first_not_of(' ');
            event.text = start == std::string::npos ? std::string() : rest.substr(start);
            events.push_back(event);
            continue;
        }
        std::vector<std::string> args;
        // A word that begins with # ends the arguments, which allows a comment after the event.
        for (std::string word; words >> word && word[0] != '#';)
            args.push_back(word);
        // Reads X and Y starting at argument `first` and demands that nothing follows them: 0 fits
        // "X Y", 1 fits "KEY X Y".
        auto point = [&](Event& e, size_t first = 0) {
            if (args.size() != first + 2)
                return false;
            e.x = StrToInt(args[first]);
            e.y = StrToInt(args[first + 1]);
            return true;
        };
        // One line becomes three events: "10 click 100 50" moves and presses in frame 10 and
        // releases in frame 11, so the button is held for one frame. wclick differs in taking
        // window pixels instead of game pixels.
        if (verb == "click" || verb == "rclick" || verb == "wclick") {
            int button = verb == "rclick" ? vk::kRButton : vk::kLButton;
            Event move = event;
            move.kind = verb == "wclick" ? Event::kWindowMove : Event::kMove;
            if (!point(move))
                return fail();
            Event press = event, release = event;
            press.kind = Event::kDown;
            press.key = button;
            release.kind = Event::kUp;
            release.key = button;
            release.frame = event.frame + 1;
            events.insert(events.end(), {move, press, release});
        } else if (verb == "move" || verb == "wmove") {
            event.kind = verb == "move" ? Event::kMove : Event::kWindowMove;
            if (!point(event))
                return fail();
            events.push_back(event);
        } else if (verb == "resize") {
            event.kind = Event::kResize;
            if (!point(event) || event.x < 1 || event.y < 1 || event.x > 16384 || event.y > 16384)
                return fail();
            events.push_back(event);
        } else if (verb == "down" || verb == "up" || verb == "key") {
            // The count is tested first, so args[0] exists when its name is looked up; a negative
            // key means an unknown name.
            if ((args.size() != 1 && args.size() != 3) || (event.key = KeyFromName(args[0])) < 0)
                return fail();
            // With a point the pointer goes there first: a press, moves and a release drag.
            Event move = event;
            move.kind = Event::kMove;
            if (args.size() == 3 && point(move, 1))
                events.push_back(move);
            event.kind = verb == "up" ? Event::kUp : Event::kDown;
            events.push_back(event);
            // "key" is "down" plus a release one frame later; "down" alone holds the key until an
            // "up".
            if (verb == "key") {
                Event release = event;
                release.kind = Event::kUp;
                release.frame = event.frame + 1;
                events.push_back(release);
            }
        } else if (verb == "pad") {
            // A button's press for one frame: "pad a" is "key pad_a".
            if (args.size() != 1 || (event.key = KeyFromName("pad_" + args[0])) < 0)
                return fail();
            Event release = event;
            event.kind = Event::kDown;
            release.kind = Event::kUp;
            release.frame = event.frame + 1;
            events.insert(events.end(), {event, release});
        } else if (verb == "padaxis") {
            if (args.size() != 2 || (event.key = PadAxisFromName(args[0])) < 0 ||
                args[1].find_first_not_of("-0123456789") != std::string::npos)
                return fail();
            event.kind = Event::kAxis;
            // Limits the value to the signed 16-bit range of an axis: 40000 becomes 32767.
            event.x = std::clamp(StrToInt(args[1]), -32768, 32767);
            events.push_back(event);
        } else if (verb == "wheel") {
            if (args.size() != 1 || (args[0] != "up" && args[0] != "down"))
                return fail();
            event.kind = args[0] == "up" ? Event::kWheelUp : Event::kWheelDown;
            events.push_back(event);
        } else if (verb == "reload") {
            // The author's reload key, F5, pressed for one frame.
            Event release = event;
            event.kind = Event::kDown;
            // Function keys have consecutive codes, so F1 plus 4 is F5.
            event.key = vk::kF1 + 4;
            release.kind = Event::kUp;
            release.key = event.key;
            release.frame = event.frame + 1;
            events.insert(events.end(), {event, release});
        } else if (verb == "close" || verb == "expose") {
            event.kind = verb == "close" ? Event::kClose : Event::kExpose;
            events.push_back(event);
        } else if (verb == "focus") {
            if (args.size() != 1 || (args[0] != "in" && args[0] != "out"))
                return fail();
            event.kind = Event::kFocus;
            // The key field serves as a flag here, as it does for "answer"; Advance reads it as
            // `e.key != 0`.
            event.key = args[0] == "in" ? 1 : 0;
            events.push_back(event);
        } else if (verb == "answer") {
            if (args.size() != 1 || (args[0] != "yes" && args[0] != "no"))
                return fail();
            event.kind = Event::kAnswer;
            event.key = args[0] == "yes" ? 1 : 0;
            events.push_back(event);
        } else {
            return fail();
        }
    }
    // Sorting is needed because releases are stored right behind their presses: after "10 click 1
    // 1", a second line for frame 10 follows an event of frame 11. The sort must be stable, or a
    // press could come before the move that places the pointer.
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.frame < b.frame; });
    m_events = std::move(events);
    m_next = 0;
    return false;
}

// Returns true on failure, as Parse does. An empty file is a valid script with no events.
bool CScriptedInput::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the input file " + path;
        return true;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str(), error);
}

// Looks through the events that share the frame of the next one still to play, so a close counts
// even when it is not the first of them. With a key and a close waiting in frame 30 the answer is
// true; with the close in frame 31 it is false. When the script has run out, the size test fails
// first and nothing is indexed.
bool CScriptedInput::IsCloseNext() const
{
    for (size_t i = m_next; i < m_events.size() && m_events[i].frame == m_events[m_next].frame; ++i) {
        if (m_events[i].kind == Event::kClose)
            return true;
    }
    return false;
}

// Applies the events up to and including `frame`, so a skipped frame is caught up in one call.
// Returns true if a close was among them, but still applies the due events after it.
bool CScriptedInput::Advance(uint32_t frame, CInput& input)
{
    bool close = false;
    for (; m_next < m_events.size() && m_events[m_next].frame <= frame; ++m_next) {
        const Event& e = m_events[m_next];
        switch (e.kind) {
        case Event::kDown:
            // m_keys tells whether the key is held; m_pressed remembers the press until
            // TakePressed collects it. A repeated "down" sets the memory again even if the key was
            // still held. A key pressed while Alt is down is also queued for TakeSystemKeys.
            m_keys[e.key] = m_pressed[e.key] = true;
            // A side's modifier presses the generic one too, as IsKeyDown tells.
            if (e.key == vk::kLShift || e.key == vk::kRShift)
                m_pressed[vk::kShift] = true;
            else if (e.key == vk::kLControl || e.key == vk::kRControl)
                m_pressed[vk::kControl] = true;
            else if (e.key == vk::kLMenu || e.key == vk::kRMenu)
                m_pressed[vk::kMenu] = true;
            else if (e.key != vk::kMenu && IsKeyDown(vk::kMenu))
                m_systemKeys.push_back(e.key);
            break;
        // m_pressed stays set, so a press and release applied in the same call can still be
        // noticed.
        case Event::kUp: m_keys[e.key] = false; break;
        case Event::kMove: {
            // Game pixels to client pixels: the inverse of the input object's mapping.
            float scale = input.getScale() != 0.0f ? input.getScale() : 1.0f;
            // With scale 0.5 and offset 10, game x 100 becomes 100 / 0.5 + 10 = 210. A scale of 0
            // counts as 1 to avoid dividing by zero.
            m_clientX = static_cast<int32_t>(std::lround(e.x / scale + input.getOffsetX()));
            m_clientY = static_cast<int32_t>(std::lround(e.y / scale + input.getOffsetY()));
            break;
        }
        // These are client pixels already, so neither scale nor offset is applied.
        case Event::kWindowMove:
            m_clientX = e.x;
            m_clientY = e.y;
            break;
        // If several resizes fall due before TakeResize is called, only the last one survives.
        case Event::kResize: m_resize = WindowSize{e.x, e.y}; break;
        case Event::kAxis: {
            const PadAxisKeyPair keys = PadAxisKeys(e.key);
            // A negative key means the axis has none on that side. Both sides are set by the same
            // event, so a swing from one end to the other releases the first key as it presses the
            // second. A value exactly at the threshold does not count as pressed.
            if (keys.negative >= 0)
                SetKey(keys.negative, e.x < -kPadAxisThreshold);
            if (keys.positive >= 0)
                SetKey(keys.positive, e.x > kPadAxisThreshold);
            break;
        }
        case Event::kWheelUp: input.wheel(true); break;
        case Event::kWheelDown: input.wheel(false); break;
        case Event::kText: input.PushText(e.text); break;
        case Event::kCompose: input.PushComposition(e.text); break;
        case Event::kClose: close = true; break;
        case Event::kAnswer: m_answers.push_back(e.key != 0); break;
        case Event::kExpose: m_exposed = true; break;
        case Event::kFocus: m_focus = e.key != 0; break;
        }
    }
    return close;
}

void CScriptedInput::SetKey(int key, bool down)
{
    // Only the change from up to down counts as a press, so several axis events beyond the
    // threshold make one press. The old state must be read before the line below overwrites it.
    if (down && !m_keys[key])
        m_pressed[key] = true;
    m_keys[key] = down;
}

// Answers are handed out in script order, one per call; with none left the answer is no.
bool CScriptedInput::TakeAnswer()
{
    if (m_answers.empty())
        return false;
    bool yes = m_answers.front();
    m_answers.pop_front();
    return yes;
}

// Reports a press once, since the exchange clears it. The range test runs first and keeps the
// index inside the array.
bool CScriptedInput::TakePressed(int key)
{
    return key >= 0 && key < vk::kCount && std::exchange(m_pressed[key], false);
}

// Several expose events since the last call are reported as one.
bool CScriptedInput::TakeExpose()
{
    const bool exposed = m_exposed;
    m_exposed = false;
    return exposed;
}

// Leaves a default WindowSize behind, which later calls return until another resize event is
// applied.
WindowSize CScriptedInput::TakeResize() { return std::exchange(m_resize, WindowSize{}); }

// The swap hands over the queued keys in the order they were pressed and leaves the queue empty.
std::vector<int> CScriptedInput::TakeSystemKeys()
{
    std::vector<int> keys;
    keys.swap(m_systemKeys);
    return keys;
}

bool CScriptedInput::IsKeyDown(int key) const
{
    if (key == vk::kShift || key == vk::kControl || key == vk::kMenu) {
        // The generic modifier is down when either side is.
        int left = key == vk::kShift ? vk::kLShift : key == vk::kControl ? vk::kLControl : vk::kLMenu;
        // Relies on the right-hand key's code directly following the left-hand one for all three
        // modifiers. If neither side is down, a generic key pressed by its own code is still found
        // below.
        if (m_keys[left] || m_keys[left + 1])
            return true;
    }
    return key >= 0 && key < vk::kCount && m_keys[key];
}

// The position was converted when its move event was applied, so a later change of scale does not
// shift it.
void CScriptedInput::GetPointer(int32_t& clientX, int32_t& clientY) const
{
    clientX = m_clientX;
    clientY = m_clientY;
}

WindowSize CScriptedInput::GetClientSize() const
{
    // Without a window every point counts as inside.
    return m_window ? m_window->GetClientSize() : WindowSize{INT32_MAX, INT32_MAX};
}

}  // namespace velmora
