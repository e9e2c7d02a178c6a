#include "kit/OutsideValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "engine/JsonRead.h"

namespace {

rapidjson::Document number(const std::string& text)
{
    rapidjson::Document doc;
    engine::json::parse(doc, text);
    return doc;
}

struct IntCase {
    const char* json;
    std::optional<int> expected;
    bool clamped;
};

TEST(OutsideValue, IntegersConvertOrHoldAtTheLimitNeverOverflow)
{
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
        bool clamped = false;
        EXPECT_EQ(outside::toInteger<int>(number(c.json), &clamped), c.expected) << c.json;
        EXPECT_EQ(clamped, c.clamped) << c.json;
    }
}

TEST(OutsideValue, SixtyFourBitCountsFromDoublesStayDefined)
{
    // 2^63 and beyond read as doubles: a plain cast is undefined and gave -9.2e18 on x86-64.
    EXPECT_EQ(outside::toInteger<long>(number("30444444444444444440")), std::numeric_limits<long>::max());
    EXPECT_EQ(outside::toInteger<long>(number("9223372036854775808.0")), std::numeric_limits<long>::max());
    EXPECT_EQ(outside::toInteger<long>(number("-9223372036854775808.0")), std::numeric_limits<long>::min());
    EXPECT_EQ(outside::toInteger<long>(number("9.2e18")), 9200000000000000000L);
    EXPECT_EQ(outside::toInteger<unsigned>(number("-1")), 0u);
}

TEST(OutsideValue, InRangeMendsToTheNearestBound)
{
    EXPECT_EQ(outside::inRange<int>(number("50"), 0, 9, "test", "count"), 9);
    EXPECT_EQ(outside::inRange<int>(number("-3"), 0, 9, "test", "count"), 0);
    EXPECT_EQ(outside::inRange<int>(number("1e308"), 0, 9, "test", "count"), 9);
    EXPECT_EQ(outside::inRange<int>(number("-1e308"), 0, 9, "test", "count"), 0);
    EXPECT_EQ(outside::inRange<int>(number("4"), 0, 9, "test", "count"), 4);
    EXPECT_EQ(outside::inRange<int>(number("[]"), 0, 9, "test", "count"), std::nullopt);
    EXPECT_EQ(outside::clampLogged(12, 1, 10, "test", "level"), 10);
    EXPECT_EQ(outside::clampLogged(0.5f, 1.0f, 10.0f, "test", "speed"), 1.0f);
}

TEST(OutsideValue, SumsHoldAtTheLimits)
{
    constexpr long top = std::numeric_limits<long>::max();
    EXPECT_EQ(outside::addSaturated(top - 1, 5L), top);
    EXPECT_EQ(outside::addSaturated(std::numeric_limits<long>::min() + 1, -5L), std::numeric_limits<long>::min());
    EXPECT_EQ(outside::addSaturated(3L, -5L), -2L);
    EXPECT_EQ(outside::finite(number("1.5")), 1.5);
    EXPECT_EQ(outside::finite(number("\"x\"")), std::nullopt);
}

}  // namespace
