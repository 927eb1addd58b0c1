// The software back end: layers compose into a memory surface that SDL shows in the window.
#include "GRAPHICS/SDL/CSdlRenderer.h"

#include "GRAPHICS/CSceneRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace velmora {

CSdlRenderer::CSdlRenderer() : m_backBuffer(std::make_shared<CComposingSurface>())
{
    m_backBuffer->create(0, 0, ISurface::PIXEL_ARGB32);
    m_target = m_backBuffer;
}

CSdlRenderer::~CSdlRenderer() = default;

bool CSdlRenderer::Init(const RenderWindow& window)
{
    m_window = SDL_GetWindowFromID(window.id);
    m_windowWidth = std::max(window.width, 1);
    m_windowHeight = std::max(window.height, 1);
    if (m_gameWidth > 0)
        resize(m_gameWidth, m_gameHeight);
    else
        resize(window.width, window.height);
    PrepareScale();
    return false;
}

void CSdlRenderer::setGamePicture(int32_t width, int32_t height, bool sideCut)
{
    m_gameWidth = std::max(width, 1);
    m_gameHeight = std::max(height, 1);
    m_sideCut = sideCut;
    if (m_windowWidth > 0) {
        resize(m_gameWidth, m_gameHeight);
        PrepareScale();
    }
}

void CSdlRenderer::setWholeFactorScaling(bool on)
{
    m_wholeFactors = on;
    if (m_windowWidth > 0)
        PrepareScale();
}

bool CSdlRenderer::Scales() const
{
    return m_gameWidth > 0 && (m_windowWidth != m_gameWidth || m_windowHeight != m_gameHeight);
}

namespace {

// Sources and weights along one axis: window pixel i samples the picture at its centre,
// (i + 0.5 - offset) / scale - 0.5, between two neighbours clamped to the picture's edge.
// Window pixels outside the band the bars leave get first = -1.
void PrepareAxis(std::vector<CSdlRenderer::Tap>& taps, int32_t windowLength, int32_t pictureLength, float scale,
                 float offset, int32_t barStart, int32_t barEnd)
{
    taps.assign(static_cast<size_t>(windowLength), {});
    for (int32_t i = 0; i < windowLength; ++i) {
        if (i < barStart || i >= barEnd)
            continue;
        const float source = (static_cast<float>(i) + 0.5f - offset) / scale - 0.5f;
        const float floor = std::floor(source);
        int32_t first = static_cast<int32_t>(floor);
        uint32_t weight = static_cast<uint32_t>(std::lround((source - floor) * 256.0f));
        if (first < 0) {
            first = 0;
            weight = 0;
        } else if (first >= pictureLength - 1) {
            first = pictureLength - 1;
            weight = 0;
        }
        if (weight >= 256) {  // rounds up to the next pixel itself
            first = std::min(first + 1, pictureLength - 1);
            weight = 0;
        }
        taps[static_cast<size_t>(i)] = {first, weight};
    }
}

// The boxes along one axis when the picture shrinks below half: window pixel i averages the
// sources its span [(i - offset) / scale, (i + 1 - offset) / scale) starts in up to where it
// ends, at least one.
void PrepareBoxes(std::vector<CSdlRenderer::Tap>& taps, int32_t windowLength, int32_t pictureLength, float scale,
                  float offset, int32_t barStart, int32_t barEnd)
{
    taps.assign(static_cast<size_t>(windowLength), {});
    for (int32_t i = barStart; i < barEnd; ++i) {
        const double from = (static_cast<double>(i) - offset) / scale;
        const double to = (static_cast<double>(i) + 1.0 - offset) / scale;
        int32_t first = std::clamp(static_cast<int32_t>(std::floor(from + 1e-6)), 0, pictureLength - 1);
        const int32_t end = std::clamp(static_cast<int32_t>(std::floor(to + 1e-6)), first + 1, pictureLength);
        taps[static_cast<size_t>(i)] = {first, static_cast<uint32_t>(end - first)};
    }
}

// Whole factor k: window pixel start + k g + j shows source g.
void PrepareBlocks(std::vector<CSdlRenderer::Tap>& taps, int32_t windowLength, int32_t pictureLength, int32_t k,
                   int32_t start)
{
    taps.assign(static_cast<size_t>(windowLength), {});
    for (int32_t i = std::max(start, 0); i < std::min(start + k * pictureLength, windowLength); ++i)
        taps[static_cast<size_t>(i)] = {(i - start) / k, 0};
}

}  // namespace

