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

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    bool inBlock(const void* p) const;

    std::byte* _block = nullptr;
    std::size_t _blockBytes = 0;
    std::size_t _blockAlignment = 0;
    std::size_t _used = 0;
    std::size_t _nodes = 0;
};
