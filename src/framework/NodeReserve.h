#pragma once

#include <cstddef>
#include <memory_resource>

// The memory of a node container that knows, before it fills, about how many nodes it will hold (a
// model's records, one per configured chain): that many nodes share one block, taken at the first
// allocation, and any beyond come from the heap one at a time. A node's place in the block is never
// handed out again once the node goes, so an erased record's address names nothing new, and under
// AddressSanitizer the place is poisoned: a read through a pointer kept past the erase is reported
// as it would be after a free.
class NodeReserve final : public std::pmr::memory_resource {
public:
    NodeReserve() = default;
    NodeReserve(const NodeReserve&) = delete;
    NodeReserve& operator=(const NodeReserve&) = delete;
    ~NodeReserve() override;

    // The count of nodes the block holds; it counts only before the first allocation, which
    // gives the size of a node.
    void reserve(std::size_t nodes) {
        if (!_block) _nodes = nodes;
    }

    // What allocate and deallocate do, for NodeAllocator: no call through the resource's table.
    void* take(std::size_t bytes, std::size_t alignment);
    void give(void* p, std::size_t bytes, std::size_t alignment);

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override { return take(bytes, alignment); }
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override { give(p, bytes, alignment); }
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    bool inBlock(const void* p) const;

    std::byte* _block = nullptr;
    std::size_t _blockBytes = 0;
    std::size_t _blockAlignment = 0;
    std::size_t _used = 0;
    std::size_t _nodes = 0;
};

// A node container's allocator from a NodeReserve. Unlike std::pmr::polymorphic_allocator it does not
// construct the values through the uses-allocator protocol, which the records of a model, taking no
// allocator of their own, only pay for: a value is constructed as std::allocator would.
template <class T>
class NodeAllocator {
public:
    using value_type = T;

    explicit NodeAllocator(NodeReserve* reserve) noexcept : _reserve(reserve) {}
    template <class U>
    NodeAllocator(const NodeAllocator<U>& other) noexcept : _reserve(other._reserve) {}

    T* allocate(std::size_t n) { return static_cast<T*>(_reserve->take(n * sizeof(T), alignof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { _reserve->give(p, n * sizeof(T), alignof(T)); }

    template <class U>
    bool operator==(const NodeAllocator<U>& other) const noexcept {
        return _reserve == other._reserve;
    }

private:
    template <class U>
    friend class NodeAllocator;

    NodeReserve* _reserve;
};
