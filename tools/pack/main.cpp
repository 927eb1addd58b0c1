// velmora-pack: builds, lists and extracts the engine's pack archives.
#include "CONFIG/CIni.h"
#include "BASE/StringUtil.h"
#include "FILE/CPackFile.h"
#include "FILE/CPackWriter.h"
#include "FILE/Folders.h"
#include "FILE/PackArchives.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Packs a folder into an archive, lists an archive, or unpacks one, as the first word of the
// command line says. Create reads its options, lets IsArchiveOutput and CExclusions decide what
// stays out, and leaves the writing to CPackWriter. List and Extract both go through Load, which
// may hand back a partial index together with a problem text; they then do what they can and still
// end with 1. Usage and Error print to stderr and return the exit status, 2 for a wrong command
// line and 1 for failed work.
const char kUsage[] =
    "usage:\n"
    "  velmora-pack create OUT.pfs FOLDER [--format pf0|pf1|pf2] [--volume-size BYTES]\n"
    "                                     [--append-to EXE [--start-in header|trailer]]\n"
    "                                     [--exclude PATTERN]... [--include-all]\n"
    "  velmora-pack list ARCHIVE\n"
    "  velmora-pack extract ARCHIVE DIR\n"
    "\n"
    "create   packs every file below FOLDER (entry names use \\ between folders), format pf2\n"
    "         unless --format says otherwise. Left out: files and folders whose name starts\n"
    "         with a dot (.git, .DS_Store), Thumbs.db, and the game's saves (the SAVEPATH folder\n"
    "         of FOLDER/system.ini, and the save files at the top of FOLDER);\n"
    "         --include-all packs them too. A symbolic link leading outside FOLDER is refused.\n"
    "         --exclude PATTERN (repeatable): also leave out files and folders whose path\n"
    "           below FOLDER (with /) or whose name matches the shell pattern PATTERN.\n"
    "         --volume-size BYTES: OUT.pfs.000, OUT.pfs.001, ... of at most BYTES each (an entry\n"
    "           larger than BYTES gets a volume of its own); OUT.pfs itself is written as an\n"
    "           archive without entries, which the engine needs to find the volumes.\n"
    "         --append-to EXE: OUT is a copy of the \"MZ\" executable EXE with the archive behind\n"
    "           it (OUT may be EXE); its start goes into the header word at offset 28, or with\n"
    "           --start-in trailer into the last 4 bytes.\n"
    "list     prints the entry names of ARCHIVE and its volumes, one a line.\n"
    "extract  writes every entry of ARCHIVE and its volumes below DIR.\n"
    "list and extract exit with 1 when the index is damaged or entries were left out.\n";

// A null problem prints the usage text alone. The result is returned so that a caller can end with
// "return Usage(...)".
int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "velmora-pack: %s\n", problem);
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

// The result is always 1, so it serves both as a return value and as the status Extract keeps
// while it goes on.
int Error(const std::string& message)
{
    std::fprintf(stderr, "velmora-pack: %s\n", message.c_str());
    return 1;
}