void CSdlRenderer::PrepareScale()
{
    if (!Scales()) {
        m_columns.clear();
        m_rows.clear();
        return;
    }
    const ScreenFit fit =
        ComputeScreenFit(m_windowWidth, m_windowHeight, m_gameWidth, m_gameHeight, m_sideCut, m_wholeFactors);
    if (fit.wholeFactor > 0) {
        m_filter = Filter::kReplicate;
        const int32_t left = static_cast<int32_t>(fit.offsetX), top = static_cast<int32_t>(fit.offsetY);
        PrepareBlocks(m_columns, m_windowWidth, m_gameWidth, fit.wholeFactor, left);
        PrepareBlocks(m_rows, m_windowHeight, m_gameHeight, fit.wholeFactor, top);
    } else {
        // The bars as the scene's fit rounds them: each band floor(band + 0.5) across.
        int32_t left = 0, right = m_windowWidth, top = 0, bottom = m_windowHeight;
        if (fit.barsVisible) {
            if (fit.bars[0].getWidth() < m_windowWidth) {
                left = fit.bars[0].getWidth();
                right = m_windowWidth - left;
            } else {
                top = fit.bars[0].getHeight();
                bottom = m_windowHeight - top;
            }
        }
        // Below half size bilinear taps skip source pixels: boxes average all of them.
        m_filter = fit.scale < 0.5f ? Filter::kBox : Filter::kBilinear;
        auto prepare = m_filter == Filter::kBox ? PrepareBoxes : PrepareAxis;
        prepare(m_columns, m_windowWidth, m_gameWidth, fit.scale, fit.offsetX, left, right);
        prepare(m_rows, m_windowHeight, m_gameHeight, fit.scale, fit.offsetY, top, bottom);
    }
    const size_t pixels = static_cast<size_t>(m_windowWidth) * static_cast<size_t>(m_windowHeight);
    if (pixels > m_windowCapacity) {
        m_windowPixels.reset(new (std::nothrow) uint32_t[pixels]);
        m_windowCapacity = m_windowPixels ? pixels : 0;
    }
    for (std::vector<uint32_t>& across : m_across)
        across.resize(static_cast<size_t>(m_windowWidth));
    if (m_lastPicture.getWidth() != m_gameWidth || m_lastPicture.getHeight() != m_gameHeight)
        m_lastPicture.create(m_gameWidth, m_gameHeight, ISurface::PIXEL_XRGB32);
    m_changedRows.assign(static_cast<size_t>(m_gameHeight), true);
    m_sums.assign(m_filter == Filter::kBox ? static_cast<size_t>(m_windowWidth) * 3 : 0, 0);
    m_scaledOnce = false;  // new sizes: every row and the bars again
}

namespace {

// p + (q - p) x weight / 256 for B, G and R at once: red and blue share one word, green has its own.
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t weight)
{
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue = (((p & 0xFF00FFu) * keep + (q & 0xFF00FFu) * weight + 0x800080u) >> 8) & 0xFF00FFu;
    const uint32_t green = (((p & 0xFF00u) * keep + (q & 0xFF00u) * weight + 0x8000u) >> 8) & 0xFF00u;
    return redBlue | green;
}

}  // namespace

void CSdlRenderer::ScaleToWindow()
{
    if (!m_windowPixels || m_backBuffer->getWidth() != m_gameWidth || m_backBuffer->getHeight() != m_gameHeight ||
        m_lastPicture.getHeight() != m_gameHeight)
        return;
    m_acrossRow[0] = m_acrossRow[1] = -1;  // the game picture is this frame's
    // Only the window rows whose source rows differ from the last scaled frame's are scaled
    // again: a frame where a little moves costs little more than the compare.
    const size_t gameRow = static_cast<size_t>(m_gameWidth) * 4;
    const bool whole = !m_scaledOnce;
    for (int32_t y = 0; y < m_gameHeight; ++y) {
        uint8_t* last = m_lastPicture.getRow(y);
        const uint8_t* now = m_backBuffer->getRow(y);
        m_changedRows[static_cast<size_t>(y)] = whole || std::memcmp(last, now, gameRow) != 0;
        if (m_changedRows[static_cast<size_t>(y)])
            std::memcpy(last, now, gameRow);
    }
    const size_t width = static_cast<size_t>(m_windowWidth);
    m_bandTop = whole ? 0 : m_windowHeight;
    m_bandBottom = whole ? m_windowHeight : 0;
    for (int32_t y = 0; y < m_windowHeight; ++y) {
        uint32_t* out = WindowRow(y);
        const Tap row = m_rows[static_cast<size_t>(y)];
        if (row.first < 0) {
            if (whole)
                std::fill(out, out + width, 0xFF000000u);
            continue;
        }
        const size_t first = static_cast<size_t>(row.first);
        const size_t sources = m_filter == Filter::kBox ? row.weight : row.weight != 0 ? 2 : 1;
        if (std::find(m_changedRows.begin() + first, m_changedRows.begin() + first + sources, true) ==
            m_changedRows.begin() + first + sources)
            continue;
        m_bandTop = std::min(m_bandTop, y);
        m_bandBottom = y + 1;
        // A replicated row repeats the one above it, made this frame from the same source row.
        if (m_filter == Filter::kReplicate && y > 0 && m_rows[static_cast<size_t>(y) - 1].first == row.first) {
            std::memcpy(out, WindowRow(y - 1), width * 4);
            continue;
        }
        ScaleRow(out, row);
    }
    m_scaledOnce = true;
}

