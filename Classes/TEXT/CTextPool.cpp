// The text renderer's memory pool: free lists by size, refilled from chunks.
#include "TEXT/CTextPool.h"

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_POOL_POISONING 1
#endif
#endif
#ifdef VELMORA_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace velmora {

namespace {

size_t PieceSize(size_t size, size_t align)
{
    return (std::max(size, sizeof(void*)) + align - 1) & ~(align - 1);
}

// Under AddressSanitizer a free piece is unreadable past its link, so a block or character
// used after its release is reported as it would be from the heap.
void MarkFree(void* piece, size_t size)
{
#ifdef VELMORA_POOL_POISONING
    ASAN_POISON_MEMORY_REGION(static_cast<std::byte*>(piece) + sizeof(void*), size - sizeof(void*));
#else
    static_cast<void>(piece), static_cast<void>(size);
#endif
}

void MarkUsed(void* piece, size_t size)
{
#ifdef VELMORA_POOL_POISONING
    ASAN_UNPOISON_MEMORY_REGION(piece, size);
#else
    static_cast<void>(piece), static_cast<void>(size);
#endif
}

}  // namespace

CTextPool::Handle CTextPool::Create()
{
    return Handle(std::make_unique<CTextPool>(CKey()).release());  // from here on the pool decides when it goes
}

CTextPool::~CTextPool() = default;

void CTextPool::releaseOwner()
{
    m_owned = false;
    destroyIfUnused();
}

void CTextPool::destroyIfUnused()
{
    if (m_owned || m_live != 0)
        return;
    std::unique_ptr<CTextPool> self(this);  // the last use of this pool
}

void* CTextPool::allocate(size_t size)
{
    size = PieceSize(size, kAlign);
    void* piece = nullptr;
    auto list = std::find_if(m_free.begin(), m_free.end(), [size](const CFreeList& l) { return l.size == size; });
    if (size > kLargest) {
        piece = std::allocator<std::byte>().allocate(size);
    } else if (list != m_free.end() && list->head) {
        piece = list->head;
        std::memcpy(&list->head, piece, sizeof list->head);
        MarkUsed(piece, size);
    } else {
        if (m_left < size) {
            std::unique_ptr<std::byte, CChunkRelease> chunk(std::allocator<std::byte>().allocate(kChunkSize));
            m_next = chunk.get();
            m_left = kChunkSize;
            m_chunks.push_back(std::move(chunk));
        }
        piece = m_next;
        m_next += size;
        m_left -= size;
    }
    ++m_live;
    return piece;
}

void CTextPool::deallocate(void* memory, size_t size)
{
    size = PieceSize(size, kAlign);
    if (size > kLargest) {
        std::allocator<std::byte>().deallocate(static_cast<std::byte*>(memory), size);
    } else {
        auto list = std::find_if(m_free.begin(), m_free.end(), [size](const CFreeList& l) { return l.size == size; });
        if (list == m_free.end())
            list = m_free.insert(m_free.end(), CFreeList{size, nullptr});
        std::memcpy(memory, &list->head, sizeof list->head);
        list->head = memory;
        MarkFree(memory, size);
    }
    --m_live;
    destroyIfUnused();  // last: it may take the pool with it
}

}  // namespace velmora
