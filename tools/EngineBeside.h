// How the author tools run the engine: the velmora built or installed in the tool's own folder.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace velmora {

// Replaces this process with the engine beside it, given `arguments` (the game folder first).
// Returns only when the engine cannot be started: exit status 2.
inline int RunEngineBeside(const std::vector<std::string>& arguments)
{
    char self[PATH_MAX];
    ssize_t size = readlink("/proc/self/exe", self, sizeof(self) - 1);
    std::string engine = "velmora";
    if (size > 0) {
        std::string path(self, static_cast<size_t>(size));
        engine = path.substr(0, path.rfind('/') + 1) + "velmora";
    }
    std::vector<std::string> words = {engine};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(engine.c_str(), argv.data());
    std::perror(engine.c_str());
    return 2;
}

}  // namespace velmora
