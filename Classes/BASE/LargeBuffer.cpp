// Large buffers on huge pages where the kernel offers them.
#include "BASE/LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace velmora {

void* TryAllocateLarge(size_t bytes)
{
    constexpr size_t kPage = 4096;
    if (bytes > SIZE_MAX / 2)
        return nullptr;
    size_t huge = bytes / kHugePageSize * kHugePageSize;
    size_t rest = bytes - huge;
    if (rest >= kHugeBufferMin) {
        huge += kHugePageSize;
        rest = 0;
    }
    if (huge == 0)
        return std::malloc(bytes ? bytes : 1);
    void* memory = nullptr;
    if (posix_memalign(&memory, kHugePageSize, huge + (rest + kPage - 1) / kPage * kPage) != 0)
        return nullptr;
    madvise(memory, huge, MADV_HUGEPAGE);  // only advice: without huge pages it still works
    return memory;
}

LargeBuffer AllocateLarge(size_t bytes)
{
    void* memory = TryAllocateLarge(bytes);
    if (!memory)
        throw std::bad_alloc();
    return LargeBuffer(static_cast<char*>(memory));
}

}  // namespace velmora
