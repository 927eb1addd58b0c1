// Playing the bundled demo headless for its tests, and reading what it showed.
#include "DemoPlay.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace velmora::test {

namespace fs = std::filesystem;

// Runs the program with its script, variables, speech text and final shot under a temporary
// directory, then copies the results into strings, since that directory is local to the call. An
// empty saveDir selects a save path in there too.
Playthrough Play(const std::string& program, std::vector<std::string> args, const std::string& lang,
                 std::string input, const std::string& shots, const std::string& saveDir, int frames)
{
    test::TempDir work;
    if (input.empty()) {
        // Clicks alternate every five frames: with frames at 30, 450 305 is clicked at 10 and 20,
        // and 830 205 at 15 and 25. A limit of 10 or less produces no clicks.
        for (int frame = 10; frame < frames; frame += 5)
            input += std::to_string(frame) + (frame % 10 ? " click 830 205\n" : " click 450 305\n");
    }
    // The answer is appended directly, so a caller's script must end in a newline or the two lines
    // would merge.
    if (input.find(" answer ") == std::string::npos)
        input += "0 answer yes\n";  // the demo's quit question
    // A shot of the last frame is always requested, because its absence shows that the run stopped
    // early.
    const std::string lastShot = work / "last.png";
    args.insert(args.end(), {"-frames", std::to_string(frames), "-input", work.Write("input.txt", input),
                             "-vars", work / "vars.txt", "-tts", work / "tts.txt", "-shots",
                             shots + (shots.empty() ? "" : ",") + std::to_string(frames - 1) + ":" + lastShot,
                             "-savedir", saveDir.empty() ? work / "save" : saveDir, "-log", "2", "-fsr",
                             "-fixedstep", "-headless"});
    Playthrough run;
    // LC_ALL, LC_MESSAGES and LANGUAGE can override LANG, so they are blanked to let lang decide.
    run.process = test::RunProcess(program, args,
                                   {"XDG_DATA_HOME=" + work.Path(), "LANG=" + lang, "LC_ALL=", "LC_MESSAGES=", "LANGUAGE="});
    run.vars = test::ReadFileBytes(work / "vars.txt");
    run.tts = test::ReadFileBytes(work / "tts.txt");
    const std::string unreached = "velmora: no shot " + lastShot + ": frame " + std::to_string(frames - 1) +
                                  " was never reached";
    const size_t line = run.process.err.find(unreached);
    // Both signs are required: the message on stderr and no file on disk.
    if (line != std::string::npos && !fs::exists(lastShot)) {
        run.endedBeforeTheLimit = true;
        // Removes only this expected line, leaving other errors for the caller. If no newline
        // follows, npos + 1 wraps to 0 and the resulting huge count erases to the end.
        run.process.err.erase(line, run.process.err.find('\n', line) + 1 - line);
    }
    return run;
}

namespace {

// Returns true on failure, so callers bail out when it is true.
bool LoadShot(const std::string& path, CSurface& surface)
{
    CFile file;
    return file.Open(path) || CPng().load(&surface, file);
}

// The signed result lets callers subtract channels: 10 - 20 gives -10, where unsigned values would
// wrap.
int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

}  // namespace

// Finds the brightest pixel, not the average, on a 0 to 255 scale; pure red counts as 85. An
// unreadable image gives -1, an empty rectangle 0.
double Brightness(const std::string& path, int32_t left, int32_t top, int32_t width, int32_t height)
{
    CSurface surface;
    if (LoadShot(path, surface))
        return -1.0;
    double brightest = 0.0;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) {
            const uint32_t v = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
            brightest = std::max(brightest, (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) / 3.0);
        }
    return brightest;
}


// Averages the absolute difference per channel, so 0 means identical areas, and a change of 30 in
// one channel of every pixel gives 10. Failure to load either image, or an empty area, gives -1.
double MeanDifference(const std::string& a, const std::string& b, int32_t left, int32_t top, int32_t width,
                      int32_t height)
{
    CSurface first, second;
    if (LoadShot(a, first) || LoadShot(b, second))
        return -1.0;
    double sum = 0.0;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) {
            const uint32_t p = static_cast<uint32_t>(first.getPixel(CPoint(x, y)));
            const uint32_t q = static_cast<uint32_t>(second.getPixel(CPoint(x, y)));
            for (int shift : {0, 8, 16})
                sum += std::abs(Channel(p, shift) - Channel(q, shift));
        }
    return width > 0 && height > 0 ? sum / (3.0 * width * height) : -1.0;
}

double MeanLevel(const std::string& path, int32_t left, int32_t top, int32_t width, int32_t height)
{
    CSurface surface;
    if (LoadShot(path, surface))
        return -1.0;
    // A negative width selects the full image size and replaces height as well, but left and top
    // still apply, so they should be 0.
    if (width < 0)
        width = surface.getWidth(), height = surface.getHeight();
    double sum = 0.0;
    for (int32_t y = top; y < top + height; ++y)
        for (int32_t x = left; x < left + width; ++x) {
            const uint32_t p = static_cast<uint32_t>(surface.getPixel(CPoint(x, y)));
            sum += Channel(p, 0) + Channel(p, 8) + Channel(p, 16);
        }
    return width > 0 && height > 0 ? sum / (3.0 * width * height) : -1.0;
}

double MeanLevel(const std::string& path) { return MeanLevel(path, 0, 0, -1, -1); }

std::vector<std::string> CopiedPages(const std::string& tts)
{
    std::vector<std::string> pages;
    std::istringstream lines(tts);
    const std::string mark = "[clipboard] ";
    // Only lines starting with the mark count, and the mark is stripped; a marked line with
    // nothing after it yields an empty page.
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, mark.size(), mark) == 0)
            pages.push_back(line.substr(mark.size()));
    return pages;
}

}  // namespace velmora::test
