// The one lookup of a media file by name: the name itself, then the name with each decoder's extensions.
#include "FILE/MediaSearch.h"

#include "FILE/CFile.h"
#include "FILE/CFileName.h"

#include <algorithm>

namespace velmora {

namespace {

// A failed attempt may have read part of the file: the next one starts at its first byte.
bool DecodeFromStart(const MediaDecoders& decoders, size_t index, const std::shared_ptr<CFile>& file)
{
    if (file->Seek(0, 0) != 0)
        return true;
    return decoders.decode(index, file);
}

std::string g_pictureOverlay;
uint32_t g_pictureOverlayGeneration = 0;

}  // namespace

void SetPictureOverlay(const std::string& folder)
{
    if (folder == g_pictureOverlay)
        return;
    g_pictureOverlay = folder;
    ++g_pictureOverlayGeneration;
}

const std::string& PictureOverlay() { return g_pictureOverlay; }
uint32_t PictureOverlayGeneration() { return g_pictureOverlayGeneration; }

bool SearchMediaFile(const CFileFactory& files, const std::string& name, const MediaDecoders& decoders)
{
    std::vector<std::string> extensions;
    std::shared_ptr<CFile> file = files.Create();
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        if (!extension.empty()) {
            for (size_t i = 0; i < decoders.count; ++i) {
                extensions.clear();
                decoders.extensions(i, extensions);
                if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end() &&
                    !DecodeFromStart(decoders, i, file))
                    return false;
            }
        }
        for (size_t i = 0; i < decoders.count; ++i) {
            if (!DecodeFromStart(decoders, i, file))
                return false;
        }
    }
    for (size_t i = 0; i < decoders.count; ++i) {
        extensions.clear();
        decoders.extensions(i, extensions);
        for (const std::string& extension : extensions) {
            std::shared_ptr<CFile> candidate = files.Create();
            if (!candidate->Open(name + "." + extension) && !DecodeFromStart(decoders, i, candidate))
                return false;
        }
    }
    return true;
}

}  // namespace velmora
