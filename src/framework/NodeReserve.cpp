/*
 * Hands out nodes by moving an offset through one block made on first use, and turns to the heap
 * when that block is absent, full or too weakly aligned. Places in the block are freed only
 * together, by the destructor, so the container must go before its reserve.
 */
#include "framework/NodeReserve.h"

#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define WARELOFT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WARELOFT_ASAN 1
#endif
#endif

#ifdef WARELOFT_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

void poison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef WARELOFT_ASAN
    ASAN_POISON_MEMORY_REGION(p, bytes);
#endif
}

void unpoison([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#ifdef WARELOFT_ASAN
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#endif
}

std::pmr::memory_resource* heap() { return std::pmr::new_delete_resource(); }

}  // namespace

NodeReserve::~NodeReserve() {
    if (!_block) return;
    // The heap's own bookkeeping takes the block back whole.
    unpoison(_block, _blockBytes);
    heap()->deallocate(_block, _blockBytes, _blockAlignment);
}

void* NodeReserve::take(std::size_t bytes, std::size_t alignment) {
    if (!_block && _nodes > 0) {
        // Rounds a node up to its alignment: 40 bytes aligned to 16 take 48, so 10 nodes need 480.
        const std::size_t stride = (bytes + alignment - 1) / alignment * alignment;
        _blockBytes = stride * _nodes;
        _blockAlignment = alignment;
        _block = static_cast<std::byte*>(heap()->allocate(_blockBytes, _blockAlignment));
    }
    const std::size_t at = (_used + alignment - 1) / alignment * alignment;
    // Offsets are aligned relative to the block's start, so a stricter alignment than the block's
    // own cannot be met here.
    if (_block && alignment <= _blockAlignment && at + bytes <= _blockBytes) {
        _used = at + bytes;
        return _block + at;
    }
    return heap()->allocate(bytes, alignment);
}

void NodeReserve::give(void* p, std::size_t bytes, std::size_t alignment) {
    // A place inside the block was never a heap allocation of its own and must not be deallocated
    // singly.
    if (inBlock(p)) {
        poison(p, bytes);
        return;
    }
    heap()->deallocate(p, bytes, alignment);
}

bool NodeReserve::inBlock(const void* p) const {
    // Pointers into different objects compare only through std::less.
    return _block && !std::less<const void*>()(p, _block) && std::less<const void*>()(p, _block + _blockBytes);
}
