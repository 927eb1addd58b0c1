// velmora-translate: writes the texts of a game as a gettext .po file for translators. The texts
// are read by the engine itself (`velmora GAME -extract FILE`), which parses scenarios exactly as
// it plays them, so every id the file gives is the one the engine looks up.
#include "EngineBeside.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: velmora-translate extract GAME [-o FILE]\n"
                 "Writes every text the player reads in GAME's scenarios (text, dialog and caption\n"
                 "texts) as a .po file: msgctxt is the line's id (file:label:n), msgid its text in\n"
                 "UTF-8, msgstr empty. FILE tl/LANG.po starts the translation into LANG; FILE.pot is a\n"
                 "template: after the scenarios change, extract a template and bring a translation up\n"
                 "to date with `msgmerge --update tl/LANG.po FILE.pot`. Without -o the file goes to\n"
                 "standard output.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> rest(argv + 1, argv + argc);
    std::string output = "/dev/stdout";
    for (size_t i = 0; i + 1 < rest.size(); ++i) {
        if (rest[i] == "-o") {
            output = rest[i + 1];
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            break;
        }
    }
    if (rest.size() != 2 || rest[0] != "extract" || rest[1].empty() || rest[1][0] == '-')
        return Usage();
    return velmora::RunEngineBeside({rest[1], "-fsr", "-headless", "-extract", output});
}
