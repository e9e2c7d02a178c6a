#include <functional>
#include <map>
#include <memory_resource>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "framework/NodeReserve.h"

#if defined(__SANITIZE_ADDRESS__)
#define NODE_RESERVE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODE_RESERVE_TEST_ASAN 1
#endif
#endif
#ifdef NODE_RESERVE_TEST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The resource declared before the map, as a model declares them; the map takes its nodes through
// the resource's allocator or through NodeAllocator.
template <class Map = std::pmr::map<int, std::string>>
struct Held {
    NodeReserve memory;
    Map map{typename Map::allocator_type(&memory)};
    explicit Held(std::size_t reserved) { memory.reserve(reserved); }
};
using NodeMap = std::map<int, std::string, std::less<int>, NodeAllocator<std::pair<const int, std::string>>>;

std::string valueOf(int key) { return "value " + std::to_string(key) + std::string(40, 'x'); }

}  // namespace

TEST(NodeReserveTest, AMapHoldsItsEntriesWithinPastAndWithoutItsReserve) {
    struct Case {
        const char* name;
        std::size_t reserved;
        int entries;
    };
    const Case cases[] = {{"no reserve", 0, 5}, {"fewer than reserved", 8, 3}, {"as many", 4, 4}, {"past it", 3, 9}};
    auto check = [](auto& h, const Case& c) {
        std::vector<const std::string*> places;
        // Filled out of order: the map still iterates by key.
        for (int i = c.entries; i >= 1; --i) places.push_back(&h.map.emplace(i, valueOf(i)).first->second);
        ASSERT_EQ(h.map.size(), static_cast<std::size_t>(c.entries));
        int expected = 1;
        for (const auto& [key, value] : h.map) {
            EXPECT_EQ(key, expected);
            EXPECT_EQ(value, valueOf(expected));
            ++expected;
        }
        // Each entry stayed where it was placed.
        for (int i = c.entries; i >= 1; --i) EXPECT_EQ(&h.map.at(i), places[static_cast<std::size_t>(c.entries - i)]);
        // A node goes back the way it came, within the reserve or past it.
        h.map.erase(1);
        EXPECT_EQ(h.map.size(), static_cast<std::size_t>(c.entries - 1));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held<> resource(c.reserved);
        check(resource, c);
        SCOPED_TRACE("through NodeAllocator");
        Held<NodeMap> allocator(c.reserved);
        check(allocator, c);
    }
}

TEST(NodeReserveTest, NodeAllocatorsOfOneReserveAreEqualWhateverTheirType) {
    NodeReserve a;
    NodeReserve b;
    const NodeAllocator<int> ofA(&a);
    const NodeAllocator<std::string> rebound(ofA);
    EXPECT_TRUE(rebound == ofA);
    EXPECT_TRUE(NodeAllocator<int>(&a) == ofA);
    EXPECT_FALSE(NodeAllocator<int>(&b) == ofA);
    // Nodes of one allocator go back through another of the same reserve.
    NodeMap map{NodeMap::allocator_type(&a)};
    map.emplace(1, valueOf(1));
    NodeMap moved = std::move(map);
    EXPECT_EQ(moved.at(1), valueOf(1));
}

TEST(NodeReserveTest, AnErasedEntrysPlaceInTheBlockIsNeverHandedOutAgain) {
    Held<> h(4);
    for (int i = 1; i <= 3; ++i) h.map.emplace(i, valueOf(i));
    const void* erased = &*h.map.find(2);
#ifdef NODE_RESERVE_TEST_ASAN
    EXPECT_FALSE(__asan_address_is_poisoned(erased));
#endif
    h.map.erase(2);
#ifdef NODE_RESERVE_TEST_ASAN
    // A read through a pointer kept past the erase is reported.
    EXPECT_TRUE(__asan_address_is_poisoned(erased));
#endif
    // The heap would hand a freed node of the same size straight back; the block does not.
    for (int i = 4; i <= 8; ++i) {
        SCOPED_TRACE(i);
        const auto placed = h.map.emplace(i, valueOf(i)).first;
        EXPECT_NE(static_cast<const void*>(&*placed), erased);
    }
    h.map.emplace(2, valueOf(2));
    EXPECT_NE(static_cast<const void*>(&*h.map.find(2)), erased);
    EXPECT_EQ(h.map.size(), 8u);
    for (const auto& [key, value] : h.map) EXPECT_EQ(value, valueOf(key));
}

TEST(NodeReserveTest, AReserveCountsOnlyBeforeTheFirstNode) {
    Held<> h(2);
    h.map.emplace(1, valueOf(1));
    // The block is already sized: a later, larger reserve changes nothing that was placed.
    h.memory.reserve(100);
    for (int i = 2; i <= 6; ++i) h.map.emplace(i, valueOf(i));
    h.map.clear();
    for (int i = 1; i <= 6; ++i) h.map.emplace(i, valueOf(i));
    ASSERT_EQ(h.map.size(), 6u);
    for (const auto& [key, value] : h.map) EXPECT_EQ(value, valueOf(key));
}
