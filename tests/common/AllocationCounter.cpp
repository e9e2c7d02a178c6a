/*
 * Replaces the global operator new and delete with counting ones over malloc and free; array and
 * sized forms end in the same two counters.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
std::atomic<long long> releases{0};

void release(void* p) noexcept {
    // Deleting null is allowed and gives nothing back, so it is not counted.
    if (p) releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
}  // namespace

long long allocationCount() { return allocations.load(std::memory_order_relaxed); }
long long liveAllocations() { return allocationCount() - releases.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would wrongly throw here.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
