// The plain memory surface: rows back to back in one owned block.
#pragma once

#include "GRAPHICS/ISurface.h"

#include <cstdlib>

namespace velmora {

class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    ~CSurface() override = default;

    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    bool create(int32_t width, int32_t height, int32_t format, int32_t flags = 0) override;
    int32_t getFormat() const override { return m_format; }
    int32_t getBytesPerPixel() const override;
    int32_t getPitch() const override { return getBytesPerPixel() * m_width; }
    size_t getByteSize() const override;
    void lock() override {}
    void unlock() override { touch(); }
    uint8_t* getRow(int32_t y) override;
    int32_t getPixel(const IPoint& point) override;
    void fill(uint32_t value) override;
    void clear() override;
    void upload() override { touch(); }
    uint64_t getVersion() const override { return m_version; }

    int32_t getFlags() const { return m_flags; }

protected:
    // The pixels may have changed: a new version.
    void touch();

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    // Small blocks come zeroed (free for fresh pages); large ones sit on huge pages and are not
    // cleared, so a decoder that overwrites every byte does not pay twice. An impossible size
    // fails instead of throwing.
    std::unique_ptr<uint8_t, FreeDeleter> m_pixels;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_format = PIXEL_ARGB32;
    int32_t m_flags = 0;
    uint64_t m_version = 0;
    // Every byte is zero as allocated and no row was handed out since: clearing is free.
    bool m_zero = false;
};

class CSurfaceFactory final : public ISurfaceFactory {
public:
    std::shared_ptr<ISurface> createSurface() override;
};

}  // namespace velmora