// weakly_canonical resolves links and dots in the part of a path that exists, so the folders
// compared need not exist yet.
bool SamePath(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

// A file named like `archive` or one of its volumes.
bool IsArchiveOutput(const std::string& path, const std::string& archive)
{
    fs::path candidate(path);
    std::string name = candidate.filename().string();
    std::string archiveName = fs::path(archive).filename().string();
    if (name.compare(0, archiveName.size(), archiveName) != 0)
        return false;
    std::string rest = name.substr(archiveName.size());
    // Exactly three digits make a volume: for game.pfs, the name game.pfs.000 matches, while
    // game.pfs.0000 and game.pfs.bak are ordinary files and get packed.
    bool volume = rest.size() == 4 && rest[0] == '.' && std::isdigit(static_cast<unsigned char>(rest[1])) &&
                  std::isdigit(static_cast<unsigned char>(rest[2])) && std::isdigit(static_cast<unsigned char>(rest[3]));
    bool temporary = rest == ".velmora-pack-tmp";
    // The folder must match too, since a file of the same name deeper in the game is content. An
    // archive given without a folder has an empty parent, which stands for the current one.
    return (rest.empty() || volume || temporary) &&
           SamePath(candidate.parent_path(), fs::path(archive).parent_path().empty() ? "." : fs::path(archive).parent_path());
}

// What create leaves out of a game folder.
class CExclusions {
public:
    CExclusions(const std::string& folder, bool includeAll, std::vector<std::string> patterns)
        : m_folder(folder), m_includeAll(includeAll), m_patterns(std::move(patterns))
    {
        // With includeAll no save folder is looked up, but the patterns are kept and still apply.
        if (includeAll)
            return;
        CIni ini;
        std::string text;
        // A missing system.ini leaves the text empty, which is no error: the folder is then packed
        // without a known save folder.
        if (FileHandle file{std::fopen((fs::path(folder) / "system.ini").c_str(), "rb")}) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
                text.append(buffer, n);
        }
        ini.Parse(text);
        // SAVEPATH under WINDOWS wins; the value under SYSTEM is only its default.
        std::string savePath = ini.GetString("WINDOWS", "SAVEPATH", ini.GetString("SYSTEM", "SAVEPATH", ""));
        savePath = ToNativePath(savePath);
        // "save/" becomes "save". A path that ends up empty or "." names no folder of its own, so
        // m_saveFolder stays empty and saves are found by their first bytes in Skip.
        while (!savePath.empty() && savePath.back() == '/')
            savePath.pop_back();
        if (!savePath.empty() && savePath != ".")
            m_saveFolder = fs::path(folder) / savePath;
    }

    // The order matters: patterns come first so that they hold even with --include-all, and the
    // test that must open the file comes last.
    bool Skip(const std::string& path) const
    {
        const fs::path relative = fs::path(path).lexically_relative(m_folder);
        const std::string name = fs::path(path).filename().string();
        for (const std::string& pattern : m_patterns) {
            if (::fnmatch(pattern.c_str(), relative.c_str(), 0) == 0 || ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0)
                return true;
        }
        if (m_includeAll)
            return false;
        if (name.empty() || name[0] == '.' || ToLowerAscii(name) == "thumbs.db")
            return true;
        std::error_code error;
        // equivalent asks the file system whether both are the same folder, so another spelling or
        // a link still matches. If the save folder does not exist, the result is false.
        if (!m_saveFolder.empty() && fs::equivalent(path, m_saveFolder, error))
            return true;
        // Saves in the game folder itself (without SAVEPATH, or from before it was set): the
        // files at its top in the engine's save envelope.
        return !relative.has_parent_path() && IsSaveFile(path);
    }

private:
    // A file that cannot be opened or is shorter than three bytes is not a save, and neither is a
    // folder, from which nothing can be read.
    static bool IsSaveFile(const std::string& path)
    {
        char magic[3] = {};
        FileHandle file(std::fopen(path.c_str(), "rb"));
        return file && std::fread(magic, 1, 3, file.get()) == 3 && std::string(magic, 3) == "BOW";
    }

    // Kept as the user spelled it: lexically_relative compares text only, so the paths given to
    // Skip must begin with the same spelling.
    fs::path m_folder;
    bool m_includeAll;
    std::vector<std::string> m_patterns;
    fs::path m_saveFolder;
};

