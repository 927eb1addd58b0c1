// The engine's author switches that replace play: -check, -tags and -extract.
#include "check/AuthorTool.h"

#include "check/CChecker.h"
#include "check/TagReference.h"
#include "check/Translations.h"

#include "FILE/CKelPackFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace velmora {

namespace {

// "tl/fr.po" is for the language "fr"; any other name is a template for every language.
std::string LanguageOfFile(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const size_t dot = name.rfind('.');
    return dot != std::string::npos && name.substr(dot) == ".po" ? name.substr(0, dot) : std::string();
}

}  // namespace

int RunAuthorTool(const AuthorRequest& request, const CTagTable& tags, EncodingKind encoding,
                  const std::string& bootFile)
{
    const std::string& tagsFile = request.tagsFile;
    int code = 0;
    if (!tagsFile.empty()) {
        // A tag without its line or owner leaves a hole in the reference: named, and a failure.
        for (const std::string& missing : IncompleteTags(tags)) {
            std::fprintf(stderr, "velmora: tag %s\n", missing.c_str());
            code = 1;
        }
        std::ofstream out(tagsFile, std::ios::binary);
        out << WriteTagReference(tags);
        if (!out) {
            std::fprintf(stderr, "velmora: cannot write %s\n", tagsFile.c_str());
            return 2;
        }
    }
    CKelPackFileFactory files;
    if (!request.extractFile.empty()) {
        // tl/ is made for the first translation.
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::path(request.extractFile).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder, error);
        std::ofstream out(request.extractFile, std::ios::binary);
        out << WritePo(ExtractTexts(files, tags, encoding), LanguageOfFile(request.extractFile));
        if (!out) {
            std::fprintf(stderr, "velmora: cannot write %s\n", request.extractFile.c_str());
            return 2;
        }
    }
    if (request.check) {
        CChecker checker(files, tags, encoding, bootFile.empty() ? "main.iet" : bootFile);
        std::vector<std::string> findings = checker.Run();
        for (std::string& line : CheckTranslations(ExtractTexts(files, tags, encoding), request.verbose))
            findings.push_back(std::move(line));
        for (const std::string& line : findings) {
            std::fprintf(stderr, "%s\n", line.c_str());
            code = 1;
        }
    }
    return code;
}

}  // namespace velmora
