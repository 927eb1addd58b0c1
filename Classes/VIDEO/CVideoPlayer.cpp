// The full-window movie player: pictures by the sound's position or the engine clock.
#include "VIDEO/CVideoPlayer.h"

#include "FILE/CFile.h"
#include "GRAPHICS/CFrameRecord.h"
#include "GRAPHICS/IGraphicRenderer.h"
#include "GRAPHICS/ILayer.h"
#include "GRAPHICS/ISurface.h"
#include "SOUND/ISoundPlayer.h"
#include "VIDEO/CMovieSound.h"
#include "VIDEO/IMovieDecoder.h"

namespace velmora {

// Plays one movie at a time. Start opens a decoder, connects its sound to a streaming player and
// fixes how pictures travel: as planes to the renderer, as pixels on a layer's surface, or into a
// scratch buffer. Poll then turns the engine time or the sound's position into an elapsed time and
// asks the decoder for the picture due, and Draw shows the latest one. Poll, Draw and Stop share
// the movie state, and m_playing without m_movie marks a start that failed.
CVideoPlayer::CVideoPlayer(const CFileFactory& files, int32_t gameWidth, int32_t gameHeight)
    : m_files(files), m_gameWidth(gameWidth), m_gameHeight(gameHeight)
{
}

CVideoPlayer::~CVideoPlayer() = default;

void CVideoPlayer::SetFactories(std::shared_ptr<ISurfaceFactory> surfaces, std::shared_ptr<ILayerFactory> layers)
{
    m_surfaceFactory = std::move(surfaces);
    m_layerFactory = std::move(layers);
}

void CVideoPlayer::SetSound(std::function<ISoundPlayerFactory*()> players, bool soundClock, bool exact)
{
    m_players = std::move(players);
    m_soundClock = soundClock && !exact;
    m_exact = exact;
}

void CVideoPlayer::SetVolume(int32_t volume)
{
    m_volume = volume;
    if (m_soundPlayer && m_soundPlayer->GetVolume() != volume)
        m_soundPlayer->SetVolume(volume);
}

void CVideoPlayer::SetRenderer(std::shared_ptr<IGraphicRenderer> renderer)
{
    m_renderer = std::move(renderer);
}

CVideoPlayer::Started CVideoPlayer::Start(const std::string& file)
{
    // Also leaves m_movie null, so that each early return below is seen by Poll as a failed start.
    Stop();
    m_playing = true;
    m_started = false;
    // Without a movie the wait ends at the first poll.
    std::unique_ptr<CFile> input = m_files.Create();
    if (input->Open(file))
        return Started::kMissing;
    ISoundPlayerFactory* players = m_players ? m_players() : nullptr;
    std::unique_ptr<IMovieDecoder> movie = CreateMovieDecoder(m_loadFailure);
    if (!movie)
        return Started::kNoDecoder;
    m_planar = m_renderer && m_renderer->drawsPlanarPictures();
    m_picture = PlanarPicture();
    m_picture.outWidth = m_gameWidth;
    m_picture.outHeight = m_gameHeight;
    // Must come before Open, which starts the decode thread that reads this setting.
    movie->SetPlanar(m_planar);
    // Sound is requested only when there is a player factory, so HasSound below implies that
    // `players` is not null.
    if (movie->Open(std::move(input), m_gameWidth, m_gameHeight, players != nullptr))
        return Started::kUnplayable;
    if (movie->HasSound()) {
        m_soundPlayer = players->Create();
        // CMovieSound keeps a reference to the decoder; moving the unique_ptr into m_movie later
        // does not move the object.
        bool failed = m_soundPlayer->Open(std::make_shared<CMovieSound>(*movie, m_exact), false);
        if (!failed)
            m_soundPlayer->SetVolume(m_volume);  // before a sample is heard
        if (failed || m_soundPlayer->Play(false))
            m_soundPlayer.reset();  // the pictures play on the engine clock
    }
    if (m_surfaceFactory && m_layerFactory && !m_planar) {
        m_surface = m_surfaceFactory->createSurface();
        // True means failure; without a surface, Poll falls back to the scratch buffer.
        if (m_surface->create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32)) {
            m_surface.reset();
        } else {
            // Opaque black, for any Draw that comes before the first picture.
            m_surface->fill(0xFF000000u);
            m_surface->upload();
            m_layer = m_layerFactory->createLayer();
            m_layer->setSurface(m_surface);
        }
    }
    m_movie = std::move(movie);
    return Started::kPlaying;
}

