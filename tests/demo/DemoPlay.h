// Playing the bundled demo headless for its tests, and reading what it showed.
#pragma once

#include "support/TestSupport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::test {

// The playthroughs end long before this: the demo exits after about 1,000 frames.
constexpr int kFrameLimit = 3000;

struct Playthrough {
    ProcessResult process;  // its err without the line of the limit's shot
    std::string vars;       // the -vars file: one "name=value" line per variable
    std::string tts;        // the -tts file: what self-voicing said, and each page copied (Shift+C)
    // The limit's last frame has a shot: a game that exits by itself never gets there, which
    // the engine says on stderr, with exit status 1 for the missing shot.
    bool endedBeforeTheLimit = false;

    bool HasVar(const std::string& line) const { return vars.find(line + "\n") != std::string::npos; }
};

// Runs `program` (the game folder first in `args`, or none for the default game) with the
// software renderer and the fixed-step clock, clicking every five frames, by turns on the
// title's Start (450, 305: also the name entry's OK) and on the choice's first button (830,
// 205, above the name entry's field): every click wait passes, and the tweens the scenes wait for still run their course in
// frame time. Log lines at level 2 and below go to the process's stderr.
// The environment's locale is `lang` alone, whatever the test runner has: it chooses the
// demo's language (tl/en.po for English, the script's own Japanese otherwise). With `input`,
// that input instead of the clicks, and `shots` (FRAME:FILE,...) taken besides. The demo's
// quit question is answered Yes unless the input answers it. The saves go
// to `saveDir` when given (a later run can read them), else to a folder of the run's own. The
// run ends after `frames` frames unless the game exits first.
Playthrough Play(const std::string& program, std::vector<std::string> args, const std::string& lang = "C.UTF-8",
                 std::string input = "", const std::string& shots = "", const std::string& saveDir = "",
                 int frames = kFrameLimit);

// The brightest pixel's mean of red, green and blue over a rectangle of a shot: a button's
// label, which its hover art draws at full opacity. -1 when the shot cannot be read.
double Brightness(const std::string& path, int32_t left, int32_t top, int32_t width, int32_t height);

// The mean difference of the red, green and blue channels between two shots over a rectangle;
// -1 when a shot cannot be read.
double MeanDifference(const std::string& a, const std::string& b, int32_t left, int32_t top, int32_t width,
                      int32_t height);

// The mean of red, green and blue over a whole picture (a shot, a thumbnail), or over a
// rectangle of it; -1 when it cannot be read.
double MeanLevel(const std::string& path);
double MeanLevel(const std::string& path, int32_t left, int32_t top, int32_t width, int32_t height);

// The pages Shift+C copied, in order: the "[clipboard] " lines of a -tts file.
std::vector<std::string> CopiedPages(const std::string& tts);

}  // namespace velmora::test
