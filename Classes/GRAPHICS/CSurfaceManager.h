// The surface cache: decoded images shared by file name, counted per user, kept after release.
#pragma once

#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/ISurface.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

namespace velmora {

// Every user of an image calls load and, when done, release. An image whose last user let go
// stays cached while the bytes the manager holds (in use and cached) fit the budget; the
// oldest released image is evicted first. Sizes are ISurface::getByteSize.
class CSurfaceManager {
public:
    using SurfaceMap = std::map<std::string, std::shared_ptr<ISurface>>;

    // Budget: half the machine's physical memory (DefaultBudget).
    CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory, std::shared_ptr<CGraphicLoaders> loaders);
    CSurfaceManager(std::shared_ptr<ISurfaceFactory> factory, std::shared_ptr<CGraphicLoaders> loaders,
                    uint64_t budget);
    virtual ~CSurfaceManager() = default;

    // The same surface for every user of a name; empty when the image cannot be found or
    // decoded (nothing is remembered then, so a later call tries the file again).
    std::shared_ptr<ISurface> load(const std::string& name);
    // As load, for an image a layer shows. Grey images stay 8-bit grey for the rules, masks
    // and glyphs that read them as levels; shown as a picture, one is a 32-bit copy of its
    // greys, shared and counted under a name of its own (PictureKey) and given back by release.
    std::shared_ptr<ISurface> loadPicture(const std::string& name);
    // The name a grey image's 32-bit copy goes by in getActive and getCached.
    static std::string PictureKey(const std::string& name) { return name + " (grey as colour)"; }
    // Ignored for surfaces this manager did not load.
    void release(const std::shared_ptr<ISurface>& surface);
    void dropCached(const std::string& name);
    void clearCache();
    const SurfaceMap& getActive() const { return m_active; }
    const SurfaceMap& getCached() const { return m_cached; }
    // Evicts the oldest cached images while the total is over the budget.
    void trim();

    uint64_t getBudget() const { return m_budget; }
    uint64_t getTotal() const { return m_total; }

    // (physical megabytes / 2) x 1 MiB; 0 (no caching) when the size is unknown.
    static uint64_t DefaultBudget();

private:
    void forget(const std::string& name);
    // Counts a surface made here, not decoded from a file, as held under `name`.
    void hold(const std::string& name, const std::shared_ptr<ISurface>& surface);

    std::shared_ptr<ISurfaceFactory> m_factory;
    std::shared_ptr<CGraphicLoaders> m_loaders;
    uint64_t m_budget = 0;
    uint64_t m_total = 0;  // bytes of every surface held, in use or cached
    SurfaceMap m_active;
    std::map<const ISurface*, std::string> m_names;  // active surfaces only
    std::map<const ISurface*, int32_t> m_useCounts;
    // Each held surface's size as counted at load, so that a surface re-created by a user
    // cannot make the total drift.
    std::map<const ISurface*, uint64_t> m_sizes;
    SurfaceMap m_cached;
    std::deque<std::string> m_cacheOrder;  // oldest release first
    uint32_t m_overlayGeneration = 0;  // PictureOverlayGeneration when the cache was filled
};

}  // namespace velmora
