// The intro-to-loop switch both decoders share: "op_a" runs on into "op_b".
#include "SOUND/ISound.h"

#include "FILE/CFile.h"
#include "FILE/CFileName.h"

#include <cstdio>

namespace velmora {

// Carries a sound that has reached the end of its intro on into the matching loop part, inside the
// same decoder object. ContinueIntoLoopPart gets the file from OpenLoopPart, reopens the decoder
// on it through the virtual Open, and has RefuseLoopPart compare the two layouts. If either step
// fails, the decoder is opened on the intro again and moved to its end.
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

namespace {

std::string Describe(const std::string& name, const ISound::Layout& layout)
{
    char text[96];
    std::snprintf(text, sizeof text, " (%u Hz, %u channel%s, %u bits)", layout.rate, layout.channels,
                  layout.channels == 1 ? "" : "s", layout.bits);
    return name + text;
}

}  // namespace

bool ISound::RefuseLoopPart(const Layout& intro, const std::string& introName, const std::string& loopName)
{
    const Layout loop = GetLayout();
    if (loop.rate == intro.rate && loop.channels == intro.channels && loop.bits == intro.bits)
        return false;
    m_loopRefused = true;
    m_loopRefusal =
        "the loop part " + Describe(loopName, loop) + " differs from its intro " + Describe(introName, intro);
    return true;
}

bool ISound::ContinueIntoLoopPart(std::shared_ptr<CFile> current, const std::function<void()>& skipToEnd)
{
    std::shared_ptr<CFile> loop = current && !m_loopRefused ? OpenLoopPart(*current) : nullptr;
    if (!loop)
        return false;
    // Taken before Open, which replaces the decoder's layout with the loop part's.
    const Layout intro = GetLayout();
    const std::string loopName = loop->GetName();
    // A failed Open leaves m_loopRefused unset, so the loop part is tried again at the next end; a
    // differing layout sets it for good.
    if (Open(std::move(loop)) || RefuseLoopPart(intro, current->GetName(), loopName)) {
        Open(current);
        skipToEnd();
        return false;
    }
    return true;
}

}  // namespace velmora