void CSdlRenderer::ScaleRow(uint32_t* out, const Tap& row)
{
    const size_t width = static_cast<size_t>(m_windowWidth);
    const uint32_t* upper = reinterpret_cast<const uint32_t*>(m_backBuffer->getRow(row.first));
    switch (m_filter) {
    case Filter::kReplicate:
        for (size_t x = 0; x < width; ++x) {
            const int32_t column = m_columns[x].first;
            out[x] = column < 0 ? 0xFF000000u : 0xFF000000u | upper[column];
        }
        return;
    case Filter::kBox: {
        // Channel sums over the box's rows, then each column's sum divided by the box's area.
        std::fill(m_sums.begin(), m_sums.end(), 0u);
        for (uint32_t r = 0; r < row.weight; ++r) {
            const uint32_t* source =
                reinterpret_cast<const uint32_t*>(m_backBuffer->getRow(row.first + static_cast<int32_t>(r)));
            uint32_t* sum = m_sums.data();
            for (size_t x = 0; x < width; ++x, sum += 3) {
                const Tap column = m_columns[x];
                for (uint32_t c = 0; c < (column.first < 0 ? 0u : column.weight); ++c) {
                    const uint32_t p = source[static_cast<uint32_t>(column.first) + c];
                    sum[0] += p & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += (p >> 16) & 0xFF;
                }
            }
        }
        const uint32_t* sum = m_sums.data();
        for (size_t x = 0; x < width; ++x, sum += 3) {
            const Tap column = m_columns[x];
            if (column.first < 0) {
                out[x] = 0xFF000000u;
                continue;
            }
            const uint32_t area = column.weight * row.weight;
            out[x] = 0xFF000000u | ((sum[2] + area / 2) / area) << 16 | ((sum[1] + area / 2) / area) << 8 |
                     (sum[0] + area / 2) / area;
        }
        return;
    }
    case Filter::kBilinear: break;
    }
    // Each game row is scaled across once a frame, and every window row between two game rows
    // mixes those two: a row costs one mix per pixel, not three.
    const uint32_t* above = ScaledAcross(row.first, row.weight != 0 ? row.first + 1 : -1);
    if (row.weight == 0) {
        std::memcpy(out, above, width * 4);
        return;
    }
    const uint32_t* below = ScaledAcross(row.first + 1, row.first);
    const uint32_t wy = row.weight;
    for (size_t x = 0; x < width; ++x)
        out[x] = 0xFF000000u | Mix(above[x], below[x], wy);
}

const uint32_t* CSdlRenderer::ScaledAcross(int32_t row, int32_t keep)
{
    for (int i = 0; i < 2; ++i) {
        if (m_acrossRow[i] == row)
            return m_across[i].data();
    }
    // Rows are asked for top to bottom: the lower of the two goes, unless it is still needed.
    int slot = m_acrossRow[0] <= m_acrossRow[1] ? 0 : 1;
    if (keep >= 0 && m_acrossRow[slot] == keep)
        slot ^= 1;
    m_acrossRow[slot] = row;
    uint32_t* out = m_across[slot].data();
    const uint32_t* source = reinterpret_cast<const uint32_t*>(m_backBuffer->getRow(row));
    for (size_t x = 0; x < m_across[slot].size(); ++x) {
        const Tap column = m_columns[x];
        if (column.first < 0) {
            out[x] = 0xFF000000u;
            continue;
        }
        const int32_t second = column.weight != 0 ? column.first + 1 : column.first;
        out[x] = 0xFF000000u | Mix(source[column.first], source[second], column.weight);
    }
    return out;
}

void CSdlRenderer::resize(int32_t width, int32_t height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == m_backBuffer->getWidth() && height == m_backBuffer->getHeight())
        return;
    // A failed allocation leaves an empty back buffer: frames then draw nothing.
    if (m_backBuffer->create(width, height, ISurface::PIXEL_ARGB32) == false)
        m_backBuffer->clear();
}

