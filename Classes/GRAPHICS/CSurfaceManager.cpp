// Surface sharing, use counting and the memory-bounded cache of released images.
#include "GRAPHICS/CSurfaceManager.h"

#include "FILE/MediaSearch.h"

#include <algorithm>

#include <unistd.h>

namespace velmora {

namespace {

// `colour` := the greys of `grey` as opaque 32-bit pixels. Returns true when it cannot be made.
bool CopyGreysAsColour(ISurface& grey, ISurface& colour)
{
    const int32_t width = grey.getWidth(), height = grey.getHeight();
    // create returns true on failure and runs before either lock is taken, so this early return
    // leaves nothing locked.
    if (colour.create(width, height, ISurface::PIXEL_XRGB32))
        return true;
    grey.lock();
    colour.lock();
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = grey.getRow(y);
        uint8_t* out = colour.getRow(y);
        for (int32_t x = 0; x < width; ++x, out += 4) {
            // The three colour bytes share one level, so their order within the pixel does not
            // matter: level 128 becomes 128, 128, 128, 255.
            out[0] = out[1] = out[2] = in[x];
            out[3] = 0xFF;
        }
    }
    colour.unlock();
    grey.unlock();
    return false;
}

}  // namespace

CSurfaceManager::CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory,
                                 std::shared_ptr<CGraphicLoaders> loaders)
    : CSurfaceManager(std::move(factory), std::move(loaders), DefaultBudget())
{
}

CSurfaceManager::CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory,
                                 std::shared_ptr<CGraphicLoaders> loaders, uint64_t budget)
    : m_factory(std::move(factory)), m_loaders(std::move(loaders)), m_budget(budget)
{
}

uint64_t CSurfaceManager::DefaultBudget()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell. With the resulting budget of 0, release drops
    // every image that has any bytes.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Whole megabytes, computed so that no product can overflow.
    const uint64_t megabytes = uint64_t(pages) / 1024 * uint64_t(pageSize) / 1024 +
                               uint64_t(pages) % 1024 * uint64_t(pageSize) / 1048576;
    // Halving whole megabytes rounds down: 1,000,000 pages of 4096 bytes make 3904 + 2 = 3906, so
    // the budget is 1953 MiB.
    return megabytes / 2 * 1048576;
}

std::shared_ptr<ISurface> CSurfaceManager::load(const std::string& name)
{
    // Pictures kept from before a change of language may be another language's.
    if (m_overlayGeneration != PictureOverlayGeneration()) {
        m_overlayGeneration = PictureOverlayGeneration();
        clearCache();
    }
    auto active = m_active.find(name);
    if (active != m_active.end()) {
        ++m_useCounts[active->second.get()];
        return active->second;
    }

    auto cached = m_cached.find(name);
    if (cached != m_cached.end()) {
        // Copied before the erase, which ends the map's own reference. m_total and m_sizes stay as
        // they are, because cached bytes were counted all along.
        std::shared_ptr<ISurface> surface = cached->second;
        m_cached.erase(cached);
        m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
        m_active[name] = surface;
        m_names[surface.get()] = name;
        m_useCounts[surface.get()] = 1;
        return surface;
    }

    // Room is made before decoding, when the new image's size is still unknown, so hold may carry
    // the total past the budget until a later trim or release.
    trim();
    std::shared_ptr<ISurface> surface = m_factory ? m_factory->createSurface() : nullptr;
    if (!surface || !m_loaders || m_loaders->loadFile(*surface, name))
        return nullptr;
    hold(name, surface);
    return surface;
}

std::shared_ptr<ISurface> CSurfaceManager::loadPicture(const std::string& name)
{
    const std::string key = PictureKey(name);
    if (m_active.count(key) || m_cached.count(key))
        return load(key);
    std::shared_ptr<ISurface> image = load(name);
    if (!image || image->getFormat() != ISurface::PIXEL_GRAY8)
        return image;
    std::shared_ptr<ISurface> picture = m_factory->createSurface();
    const bool failed = !picture || CopyGreysAsColour(*image, *picture);
    release(image);  // cached for a rule or mask that names the same file
    if (failed)
        return nullptr;
    hold(key, picture);
    return picture;
}

// Expects a name that is neither active nor cached, since the size is added to m_total
// unconditionally. The four maps must be filled together: release looks the surface up by pointer
// in three of them and by name in the fourth.
void CSurfaceManager::hold(const std::string& name, const std::shared_ptr<ISurface>& surface)
{
    m_active[name] = surface;
    m_names[surface.get()] = name;
    m_useCounts[surface.get()] = 1;
    m_sizes[surface.get()] = surface->getByteSize();
    m_total += surface->getByteSize();
}

void CSurfaceManager::release(const std::shared_ptr<ISurface>& surface)
{
    auto named = m_names.find(surface.get());
    if (!surface || named == m_names.end())
        return;
    auto count = m_useCounts.find(surface.get());
    if (--count->second > 0)
        return;

    // A copy, because the name is still needed after its entry in m_names is erased.
    const std::string name = named->second;
    m_useCounts.erase(count);
    m_names.erase(named);
    m_active.erase(name);
    // The total still includes the surface being released. With a budget of 100 and 120 held,
    // releasing an image of 30 drops that image and leaves 90; older cached images are not evicted
    // in its place.
    if (m_budget < m_total) {
        auto size = m_sizes.find(surface.get());
        m_total -= size->second;
        m_sizes.erase(size);
    } else {
        m_cached[name] = surface;
        m_cacheOrder.push_back(name);
    }
}

void CSurfaceManager::forget(const std::string& name)
{
    auto cached = m_cached.find(name);
    if (cached == m_cached.end())
        return;
    auto size = m_sizes.find(cached->second.get());
    m_total -= size->second;
    m_sizes.erase(size);
    m_cached.erase(cached);
    // Last on purpose: clearCache and trim pass a reference to the front of this deque, so erasing
    // it earlier would leave `name` dangling.
    m_cacheOrder.erase(std::find(m_cacheOrder.begin(), m_cacheOrder.end(), name));
}

void CSurfaceManager::dropCached(const std::string& name)
{
    forget(name);
    forget(PictureKey(name));
}

void CSurfaceManager::clearCache()
{
    // Ends only because each queued name is also in m_cached; forget returns early for a name it
    // does not find there, and the front would never move.
    while (!m_cacheOrder.empty())
        forget(m_cacheOrder.front());
}

void CSurfaceManager::trim()
{
    // Images in use are not evicted, so the total can remain over the budget once the cache is
    // empty.
    while (m_budget < m_total && !m_cacheOrder.empty())
        forget(m_cacheOrder.front());
}

}  // namespace velmora
