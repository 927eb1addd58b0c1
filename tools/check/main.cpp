// velmora-check: the game checker for authors, beside velmora-pack. The checker runs inside the
// engine (`velmora GAME -check`), whose subsystems know every tag; this runs that engine.
#include "EngineBeside.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // --saves FOLDER [GAME]: the save report, for the game in GAME or the current folder.
    std::vector<std::string> rest(argv + 1, argv + argc);
    // -v: the check lists each text a translation lacks.
    bool verbose = false;
    for (auto it = rest.begin(); it != rest.end();) {
        if (*it == "-v") {
            verbose = true;
            it = rest.erase(it);
        } else {
            ++it;
        }
    }
    std::string saves;
    auto flag = std::find(rest.begin(), rest.end(), std::string("--saves"));
    if (flag != rest.end() && flag + 1 != rest.end()) {
        saves = *(flag + 1);
        rest.erase(flag, flag + 2);
        if (rest.empty())
            rest.push_back(".");
    }
    if (rest.empty() || rest[0][0] == '-') {
        std::fprintf(stderr, "usage: velmora-check [-v] GAME\n"
                             "       velmora-check --saves FOLDER [GAME]\n"
                             "Reports the game's scenario problems as file(line): message; exit status 1\n"
                             "when there are any, 0 when the game checks clean. Each translation tl/LANG.po\n"
                             "is reported with its entries whose text is gone and the texts it lacks (-v\n"
                             "lists them). With --saves, lists each\n"
                             "game save in FOLDER with where it resumes in the game's scenarios now: exact,\n"
                             "moved (from -> to) or lost; exit status 1 when any is lost.\n");
        return 2;
    }
    // The software renderer: the check draws nothing, and it starts sooner than OpenGL.
    std::vector<std::string> words = {rest[0], "-fsr", "-headless"};
    if (!saves.empty())
        words.insert(words.end(), {"-checksaves", saves});
    else if (verbose)
        words.insert(words.end(), {"-check", "-verbose"});
    else
        words.push_back("-check");
    words.insert(words.end(), rest.begin() + 1, rest.end());
    return velmora::RunEngineBeside(words);
}
