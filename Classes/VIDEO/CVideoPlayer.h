// The full-window movie player: one movie at a time, drawn over the whole game picture.
#pragma once

#include "GRAPHICS/CMatrix2D.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CFFmpegMovie;
class CFileFactory;
class ILayer;
class ILayerFactory;
class ISurface;
class ISurfaceFactory;

class CVideoPlayer {
public:
    CVideoPlayer(const CFileFactory& files, int32_t gameWidth, int32_t gameHeight);
    ~CVideoPlayer();

    // The back end's factories, once the renderer exists.
    void SetFactories(std::shared_ptr<ISurfaceFactory> surfaces, std::shared_ptr<ILayerFactory> layers);
    // Starts `file` (loose first, then from the archives), stopping a movie that plays. A movie
    // that cannot be read still counts as playing until the next poll ends it.
    void Start(const std::string& file);
    // Advances to the picture due at `now` (engine milliseconds); false once the movie ended.
    bool Poll(uint32_t now);
    void Stop();
    bool IsPlaying() const { return m_playing; }
    // Draws the movie over the whole game picture; false (nothing drawn) when none plays.
    bool Draw(const CMatrix2D& screen);

private:
    const CFileFactory& m_files;
    int32_t m_gameWidth;
    int32_t m_gameHeight;
    std::shared_ptr<ISurfaceFactory> m_surfaceFactory;
    std::shared_ptr<ILayerFactory> m_layerFactory;
    std::unique_ptr<CFFmpegMovie> m_movie;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ILayer> m_layer;
    bool m_playing = false;
    // The engine clock starts at a round value, 0 included: the start has its own flag.
    bool m_started = false;
    uint32_t m_startTime = 0;
};

}  // namespace velmora
