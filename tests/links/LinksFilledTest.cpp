#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "FieldWalk.h"
#include "framework/Controllers.h"
#include "framework/OptionalLink.h"
#include "social/GameRegistry.h"
#include "tower/ControllerLinks.h"

namespace {

template <class T>
struct IsOptional : std::false_type {};
template <class S>
struct IsOptional<OptionalLink<S>> : std::true_type {};

template <class T>
struct IsArray : std::false_type {};
template <class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type {};

// The positions (1-based, in declaration order) of the slots left empty.
template <class Links>
std::vector<int> emptySlots(Links& links) {
    std::vector<int> empty;
    int position = 0;
    fieldwalk::forEachField(links, [&](auto& slot) {
        ++position;
        using Slot = std::decay_t<decltype(slot)>;
        if constexpr (IsOptional<Slot>::value) {
            return;
        } else if constexpr (IsArray<Slot>::value) {
            for (const auto& entry : slot)
                if (!entry) empty.push_back(position);
        } else {
            if (!slot) empty.push_back(position);
        }
    });
    return empty;
}

template <class Links>
void expectFilled(const char* name, Links& links) {
    SCOPED_TRACE(name);
    EXPECT_EQ(emptySlots(links), std::vector<int>{}) << "slots (by position) that registerGame left empty";
}

}  // namespace

// An empty slot is a call that silently does nothing: a tutorial condition that never holds, a
// hook that never counts. After the game's registration every slot not marked optional is set.
TEST(LinksFilledTest, EverySlotIsFilledAfterTheGameRegisters)
{
    registerGame();
    expectFilled("ControllerLinks", ControllerLinks::get());
}

// The walk itself: it must see every member, so an empty one among filled ones is found.
TEST(LinksFilledTest, TheWalkFindsAnEmptySlotAmongFilledOnes)
{
    struct Sample {
        std::function<void()> a;
        std::function<int(int)> b;
        OptionalLink<void()> maybe;
        std::array<std::function<void()>, 2> many;
        std::function<void()> c;
    };
    static_assert(fieldwalk::fieldCount<Sample> == 5);
    Sample s;
    s.a = [] {};
    s.b = [](int x) { return x; };
    s.many[0] = [] {};
    EXPECT_EQ(emptySlots(s), (std::vector<int>{4, 5}));
    s.many[1] = [] {};
    s.c = [] {};
    EXPECT_EQ(emptySlots(s), std::vector<int>{});
}
