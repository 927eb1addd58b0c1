// velmora-check: the game checker for authors, beside velmora-pack. The checker runs inside the
// engine (`velmora GAME -check`), whose subsystems know every tag; this runs that engine.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: velmora-check GAME\n"
                             "Reports the game's scenario problems as file(line): message; exit status 1\n"
                             "when there are any, 0 when the game checks clean.\n");
        return 2;
    }
    // The engine installed (or built) in the same folder as this tool.
    char self[PATH_MAX];
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string engine = "velmora";
    if (size > 0) {
        std::string path(self, static_cast<size_t>(size));
        engine = path.substr(0, path.rfind('/') + 1) + "velmora";
    }
    // The software renderer: the check draws nothing, and it starts sooner than OpenGL.
    std::vector<std::string> words = {engine, argv[1], "-check", "-fsr", "-headless"};
    for (int i = 2; i < argc; ++i)
        words.push_back(argv[i]);
    std::vector<char*> arguments;
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    execv(engine.c_str(), arguments.data());
    std::perror(engine.c_str());
    return 2;
}
