// The intro-to-loop switch both decoders share: "op_a" runs on into "op_b".
#include "SOUND/ISound.h"

#include "FILE/CFile.h"
#include "FILE/CFileName.h"

namespace velmora {

// Swaps the "_a" at the end of the stem for "_b", keeps the extension and opens the result on a
// clone, so the caller's file stays as it is if the loop part cannot be opened.
std::shared_ptr<CFile> OpenLoopPart(const CFile& current)
{
    const CFileName name(current.GetName());
    const std::string stem = name.GetPathWithoutExtension();
    if (stem.size() < 2 || stem.compare(stem.size() - 2, 2, "_a") != 0)
        return nullptr;
    const std::string extension = name.GetExtension();
    std::string next = stem.substr(0, stem.size() - 2) + "_b";
    if (!extension.empty())
        next += "." + extension;
    std::shared_ptr<CFile> file = current.Clone(false);
    if (file->Open(next))
        return nullptr;
    return file;
}

}  // namespace velmora