int Create(const std::vector<std::string>& words)
{
    std::vector<std::string> positional;
    std::vector<std::string> patterns;
    bool includeAll = false;
    PackFormat format = PackFormat::kPf2;
    uint64_t volumeSize = 0;
    std::string executable;
    CPackWriter::StartRecord where = CPackWriter::StartRecord::kHeader;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        bool hasValue = i + 1 < words.size();
        if (word == "--format") {
            // The test of hasValue comes first and keeps ++i from running past the last word. The
            // increment also steps over the value, so the loop does not take it for a positional
            // word.
            if (!hasValue || ParsePackFormat(words[++i], format))
                return Usage("--format takes pf0, pf1 or pf2");
        } else if (word == "--volume-size") {
            // Only digits are let through because strtoull would also take a sign, and "-1" would
            // wrap round to a huge size.
            if (!hasValue || words[i + 1].empty() ||
                words[i + 1].find_first_not_of("0123456789") != std::string::npos)
                return Usage("--volume-size takes a number of bytes");
            volumeSize = std::strtoull(words[++i].c_str(), nullptr, 10);
            // Zero is refused because volumeSize uses it below to mean that no volumes were asked
            // for.
            if (volumeSize == 0)
                return Usage("--volume-size must be at least 1");
        } else if (word == "--append-to") {
            if (!hasValue)
                return Usage("--append-to takes an executable");
            executable = words[++i];
        } else if (word == "--start-in") {
            // A missing value becomes an empty string, which falls through to the usage message.
            std::string value = hasValue ? words[++i] : std::string();
            if (value == "header")
                where = CPackWriter::StartRecord::kHeader;
            else if (value == "trailer")
                where = CPackWriter::StartRecord::kTrailer;
            else
                return Usage("--start-in takes header or trailer");
        } else if (word == "--exclude") {
            if (!hasValue || words[i + 1].empty())
                return Usage("--exclude takes a pattern");
            patterns.push_back(words[++i]);
        } else if (word == "--include-all") {
            includeAll = true;
        } else if (word.compare(0, 2, "--") == 0) {
            // Only words with two dashes are checked as options; one with a single dash counts as
            // a positional word.
            return Usage(("unknown option " + word).c_str());
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() != 2)
        return Usage("create takes OUT.pfs and FOLDER");
    if (volumeSize && !executable.empty())
        return Usage("--volume-size and --append-to cannot be combined");
    const std::string& out = positional[0];
    const std::string& folder = positional[1];

    CPackWriter writer(format);
    const CExclusions exclusions(folder, includeAll, patterns);
    // The archive being written (and its volumes) may lie inside the folder: never pack them.
    if (writer.AddFolder(folder,
                         [&](const std::string& path) { return IsArchiveOutput(path, out) || exclusions.Skip(path); }))
        return Error(writer.GetError());

    // Volumes left beside OUT by an earlier run would be merged into the archive by the engine.
    if (executable.empty()) {
        // Every number is tried, since a gap in the old volumes does not mean that none follow.
        // The filter above has kept these names out of the entries, so nothing removed here is
        // still to be packed.
        for (int j = 0; j < 1000; ++j) {
            std::string volume = Format("%s.%03d", out.c_str(), j);
            std::error_code error;
            if (fs::exists(volume, error) && fs::remove(volume, error))
                std::fprintf(stderr, "velmora-pack: removed the old volume %s\n", volume.c_str());
        }
    }

    // True means failure for the three writers, as for AddFolder.
    bool failed;
    if (!executable.empty())
        failed = writer.WriteAppended(executable, out, where);
    else if (volumeSize)
        failed = writer.WriteVolumes(out, volumeSize);
    else
        failed = writer.Write(out);
    if (failed)
        return Error(writer.GetError());
    std::printf("%zu entries packed into %s\n", writer.GetEntryCount(), out.c_str());
    return 0;
}

// Loads `archive` the way the engine does (with its volumes). Null when it cannot be read at all.
const PackIndex* Load(const std::string& archive, std::string& problem)
{
    CPackFile loader;
    bool failed = loader.LoadArchive(archive);
    // The index comes from FindPackArchive and not from `loader`, and callers go on using it after
    // `loader` is gone.
    const PackIndex* index = FindPackArchive(archive);
    if (!index) {
        problem = "cannot open " + archive;
        return nullptr;
    }
    // A damaged archive that still gave some entries is returned with `problem` set; only an empty
    // index ends in null. Callers take a filled `problem` beside an index to mean that the result
    // is partial.
    if (failed) {
        problem = archive + " is not a pack archive or its index is damaged";
        if (index->empty())
            return nullptr;
    }
    if (const PackArchiveHealth* health = GetPackArchiveHealth(archive)) {
        // Several findings are joined with "; ", so a damaged index and left-out entries appear in
        // one message.
        auto add = [&problem](const std::string& text) { problem += (problem.empty() ? "" : "; ") + text; };
        if (health->damagedVolumes)
            add("a volume of " + archive + " is damaged");
        if (health->dropped)
            add(std::to_string(health->dropped) + " entries of " + archive +
                " were left out: their bytes lie outside the file");
    }
    return index;
}

int List(const std::vector<std::string>& words)
{
    if (words.size() != 1)
        return Usage("list takes ARCHIVE");
    std::string problem;
    const PackIndex* index = Load(words[0], problem);
    if (!index)
        return Error(problem);
    // The map sorts the names and only points to the entries, which stay in the index.
    std::map<std::string, const CPackFile::CPackedFile*> sorted;
    for (const auto& [name, entry] : *index)
        sorted[name] = &entry;
    for (const auto& entry : sorted)
        std::printf("%s\n", entry.first.c_str());
    // The problem goes to stderr after the list, so stdout holds nothing but names.
    return problem.empty() ? 0 : Error(problem + "; listed what could be read");
}

