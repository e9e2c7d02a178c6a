/*
 * Fixes the conversion rules that the record readers rely on: checked table lookups, prices from
 * rates, member names as integer keys, and JSON values of an unexpected type. The helpers are
 * called directly, except in the last test, which reads a whole FloorCfg.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "TestJson.h"
#include "config/CfgJson.h"
#include "config/CheckedMap.h"
#include "config/Configures.h"

namespace {

TEST(CheckedLookup, MissingKeyRaisesTheGamesText) {
    std::map<int, int> m{{1, 10}};
    EXPECT_EQ(cfgAt(m, 1), 10);
    try {
        // If the lookup returns, FAIL ends the test; only the exception leads on to the text
        // check, which is exact down to the two spaces.
        cfgAt(m, 2);
        FAIL() << "no throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "map::at:  key not found");
    }
    // A null table raises the same exception type as a missing key.
    std::map<int, int>* none = nullptr;
    EXPECT_THROW(cfgAt(none, 1), std::out_of_range);
}

TEST(CheckedLookup, RatesThatReadAsZeroGiveNoPrice) {
    // 10 * 0.25 is 2.5 and gives 3; 7 * 0.5 is 3.5 and gives 4. A rate that is infinite or not a
    // number gives -1.
    EXPECT_EQ(cfgPriceFromRate(0.25, 10), 3);
    EXPECT_EQ(cfgPriceFromRate(0.5, 7), 4);
    EXPECT_EQ(cfgPriceFromRate(INFINITY, 10), -1);
    EXPECT_EQ(cfgPriceFromRate(NAN, 10), -1);
    EXPECT_FALSE(cfgRateUsable(0.6f / 0.0f));
}

TEST(MemberKey, ReadsLikeACLocaleStream) {
    // Reading stops at the first character that is not a digit, so "0x1f" gives 0, and values
    // outside int stop at its limits. The lowest int is written as -2147483647 - 1 because
    // 2147483648 is not an int literal.
    struct Case {
        const char* text;
        int key;
    } cases[] = {
        {"100", 100},
        {"-7", -7},
        {" 42", 42},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"+5", 5},
        {"-", 0},
        {"0x1f", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"2147483648", 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(cfgjson::key(c.text), c.key) << c.text;
}

TEST(MemberReading, NumbersConvertWithoutReadingBeyondTheirType) {
    auto doc = json(R"({"i": -3, "big": 5000000000, "d": 2.9, "nd": -1.5, "s": "x", "b": true})");
    const auto& o = *doc;
    EXPECT_EQ(cfgjson::toInt(o["i"]), -3);
    EXPECT_EQ(cfgjson::toInt64(o["i"]), -3);
    EXPECT_EQ(cfgjson::toInt64Full(o["big"]), 5000000000LL);
    // Fractions are cut toward zero: 2.9 becomes 2 and -1.5 becomes -1. A value of the wrong type
    // gives 0 or an empty text.
    EXPECT_EQ(cfgjson::toInt(o["d"]), 2);
    EXPECT_EQ(cfgjson::toInt(o["nd"]), -1);
    EXPECT_EQ(cfgjson::toInt(o["s"]), 0);
    EXPECT_EQ(cfgjson::toText(o["i"]), "");
    EXPECT_FLOAT_EQ(cfgjson::toFloat(o["i"]), -3.0f);
}

TEST(MemberReading, TextStopsAtTheFirstNul) {
    auto doc = json(R"({"s": "ab\u0000cd"})");
    EXPECT_EQ(cfgjson::toText((*doc)["s"]), "ab");
}

TEST(MemberReading, NamesCompareExactly) {
    FloorCfg f;
    // Case and trailing spaces count, so none of these names matches and the fields keep their
    // defaults.
    readInto(f, R"({"ID": 20001, "id ": 20002, "Name": "x"})");
    EXPECT_EQ(f.id, 0);
    EXPECT_EQ(f.name, "");
}

}  // namespace
