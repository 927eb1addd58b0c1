// velmora-translate: writes the texts of a game as a gettext .po file for translators. The texts
// are read by the engine itself (`velmora GAME -extract FILE`), which parses scenarios exactly as
// it plays them, so every id the file gives is the one the engine looks up.
#include <unistd.h>

#include <climits>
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
    // The engine installed (or built) in the same folder as this tool.
    char self[PATH_MAX];
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string engine = "velmora";
    if (size > 0) {
        std::string path(self, static_cast<size_t>(size));
        engine = path.substr(0, path.rfind('/') + 1) + "velmora";
    }
    std::vector<std::string> words = {engine, rest[1], "-fsr", "-headless", "-extract", output};
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execv(engine.c_str(), arguments.data());
    std::perror(engine.c_str());
    return 2;
}