// Where entry `name` goes below `root`, or empty when it would land outside it.
fs::path ExtractionPath(const fs::path& root, const std::string& name)
{
    std::string native = ToNativePath(name);
    if (native.empty() || native[0] == '/')
        return fs::path();
    size_t start = 0;
    // The bound is <= so that a trailing slash is seen: "image/" has 6 characters, the second
    // round starts at 6, finds an empty part and refuses the name. For "a/b" start goes 0, 2, 4
    // and the loop ends.
    for (bool first = true; start <= native.size(); first = false) {
        size_t end = native.find('/', start);
        if (end == std::string::npos)
            end = native.size();
        std::string part = native.substr(start, end - start);
        // The test for empty must precede part.back(). A first part ending in ":" is a drive such
        // as "C:".
        if (part.empty() || part == "." || part == ".." || (first && part.back() == ':'))
            return fs::path();
        start = end + 1;
    }
    // A symbolic link already inside `root` must not lead the file elsewhere either.
    std::error_code error;
    fs::path target = fs::weakly_canonical(root / native, error);
    if (error)
        return fs::path();
    // Comparing part by part keeps /tmp/out2/x from passing as inside /tmp/out, which a comparison
    // of strings would allow. It needs `root` in canonical form, as Extract passes it, because
    // `target` has its links resolved.
    auto mismatch = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return mismatch.first == root.end() ? target : fs::path();
}

int Extract(const std::vector<std::string>& words)
{
    if (words.size() != 2)
        return Usage("extract takes ARCHIVE and DIR");
    std::string problem;
    const PackIndex* index = Load(words[0], problem);
    if (!index)
        return Error(problem);
    std::error_code error;
    fs::create_directories(words[1], error);
    // canonical fails for a path that does not exist, so its error also covers a folder that could
    // not be created.
    fs::path root = fs::canonical(words[1], error);
    if (error)
        return Error("cannot create " + words[1] + ": " + error.message());

    std::map<std::string, CPackFile::CPackedFile> sorted(index->begin(), index->end());
    // Once set to 1 the status never returns to 0: a failing entry is reported and the loop goes
    // on with the next.
    int status = problem.empty() ? 0 : Error(problem + "; extracting what could be read");
    std::vector<char> buffer(1 << 20);
    for (const auto& [name, entry] : sorted) {
        fs::path target = ExtractionPath(root, name);
        if (target.empty()) {
            status = Error("refusing entry \"" + name + "\": it would be written outside " + words[1]);
            continue;
        }
        // The error is not looked at here, because without the folder the fopen of the target
        // below fails and reports the entry.
        fs::create_directories(target.parent_path(), error);
        FileHandle in(std::fopen(entry.volumePath.c_str(), "rb"));
        FileHandle out(std::fopen(target.c_str(), "wb"));
        if (!in || !out || ::fseeko(in.get(), static_cast<off_t>(entry.offset), SEEK_SET) != 0) {
            status = Error("cannot extract " + name + " to " + target.string());
            continue;
        }
        // The entry is copied in pieces of at most 1048576 bytes: one of 3000000 bytes takes two
        // full pieces and a last one of 902848. An entry of size 0 skips the loop and leaves an
        // empty file.
        for (uint32_t left = entry.size; left > 0;) {
            size_t want = left < buffer.size() ? left : buffer.size();
            // A short read means that the archive ended before the entry did, so it is treated as
            // a failure and not as the end of the copy.
            size_t got = std::fread(buffer.data(), 1, want, in.get());
            if (got != want || std::fwrite(buffer.data(), 1, got, out.get()) != got) {
                status = Error("cannot extract " + name + " to " + target.string());
                break;
            }
            left -= static_cast<uint32_t>(got);
        }
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here
        // first. release() gives up the handle, which would otherwise close the file a second
        // time.
        if (std::fclose(out.release()) != 0)
            status = Error("cannot write " + target.string());
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage(nullptr);
    std::string command = argv[1];
    std::vector<std::string> words(argv + 2, argv + argc);
    if (command == "create")
        return Create(words);
    if (command == "list")
        return List(words);
    if (command == "extract")
        return Extract(words);
    // Help that was asked for goes to stdout with status 0, unlike Usage.
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("%s", kUsage);
        return 0;
    }
    return Usage(("unknown command " + command).c_str());
}
