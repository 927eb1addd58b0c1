// The engine's author switches that replace play: -check and -tags.
#include "check/AuthorTool.h"

#include "check/CChecker.h"
#include "check/TagReference.h"

#include "FILE/CKelPackFile.h"

#include <cstdio>
#include <fstream>

namespace velmora {

int RunAuthorTool(bool check, const std::string& tagsFile, const CTagTable& tags, EncodingKind encoding,
                  const std::string& bootFile)
{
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
    if (check) {
        CKelPackFileFactory files;
        CChecker checker(files, tags, encoding, bootFile.empty() ? "main.iet" : bootFile);
        for (const std::string& line : checker.Run()) {
            std::fprintf(stderr, "%s\n", line.c_str());
            code = 1;
        }
    }
    return code;
}

}  // namespace velmora
