// Memory for the blocks and characters of a text renderer, which come and go by the hundred
// with every page.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace velmora {

// Free lists by object size over chunks of 32 KiB: a new page reuses what the last one left,
// and a fresh renderer carves its first page out of a few chunks instead of going to the heap
// for every block and character. One thread only, like the display objects it holds.
//
// A block or character may outlive its renderer (a caller keeps it; a weak reference, a
// tween's, keeps its memory), so the pool counts what it handed out: the owner's handle only
// lets go of it, and the pool goes, chunks and all, when both the owner and the last piece
// are gone. The count is not shared_ptr's, which would cost atomic operations per object in
// a threaded process.
class CTextPool {
    struct CKey {
        explicit CKey() = default;
    };

public:
    struct COwnerRelease {
        void operator()(CTextPool* pool) const { pool->releaseOwner(); }
    };
    using Handle = std::unique_ptr<CTextPool, COwnerRelease>;
    static Handle Create();

    explicit CTextPool(CKey) {}  // through Create only
    CTextPool(const CTextPool&) = delete;
    CTextPool& operator=(const CTextPool&) = delete;
    ~CTextPool();

    // Memory for `size` bytes, aligned for any object; larger objects come from the heap.
    void* allocate(size_t size);
    void deallocate(void* memory, size_t size);

private:
    static constexpr size_t kChunkSize = 32768;
    static constexpr size_t kLargest = kChunkSize / 8;
    static constexpr size_t kAlign = alignof(std::max_align_t);
    struct CFreeList {
        size_t size;
        void* head;  // each free piece starts with the address of the next
    };
    struct CChunkRelease {
        void operator()(std::byte* chunk) const { std::allocator<std::byte>().deallocate(chunk, kChunkSize); }
    };

    void releaseOwner();
    void destroyIfUnused();

    std::vector<CFreeList> m_free;
    std::vector<std::unique_ptr<std::byte, CChunkRelease>> m_chunks;
    std::byte* m_next = nullptr;  // the unused rest of the newest chunk
    size_t m_left = 0;
    size_t m_live = 0;  // pieces handed out and not given back
    bool m_owned = true;
};

// Pool memory for std::allocate_shared.
template <class T>
class CTextPoolAllocator {
public:
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t), "the pool aligns for ordinary objects only");

    explicit CTextPoolAllocator(CTextPool& pool) : m_pool(&pool) {}
    template <class U>
    CTextPoolAllocator(const CTextPoolAllocator<U>& other) : m_pool(&other.pool())
    {
    }

    T* allocate(size_t n) { return static_cast<T*>(m_pool->allocate(n * sizeof(T))); }
    void deallocate(T* memory, size_t n) { m_pool->deallocate(memory, n * sizeof(T)); }
    CTextPool& pool() const { return *m_pool; }

    template <class U>
    bool operator==(const CTextPoolAllocator<U>& other) const
    {
        return m_pool == &other.pool();
    }
    template <class U>
    bool operator!=(const CTextPoolAllocator<U>& other) const
    {
        return m_pool != &other.pool();
    }

private:
    CTextPool* m_pool;
};

}  // namespace velmora
