#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

// A fresh process pays for every page it touches first, and on a virtual
// machine each of those faults is dear. Tables and texts that a start fills
// once, all through, take their memory from here: from whole huge pages where
// the system lends them on request, a few faults cover megabytes.
template <class T>
struct BulkAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;

    BulkAllocator() = default;
    template <class U>
    explicit BulkAllocator(const BulkAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kHugePage) {
            return std::allocator<T>().allocate(n);
        }
        void* mapped =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        ::madvise(mapped, bytes, MADV_HUGEPAGE);  // a hint: without it, ordinary pages
        return static_cast<T*>(mapped);
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < kHugePage) {
            std::allocator<T>().deallocate(p, n);
        } else {
            ::munmap(p, n * sizeof(T));
        }
    }
    bool operator==(const BulkAllocator&) const { return true; }
};
