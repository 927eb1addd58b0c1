// The full-window movie player: one movie at a time, drawn over the whole game picture, its sound
// through a streaming sound player.
#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/PlanarPicture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class IMovieDecoder;
class ISoundPlayer;
class ISoundPlayerFactory;
class IGraphicRenderer;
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
    // A renderer that converts planar pictures itself gets the decoder's planes (movies that
    // start afterwards); without one, or when it cannot, pictures come as pixels on a layer.
    void SetRenderer(std::shared_ptr<IGraphicRenderer> renderer);
    // The movie's sound plays through a streaming player of `players` (none: silent movies).
    // With `soundClock` the pictures follow that player's position when the movie has sound,
    // else the engine clock. With `exact`, decoding is waited for so that a run at a fixed
    // clock shows and mixes the same every time (the engine clock is then the one to follow).
    // `players` is asked when a movie starts; null (or a provider that answers null) plays movies
    // without their sound, on the engine clock.
    void SetSound(std::function<ISoundPlayerFactory*()> players, bool soundClock, bool exact);
    // The volume of the movie's sound (permille, as ISoundPlayer's): kept for the next movie
    // and applied to the one that plays.
    void SetVolume(int32_t volume);
    const CFileFactory& GetFiles() const { return m_files; }
    // Null until SetFactories.
    ISurfaceFactory* GetSurfaceFactory() const { return m_surfaceFactory.get(); }
    // Starts `file` (loose first, then from the archives), stopping a movie that plays. A movie
    // that cannot be read, or played for want of the decoder module, still counts as playing
    // until the next poll ends it; the result tells which of these it was.
    enum class Started { kPlaying, kMissing, kUnplayable, kNoDecoder };
    Started Start(const std::string& file);
    // Why the decoder module cannot be loaded, once, after the Start that found out; else empty.
    std::string TakeLoadFailure();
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
    std::shared_ptr<IGraphicRenderer> m_renderer;
    bool m_planar = false;      // the movie that plays hands over planes
    PlanarPicture m_picture;    // its picture on screen (no planes before the first)
    std::function<ISoundPlayerFactory*()> m_players;
    bool m_soundClock = false;
    bool m_exact = false;
    int32_t m_volume = 1000;
    std::unique_ptr<IMovieDecoder> m_movie;
    std::unique_ptr<ISoundPlayer> m_soundPlayer;  // goes before the movie it reads
    std::vector<uint8_t> m_scratch;               // the picture when no back end draws it
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<ILayer> m_layer;
    std::string m_loadFailure;
    bool m_playing = false;
    // The engine clock starts at a round value, 0 included: the start has its own flag.
    bool m_started = false;
    uint32_t m_startTime = 0;
    uint32_t m_soundPosition = 0;    // the sound's last position while it played
    uint32_t m_soundPositionAt = 0;  // and the engine time it was read at
};

}  // namespace velmora
