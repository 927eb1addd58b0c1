// Pixel surfaces: the interface every image, mask, glyph page and render target implements.
#pragma once

#include "GRAPHICS/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace velmora {

// Rows are stored top row first. No operation checks coordinates: callers pass
// 0 <= x < width and 0 <= y < height.
class ISurface : public ISize {
public:
    enum PIXEL_BITS : int32_t {
        PIXEL_GRAY8 = 0,   // one byte: grey level, mask or rule value
        PIXEL_XRGB32 = 1,  // bytes B, G, R, then one byte without meaning
        PIXEL_ARGB32 = 2,  // bytes B, G, R, A (255 opaque): the word 0xAARRGGBB
    };

    ~ISurface() override = default;

    // Fresh pixel memory with undefined contents. Returns true on failure: a format outside
    // 0..2, a negative size, or memory that cannot be had; the surface then has no pixels.
    // `flags` mean something to back-end surfaces only (bit 1: render target).
    virtual bool create(int32_t width, int32_t height, int32_t format, int32_t flags = 0) = 0;
    virtual int32_t getFormat() const = 0;
    // 4 for the 32-bit formats, else 1.
    virtual int32_t getBytesPerPixel() const = 0;
    virtual int32_t getPitch() const = 0;
    // Bytes per pixel x width x height: the unit of the surface cache's accounting.
    virtual size_t getByteSize() const = 0;
    // Pixel access is valid between lock and unlock.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Start of row y; null without pixel memory.
    virtual uint8_t* getRow(int32_t y) = 0;
    // The 32-bit word at the point, or the byte for format 0; -1 without pixel memory.
    virtual int32_t getPixel(const IPoint& point) = 0;
    // Every pixel := value (its low byte for format 0).
    virtual void fill(uint32_t value) = 0;
    // Every byte := 0.
    virtual void clear() = 0;
    // Called once the pixels of a freshly decoded image are complete.
    virtual void upload() = 0;
    // Changes whenever the pixels may have changed (create, unlock, fill, clear, upload, being
    // drawn into); never repeats across surfaces, so equal versions mean the same pixels.
    virtual uint64_t getVersion() const { return 0; }
};

class ISurfaceFactory {
public:
    virtual ~ISurfaceFactory() = default;
    virtual std::shared_ptr<ISurface> createSurface() = 0;
};

}  // namespace velmora
