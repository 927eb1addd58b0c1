// Helpers shared by the tests: temporary folders, files, and running the engine.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velmora::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes `bytes` to Path()/name, creating folders on the way; returns the full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string m_path;
};

std::string ReadFileBytes(const std::string& path);
// The engine's `-vars` file: one "name=value" a line.
std::map<std::string, std::string> ReadVarsFile(const std::string& path);

// Makes `path` the current directory for the scope.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::string& path);
    ~ScopedCurrentDir();

private:
    std::string m_previous;
};

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The headless environment every engine run of a test gets, as "NAME=VALUE": SDL's offscreen
// video and dummy audio, OpenAL's null device, no reachable speech service, and a data folder
// of the test's own for the games' saves and settings.
std::vector<std::string> HeadlessEnvironment();

// Runs `program` with `arguments` (no shell), with the headless environment, and collects its
// output. Extra environment entries are "NAME=VALUE".
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {});
// The same, calling `whileRunning` once the program has started with its process id and the
// file its stderr goes to (to signal it when it has written something).
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment,
                         const std::function<void(int pid, const std::string& errPath)>& whileRunning);

}  // namespace velmora::test
