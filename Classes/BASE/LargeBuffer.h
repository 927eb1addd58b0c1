// Memory for large buffers that are filled front to back: a file read whole, a script's arena.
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

// At least `bytes` of uninitialised memory. A buffer of whole huge pages is aligned to them and
// offered to the kernel as huge pages, so filling it takes a page fault per 2 MiB instead of one
// per 4 KiB (on a virtual machine each fault is dear). Throws std::bad_alloc.
LargeBuffer AllocateLarge(size_t bytes);

}  // namespace velmora
