// Memory surfaces and their factory.
#include "GRAPHICS/CSurface.h"

#include "BASE/LargeBuffer.h"

#include <atomic>
#include <cstring>

namespace velmora {

// Keeps the pixels in one block and stamps each possible change with a new version. create frees
// the old block before allocating the next, getRow hands out pointers into it, and unlock, fill
// and clear take a fresh version. The counter is shared by all surfaces, so neither a second
// surface nor a re-created one repeats a version already taken. m_zero links allocation, getRow
// and clear, letting clear skip a block that is still zero.
void CSurface::touch()
{
    static std::atomic<uint64_t> s_versions{0};
    m_version = ++s_versions;
}

// Returns true on failure, which leaves a 0 x 0 surface without pixels but with the new format and
// flags. A zero width or height succeeds without a block, and getRow then returns null.
bool CSurface::create(int32_t width, int32_t height, int32_t format, int32_t flags)
{
    touch();
    m_pixels.reset();
    m_zero = false;
    m_width = 0;
    m_height = 0;
    m_format = format;
    m_flags = flags;
    if (format < PIXEL_GRAY8 || format > PIXEL_ARGB32 || width < 0 || height < 0)
        return true;
    // The largest product, 4 x (2^31 - 1)^2, still fits in 64 bits, so the comparison with
    // SIZE_MAX sees the true size.
    const uint64_t bytes = uint64_t(format == PIXEL_GRAY8 ? 1 : 4) * uint64_t(width) * uint64_t(height);
    if (bytes > 0) {
        if (bytes > SIZE_MAX)
            return true;
        // Below huge pages, zeroed memory: fresh pages from the system are zero
        // already, so an atlas or a canvas that starts clear faults in only what is drawn.
        const size_t size = static_cast<size_t>(bytes);
        m_zero = size < kHugeBufferMin;
        m_pixels.reset(static_cast<uint8_t*>(m_zero ? std::calloc(size, 1) : TryAllocateLarge(size)));
        if (!m_pixels)
            return true;
    }
    m_width = width;
    m_height = height;
    return false;
}

int32_t CSurface::getBytesPerPixel() const
{
    return (m_format == PIXEL_XRGB32 || m_format == PIXEL_ARGB32) ? 4 : 1;
}

size_t CSurface::getByteSize() const
{
    return size_t(getBytesPerPixel()) * size_t(m_width) * size_t(m_height);
}

uint8_t* CSurface::getRow(int32_t y)
{
    if (!m_pixels || m_format < PIXEL_GRAY8 || m_format > PIXEL_ARGB32)
        return nullptr;
    // The caller may write through the pointer, so clear can no longer count on zeroed memory.
    m_zero = false;
    return m_pixels.get() + size_t(y) * size_t(getPitch());
}

int32_t CSurface::getPixel(const IPoint& point)
{
    const uint64_t version = m_version;  // reading changes nothing
    lock();
    const uint8_t* row = getRow(point.getY());
    int32_t value = -1;
    if (row) {
        if (m_format == PIXEL_GRAY8) {
            value = row[point.getX()];
        } else {
            uint32_t word;
            std::memcpy(&word, row + size_t(point.getX()) * 4, 4);
            value = static_cast<int32_t>(word);
        }
    }
    unlock();
    m_version = version;
    return value;
}

void CSurface::fill(uint32_t value)
{
    touch();
    m_zero = false;
    if (!m_pixels)
        return;
    const size_t pixels = size_t(m_width) * size_t(m_height);
    if (m_format == PIXEL_GRAY8) {
        std::memset(m_pixels.get(), static_cast<int>(value & 0xFF), pixels);
        return;
    }
    uint8_t* p = m_pixels.get();
    for (size_t i = 0; i < pixels; ++i, p += 4)
        std::memcpy(p, &value, 4);  // little-endian: B, G, R, A
}

void CSurface::clear()
{
    touch();
    if (m_pixels && !m_zero)
        std::memset(m_pixels.get(), 0, getByteSize());
}

std::shared_ptr<ISurface> CSurfaceFactory::createSurface() { return std::make_shared<CSurface>(); }

}  // namespace velmora
