// Memory for large buffers: a file read whole, a script's arena, a picture's pixels.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace velmora {

// The size of a huge page on x86-64.
constexpr size_t kHugePageSize = size_t(1) << 21;

struct FreeMemory {
    void operator()(char* memory) const { std::free(memory); }
};
using LargeBuffer = std::unique_ptr<char, FreeMemory>;

// The smallest buffer put on huge pages: most of one.
constexpr size_t kHugeBufferMin = kHugePageSize / 8 * 7;

// At least `bytes` of uninitialised memory, released with std::free; null when there is not
// enough. A buffer of kHugeBufferMin or more is aligned to huge pages, and its whole huge pages
// are offered to the kernel as such, so filling it takes a page fault per 2 MiB instead of one
// per 4 KiB (on a virtual machine each fault is dear). A last part that nearly fills a huge
// page (kHugeBufferMin or more) gets a whole one; a smaller one stays on ordinary pages, so
// rounding never costs more than an eighth of the size.
void* TryAllocateLarge(size_t bytes);
// The same; throws std::bad_alloc.
LargeBuffer AllocateLarge(size_t bytes);

}  // namespace velmora
