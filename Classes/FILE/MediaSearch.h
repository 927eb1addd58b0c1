// The one lookup of a media file by name: the name itself, then the name with each decoder's extensions.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFile;
class CFileFactory;

// A kind of media (images, sounds) as the search sees it: its decoders in registration order,
// each with the extensions it claims; `decode` (decoder index, open file) returns true on failure.
struct MediaDecoders {
    size_t count = 0;
    std::function<void(size_t index, std::vector<std::string>& extensions)> extensions;
    std::function<bool(size_t index, const std::shared_ptr<CFile>& file)> decode;
};

// Finds and decodes the file called `name`. Returns true on failure.
// 1. When the file opens under `name` itself, the decoders claiming its extension (exact,
//    case-sensitive) try it first, then every decoder in order: the content decides, so a
//    JPEG saved as x.png still shows.
// 2. When nothing decoded it, or it did not open, `name` + "." + each decoder's extensions is
//    tried in registration order ("bg01": bg01.png, bg01.PNG, bg01.jpg, ...), each only by the
//    decoder that claims the extension. A file that opens under the bare name but decodes as
//    nothing (a stray file without extension, a format no decoder reads) never hides one found so.
// Every attempt reads the file from its first byte.
bool SearchMediaFile(const CFileFactory& files, const std::string& name, const MediaDecoders& decoders);

// The folder (ending in '/') whose pictures stand in for the game's own of the same path: the
// chosen language's tl/LANG/. Empty (the default): none. One game plays in a process, so the
// setting is the process's. Each change counts one generation, for caches of pictures.
void SetPictureOverlay(const std::string& folder);
const std::string& PictureOverlay();
uint32_t PictureOverlayGeneration();

}  // namespace velmora
