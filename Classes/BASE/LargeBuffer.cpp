// Large buffers on huge pages where the kernel offers them.
#include "BASE/LargeBuffer.h"

#include <sys/mman.h>

#include <new>

namespace velmora {

LargeBuffer AllocateLarge(size_t bytes)
{
    const bool huge = bytes >= kHugePageSize;
    if (huge)
        bytes = (bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
    void* memory = huge ? std::aligned_alloc(kHugePageSize, bytes) : std::malloc(bytes ? bytes : 1);
    if (!memory)
        throw std::bad_alloc();
    if (huge)
        madvise(memory, bytes, MADV_HUGEPAGE);  // only advice: without huge pages it still works
    return LargeBuffer(static_cast<char*>(memory));
}

}  // namespace velmora
