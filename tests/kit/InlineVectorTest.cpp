/*
 * Runs InlineVector with room for two inline values through the same steps as a std::vector and
 * expects equal contents after each. The sizes fall on both sides of the inline limit, so each
 * operation is tried with values held inline and on the heap. Copying, moving, comparing, resizing
 * and pushing an own element each have their test.
 */
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "kit/InlineVector.h"

using ::testing::ElementsAreArray;

namespace {

using Small = InlineVector<int32_t, 2>;

// Counts below, at and past the inline capacity, and past the first heap growth.
constexpr std::size_t kCounts[] = {0, 1, 2, 3, 5, 9};

// The same values in the vector under test and in a std::vector beside it.
struct Filled {
    // Filled with 100, 107, 114 and so on: distinct and never zero, so a shifted, lost or zeroed
    // value shows in a comparison.
    Small small;
    std::vector<int32_t> model;
    explicit Filled(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            const auto v = static_cast<int32_t>(100 + i * 7);
            small.push_back(v);
            model.push_back(v);
        }
    }
};

}  // namespace

TEST(InlineVectorTest, HoldsWhatAVectorHoldsBelowAndPastItsInlineValues) {
    for (std::size_t n : kCounts) {
        SCOPED_TRACE(n);
        Filled f(n);
        EXPECT_EQ(f.small.size(), n);
        EXPECT_EQ(f.small.empty(), n == 0);
        EXPECT_GE(f.small.capacity(), n);
        EXPECT_THAT(f.small, ElementsAreArray(f.model));
        for (std::size_t i = 0; i < n; ++i) {
            EXPECT_EQ(f.small[i], f.model[i]);
            EXPECT_EQ(f.small.at(i), f.model[i]);
        }
        // Index n is one past the last value, and for an empty vector it is 0; at() must throw for
        // both.
        EXPECT_THROW(f.small.at(n), std::out_of_range);
        // front() and back() need at least one value, so size 0 is left out.
        if (n > 0) {
            EXPECT_EQ(f.small.front(), f.model.front());
            EXPECT_EQ(f.small.back(), f.model.back());
        }
    }
}

TEST(InlineVectorTest, CopiesAndMovesKeepTheValuesAndLeaveTheSourceSound) {
    for (std::size_t n : kCounts) {
        SCOPED_TRACE(n);
        Filled f(n);
        Small copy(f.small);
        EXPECT_EQ(copy, f.small);
        // A copy owns its values: changing one leaves the other.
        if (n > 0) {
            copy[0] = -1;
            EXPECT_EQ(f.small[0], f.model[0]);
        }

        // Starts with four values, already past the inline two, so assigning a shorter source must
        // also drop the old ones.
        Small assigned{1, 2, 3, 4};
        assigned = f.small;
        EXPECT_THAT(assigned, ElementsAreArray(f.model));

        Small moved(std::move(f.small));
        EXPECT_THAT(moved, ElementsAreArray(f.model));
        // The source must be empty after a move, and the three pushes show it can still grow past
        // its inline room.
        EXPECT_TRUE(f.small.empty());
        f.small.push_back(5);
        f.small.push_back(6);
        f.small.push_back(7);
        EXPECT_THAT(f.small, ::testing::ElementsAre(5, 6, 7));

        Small target{8};
        target = std::move(moved);
        EXPECT_THAT(target, ElementsAreArray(f.model));
        EXPECT_TRUE(moved.empty());
        // A self-assignment keeps the values.
        const Small& same = target;
        // An assignment that gave up its old storage before copying would lose the values here.
        target = same;
        EXPECT_THAT(target, ElementsAreArray(f.model));
    }
}

TEST(InlineVectorTest, EqualityComparesSizeAndEveryValue) {
    struct Case {
        const char* name;
        Small a;
        Small b;
        bool equal;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"same inline", {1, 2}, {1, 2}, true},
        {"same past inline", {1, 2, 3}, {1, 2, 3}, true},
        {"one shorter", {1, 2}, {1, 2, 3}, false},
        {"last differs past inline", {1, 2, 3}, {1, 2, 4}, false},
        {"first differs", {0, 2}, {1, 2}, false},
        {"empty and one", {}, {0}, false},
    };
    // Compared from both sides, since a check that ran only over the left one's size would call
    // {1, 2} equal to {1, 2, 3}.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // Equal whether held inline or on the heap.
    Small grown{1, 2, 3};
    grown.resize(2);
    EXPECT_EQ(grown, (Small{1, 2}));
}

TEST(InlineVectorTest, ResizeReserveAndClearWorkAsAVectorDoes) {
    // Each size is resized to each other and to itself, crossing the inline limit both ways, as in
    // 9 to 1 and 1 to 9. Values added by growing must be zero, as in the model.
    for (std::size_t n : kCounts) {
        for (std::size_t to : kCounts) {
            SCOPED_TRACE(testing::Message() << n << " resized to " << to);
            Filled f(n);
            f.small.resize(to);
            f.model.resize(to);
            EXPECT_THAT(f.small, ElementsAreArray(f.model));
        }
        SCOPED_TRACE(n);
        Filled f(n);
        // n + 4 is more than the two inline places even for n = 0, so the values must survive a
        // move to the heap.
        f.small.reserve(n + 4);
        EXPECT_GE(f.small.capacity(), n + 4);
        EXPECT_THAT(f.small, ElementsAreArray(f.model));
        f.small.clear();
        EXPECT_TRUE(f.small.empty());
        // Shrunk then grown again, the values that come back are value-initialised.
        f.small.resize(n);
        EXPECT_THAT(f.small, ElementsAreArray(std::vector<int32_t>(n, 0)));
    }
}

// With both inline places taken the first push has to grow while its argument still refers to an
// element in the old storage. The value must be read before that storage goes, or the third
// element would not be 41.
TEST(InlineVectorTest, PushingItsOwnValueWhileGrowingCopiesTheValue) {
    Small v{41, 42};
    v.push_back(v[0]);
    v.push_back(v.back());
    EXPECT_THAT(v, ::testing::ElementsAre(41, 42, 41, 41));
}