void CSdlRenderer::RenderEnd()
{
    m_backBuffer->compose();  // shown or not, the frame's images are let go
    const bool scaled = Scales();
    if (scaled)
        ScaleToWindow();
    if (!m_window)
        return;
    if (scaled && !m_windowPixels)
        return;
    const uint8_t* first = scaled ? reinterpret_cast<const uint8_t*>(m_windowPixels.get()) : m_backBuffer->getRow(0);
    const int32_t pitch = scaled ? m_windowWidth * 4 : m_backBuffer->getPitch();
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || !first)
        return;
    // The window surface may still have the old size for a frame after a resize.
    const int32_t pictureWidth = scaled ? m_windowWidth : m_backBuffer->getWidth();
    const int32_t pictureHeight = scaled ? m_windowHeight : m_backBuffer->getHeight();
    const int32_t width = std::min(surface->w, pictureWidth), height = std::min(surface->h, pictureHeight);
    // The surface keeps what the last frame put there: onto the same surface, whole last time,
    // a scaled frame copies only the rows it scaled again. Another surface (SDL makes one after
    // a resize) or a window that lost its picture gets every row.
    const bool kept = scaled && m_shownWhole && surface == m_shownSurface && surface->w == m_shownWidth &&
                      surface->h == m_shownHeight;
    m_shownWhole = width == pictureWidth && height == pictureHeight;
    m_shownSurface = surface;
    m_shownWidth = surface->w;
    m_shownHeight = surface->h;
    const int32_t top = kept ? std::min(m_bandTop, height) : 0, bottom = kept ? std::min(m_bandBottom, height) : height;
    if (width <= 0 || top >= bottom)
        return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        m_shownSurface = nullptr;
        return;
    }
    uint8_t* pixels = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(top) * surface->pitch;
    const uint8_t* from = first + static_cast<size_t>(top) * pitch;
    const uint32_t format = surface->format->format;
    if (format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888) {
        // B, G, R, A bytes are these formats' little-endian words.
        for (int32_t y = 0; y < bottom - top; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * surface->pitch, from + static_cast<size_t>(y) * pitch,
                        static_cast<size_t>(width) * 4);
    } else {
        SDL_ConvertPixels(width, bottom - top, SDL_PIXELFORMAT_ARGB8888, from, pitch, format, pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    const SDL_Rect band{0, top, width, bottom - top};
    SDL_UpdateWindowSurfaceRects(m_window, &band, 1);
}

void CSdlRenderer::Clear() { m_backBuffer->clear(); }

void CSdlRenderer::setRenderTarget(std::shared_ptr<ISurface> surface)
{
    // The surface drawn into next may be the image of a blend still waiting in the back buffer.
    if (surface)
        m_backBuffer->compose();
    m_target = surface ? std::move(surface) : m_backBuffer;
}

void CSdlRenderer::takeWindowPicture(ISurface& surface)
{
    if (!Scales()) {
        takeScreenshot(surface);
        return;
    }
    if (surface.create(m_windowWidth, m_windowHeight, ISurface::PIXEL_XRGB32, 0))
        return;
    surface.lock();
    // What the window's own surface holds, where it has the window's size: the rows each frame
    // copied there, as the player sees them.
    SDL_Surface* shown = m_window && m_shownSurface ? SDL_GetWindowSurface(m_window) : nullptr;
    if (shown && shown == m_shownSurface && shown->w == m_windowWidth && shown->h == m_windowHeight &&
        surface.getRow(0) && (!SDL_MUSTLOCK(shown) || SDL_LockSurface(shown) == 0)) {
        SDL_ConvertPixels(m_windowWidth, m_windowHeight, shown->format->format, shown->pixels, shown->pitch,
                          SDL_PIXELFORMAT_ARGB8888, surface.getRow(0), surface.getPitch());
        if (SDL_MUSTLOCK(shown))
            SDL_UnlockSurface(shown);
    } else {
        for (int32_t y = 0; y < m_windowHeight && m_windowPixels; ++y)
            std::memcpy(surface.getRow(y), WindowRow(y), static_cast<size_t>(m_windowWidth) * 4);
    }
    surface.unlock();
}

void CSdlRenderer::takeScreenshot(ISurface& surface)
{
    const int32_t width = m_backBuffer->getWidth(), height = m_backBuffer->getHeight();
    if (surface.create(width, height, ISurface::PIXEL_XRGB32, 0))
        return;
    surface.lock();
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(surface.getRow(y), m_backBuffer->getRow(y), static_cast<size_t>(width) * 4);
    surface.unlock();
}

}  // namespace velmora
