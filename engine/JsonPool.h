#pragma once
// Read before RapidJSON in every file of the tree (the wareloft_rapidjson target force-includes
// it): what RapidJSON makes for itself must be made the same way everywhere, or two files would
// build two different documents from one inline constructor.
#ifdef RAPIDJSON_RAPIDJSON_H_
#error "engine/JsonPool.h must come before RapidJSON: it is force-included through wareloft_rapidjson"
#endif

#include <cstddef>
#include <type_traits>
#include <utility>

namespace rapidjson {
class CrtAllocator;
template <typename BaseAllocator>
class MemoryPoolAllocator;
}  // namespace rapidjson

namespace engine::json {

// RapidJSON gives the pool of each document blocks of 64 KiB. Nearly all of ours hold a message to
// the Java side, a statistics event, a save or a small table, which fit one block of 8 KiB; a
// larger one takes further blocks as it grows (each of this size, or of one value's if larger).
inline constexpr std::size_t kPoolChunk = 8192;

// What RapidJSON's own `new x` makes, but for two of its allocators. A pool it makes for itself
// gets blocks of kPoolChunk. The allocator of the C library holds nothing (every call goes to
// malloc), yet each document, pool, reader, writer and text buffer would make one of its own on
// the heap: they all share one, which is never deleted.
template <typename T>
T* fresh([[maybe_unused]] T&& made) {
    static_assert(!std::is_reference_v<T>, "RapidJSON news only values it makes there and then");
    if constexpr (std::is_same_v<T, rapidjson::CrtAllocator>) {
        static T shared;
        return &shared;
    } else {
        return new T(std::forward<T>(made));
    }
}
template <typename Base>
rapidjson::MemoryPoolAllocator<Base>* fresh(rapidjson::MemoryPoolAllocator<Base>&&) {
    return new rapidjson::MemoryPoolAllocator<Base>(kPoolChunk);
}

// RapidJSON's `delete x` of what fresh made.
template <typename T>
void release(T* made) {
    if constexpr (!std::is_same_v<T, rapidjson::CrtAllocator>) delete made;
}

}  // namespace engine::json

#define RAPIDJSON_NEW(x) ::engine::json::fresh(x)
#define RAPIDJSON_DELETE(x) ::engine::json::release(x)
