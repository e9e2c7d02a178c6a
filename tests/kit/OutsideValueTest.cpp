/*
 * Checks how numbers from outside the program, such as saved JSON, are brought into the types and
 * ranges the code uses. The conversions separate two kinds of bad input: a number that is too
 * large or small is held at the nearest limit, while a value that is no number gives nullopt. The
 * range check and the table lookup are then tried with the same extremes. Saturated sums and the
 * printing of saved values complete the set.
 */
#include "kit/OutsideValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include "engine/JsonRead.h"

namespace {

// The parse result is not checked, and the text need not be a number: the tests also pass strings,
// null and an array.
rapidjson::Document number(const std::string& text) {
    rapidjson::Document doc;
    engine::json::parse(doc, text);
    return doc;
}

struct IntCase {
    const char* json;
    std::optional<int> expected;
    bool clamped;
};

TEST(OutsideValue, IntegersConvertOrHoldAtTheLimitNeverOverflow) {
    const IntCase cases[] = {
        {"5", 5, false},
        {"-7", -7, false},
        {"2.9", 2, false},
        {"-2.9", -2, false},
        {"2147483647", 2147483647, false},
        {"2147483648", std::numeric_limits<int>::max(), true},
        {"-2147483649", std::numeric_limits<int>::min(), true},
        {"9223372036854775807", std::numeric_limits<int>::max(), true},
        {"18446744073709551615", std::numeric_limits<int>::max(), true},
        {"1e308", std::numeric_limits<int>::max(), true},
        {"-1e308", std::numeric_limits<int>::min(), true},
        {"\"5\"", std::nullopt, false},
        {"true", std::nullopt, false},
        {"null", std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Starts false for each row, so the rows expecting false also check that the call does not
        // set it.
        bool clamped = false;
        EXPECT_EQ(outside::toInteger<int>(number(c.json), &clamped), c.expected) << c.json;
        EXPECT_EQ(clamped, c.clamped) << c.json;
    }
}

TEST(OutsideValue, SixtyFourBitCountsFromDoublesStayDefined) {
    // 2^63 and beyond read as doubles: a plain cast is undefined and gave -9.2e18 on x86-64.
    EXPECT_EQ(outside::toInteger<long>(number("30444444444444444440")), std::numeric_limits<long>::max());
    // This is 2^63, exactly one more than the largest 64-bit long, so it must be held.
    EXPECT_EQ(outside::toInteger<long>(number("9223372036854775808.0")), std::numeric_limits<long>::max());
    // -2^63 is the smallest long itself and converts without being held.
    EXPECT_EQ(outside::toInteger<long>(number("-9223372036854775808.0")), std::numeric_limits<long>::min());
    EXPECT_EQ(outside::toInteger<long>(number("9.2e18")), 9200000000000000000L);
    // Held at zero; a plain conversion would wrap round to 4294967295.
    EXPECT_EQ(outside::toInteger<unsigned>(number("-1")), 0u);
    // Numbers the game computes, such as goods held in a float.
    EXPECT_EQ(outside::fromDouble<long>(std::numeric_limits<double>::infinity()), std::numeric_limits<long>::max());
    EXPECT_EQ(outside::fromDouble<long>(-std::numeric_limits<float>::max()), std::numeric_limits<long>::min());
    // NaN lies near no limit, so there is nothing to hold it at and the result is empty.
    EXPECT_EQ(outside::fromDouble<int>(std::numeric_limits<double>::quiet_NaN()), std::nullopt);
}

TEST(OutsideValue, InRangeMendsToTheNearestBound) {
    EXPECT_EQ(outside::inRange<int>(number("50"), 0, 9, "test", "count"), 9);
    EXPECT_EQ(outside::inRange<int>(number("-3"), 0, 9, "test", "count"), 0);
    // The value is outside int as well as outside 0 to 9, and still ends at the bound on its own
    // side.
    EXPECT_EQ(outside::inRange<int>(number("1e308"), 0, 9, "test", "count"), 9);
    EXPECT_EQ(outside::inRange<int>(number("-1e308"), 0, 9, "test", "count"), 0);
    EXPECT_EQ(outside::inRange<int>(number("4"), 0, 9, "test", "count"), 4);
    // An array has no nearest bound, so the caller gets nullopt and must choose a value itself.
    EXPECT_EQ(outside::inRange<int>(number("[]"), 0, 9, "test", "count"), std::nullopt);
    EXPECT_EQ(outside::clampLogged(12, 1, 10, "test", "level"), 10);
    EXPECT_EQ(outside::clampLogged(0.5f, 1.0f, 10.0f, "test", "speed"), 1.0f);
}

// Levels 1, 2, 3 and 10: a saved level goes to the nearest one the table holds.
TEST(OutsideValue, ARecordNearestTheSavedKey) {
    // The gap between 3 and 10 has its middle at 6.5: 6 is 3 away from 3 and 4 from 10, so it goes
    // down, while 7 goes up. A saved value that is no number gets the first record.
    const std::map<int, const char*> table = {{1, "one"}, {2, "two"}, {3, "three"}, {10, "ten"}};
    struct Case {
        const char* json;
        const char* record;
    };
    const Case cases[] = {
        {"2", "two"},     {"-1", "one"},   {"0", "one"},          {"4", "three"},   {"6", "three"},
        {"7", "ten"},     {"11", "ten"},   {"2147483647", "ten"}, {"1e308", "ten"}, {"-1e308", "one"},
        {"\"2\"", "one"}, {"null", "one"}, {"2.5", "two"},
    };
    for (const auto& c : cases) {
        const rapidjson::Document v = number(c.json);
        EXPECT_STREQ(outside::nearestRecord(&table, &v, "test", "level"), c.record) << c.json;
    }
    // A missing saved value is treated like one that is no number: the first record is used.
    EXPECT_STREQ(outside::nearestRecord(&table, nullptr, "test", "level"), "one");
    const std::map<int, const char*> empty;
    const rapidjson::Document two = number("2");
    EXPECT_EQ(outside::nearestRecord(&empty, &two, "test", "level"), nullptr);
    // The cast is needed because the map type cannot be deduced from a bare nullptr.
    EXPECT_EQ(outside::nearestRecord(static_cast<const std::map<int, const char*>*>(nullptr), &two, "test", "level"),
              nullptr);
    EXPECT_EQ(outside::nearestEntry(&table, &two, "test", "level")->first, 2);
}

TEST(OutsideValue, SavedValuesAreShownAsTheyStood) {
    // Passing through a double would round the last digits of this value and of the next.
    EXPECT_STREQ(outside::AsSaved(number("-9223372036854775807")).text, "-9223372036854775807");
    EXPECT_STREQ(outside::AsSaved(number("18446744073709551615")).text, "18446744073709551615");
    EXPECT_STREQ(outside::AsSaved(number("2.5")).text, "2.5");
    EXPECT_STREQ(outside::AsSaved(number("\"x\"")).text, "(not a number)");
}

TEST(OutsideValue, SumsHoldAtTheLimits) {
    constexpr long top = std::numeric_limits<long>::max();
    // The plain sum would pass the largest long, which is undefined for signed numbers.
    EXPECT_EQ(outside::addSaturated(top - 1, 5L), top);
    EXPECT_EQ(outside::addSaturated(std::numeric_limits<long>::min() + 1, -5L), std::numeric_limits<long>::min());
    EXPECT_EQ(outside::addSaturated(3L, -5L), -2L);
    EXPECT_EQ(outside::finite(number("1.5")), 1.5);
    EXPECT_EQ(outside::finite(number("\"x\"")), std::nullopt);
}

}  // namespace