bool CVideoPlayer::Poll(uint32_t now)
{
    if (!m_playing)
        return false;
    if (!m_movie) {
        Stop();
        return false;
    }
    // Time runs from the first poll, so the time spent opening the movie is not counted.
    if (!m_started) {
        m_started = true;
        m_startTime = now;
        m_soundPosition = 0;
        m_soundPositionAt = now;
    }
    // Unsigned arithmetic survives a wrap of the clock: start 4294967290 and now 10 give 16.
    uint32_t elapsed = now - m_startTime;
    if (m_soundPlayer) {
        m_soundPlayer->Update();
        if (m_soundClock) {
            // The sound's position while it plays; a sound shorter than the pictures hands the
            // rest over to the engine clock, from where it stopped.
            const bool sounding = m_soundPlayer->GetState() != ISoundPlayer::kStopped;
            if (sounding) {
                m_soundPosition = m_soundPlayer->GetPosition();
                m_soundPositionAt = now;
            }
            // If the last position was 5000, read at 8000, a poll at 8040 with the sound stopped
            // gives 5040.
            elapsed = m_soundPosition + (sounding ? 0 : now - m_soundPositionAt);
        }
    }
    IMovieDecoder::Step step;
    if (m_planar) {
        step = m_movie->AdvancePlanes(elapsed, m_picture, m_exact);
    } else if (m_surface) {
        m_surface->lock();
        step = m_movie->Advance(elapsed, m_surface->getRow(0), m_surface->getPitch(), m_exact);
        m_surface->unlock();
        if (step == IMovieDecoder::Step::kNewPicture)
            m_surface->upload();
    } else {
        // Without a back end the movie still runs its course.
        m_scratch.resize(static_cast<size_t>(m_gameWidth) * m_gameHeight * 4);
        // Taking pictures frees room in the decoder's queue, without which it would never reach
        // its end.
        step = m_movie->Advance(elapsed, m_scratch.data(), m_gameWidth * 4, m_exact);
    }
    if (step == IMovieDecoder::Step::kEnded) {
        Stop();
        return false;
    }
    return true;
}

std::string CVideoPlayer::TakeLoadFailure()
{
    std::string failure;
    // The swap empties the member, so a second call returns an empty text.
    failure.swap(m_loadFailure);
    return failure;
}

void CVideoPlayer::Stop()
{
    m_playing = false;
    // The player goes first because its CMovieSound reads from m_movie. m_loadFailure is left
    // alone, so it can still be taken after the movie has stopped.
    m_soundPlayer.reset();
    m_picture = PlanarPicture();  // its planes go with the decoder
    m_movie.reset();
    m_layer.reset();
    m_surface.reset();
}

bool CVideoPlayer::Draw(const CMatrix2D& screen)
{
    if (!m_playing)
        return false;
    // m_planar can remain from an earlier movie when a start fails, hence the test of m_movie too.
    if (m_planar && m_movie) {
        // Recorded like a layer's draw, so that a frame whose picture did not move is not
        // composed again and one whose picture did is.
        if (CFrameRecord* record = CFrameRecord::Active())
            record->AddDirect([this, screen] { m_renderer->drawPlanarPicture(m_picture, screen); }, m_picture.serial,
                              screen);
        else
            m_renderer->drawPlanarPicture(m_picture, screen);
    } else if (m_layer) {
        m_layer->update(screen, 255.0f);
        m_layer->draw(screen, 255.0f);
    }
    return true;
}

}  // namespace velmora
