/*
 * Checks the Utils conversions, time and money texts, UTF-8 splitting, day numbers and random
 * draws, partly against fixed tables and partly against C-locale streams. The tables run as
 * parameterized suites whose case structs print themselves through PrintTo. The stream tests feed
 * seeded random input both to Utils::translate and to throughAStream and expect equal results. The
 * tests on the clock and on random numbers install their own source in shared engine state, so
 * they call resetEngine before that and again at the end.
 */
#include <climits>
#include <cstring>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "engine/Clock.h"
#include "engine/Random.h"
#include "engine/TestHooks.h"
#include "framework/Utils.h"

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One row of the table. The text is a C string, so a row cannot hold a NUL inside; that case is
// covered further down with std::string texts.
struct TextToInt {
    const char* text;
    int expected;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const TextToInt& c, std::ostream* os) { *os << "\"" << c.text << "\" -> " << c.expected; }

class TranslateTextToInt : public ::testing::TestWithParam<TextToInt> {};

}  // namespace

// Runs each row once as a C string and once as a std::string, so that the two argument types
// cannot drift apart.
TEST_P(TranslateTextToInt, ReadsAsAStreamDoes) {
    const TextToInt& c = GetParam();
    EXPECT_EQ(Utils::translate<int>(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(Utils::translate<int>(std::string(c.text)), c.expected) << "'" << c.text << "'";
}

// Numbers out of range stop at the limit instead of wrapping: 3000000000 is above INT_MAX,
// 2147483647, and gives INT_MAX. Reading ends at the first character that cannot continue the
// number, so 42abc gives 42 and 1.9 gives 1, while x1 offers no digit to start with and gives 0.
INSTANTIATE_TEST_SUITE_P(Utils, TranslateTextToInt,
                         ::testing::Values(TextToInt{"42", 42}, TextToInt{" 7", 7}, TextToInt{"-12", -12},
                                           TextToInt{"42abc", 42}, TextToInt{"x1", 0}, TextToInt{"", 0},
                                           TextToInt{"1001", 1001}, TextToInt{"3000000000", INT_MAX},
                                           TextToInt{"99999999999", INT_MAX}, TextToInt{"-99999999999", INT_MIN},
                                           TextToInt{"+5", 5}, TextToInt{"1.9", 1}));

TEST(UtilsTranslate, NumbersToText) {
    EXPECT_EQ(Utils::translate<std::string>(0), "0");
    EXPECT_EQ(Utils::translate<std::string>(-2001), "-2001");
    EXPECT_EQ(Utils::translate<std::string>(1234567890123L), "1234567890123");
    // The largest 64-bit unsigned value; a detour through a signed type would print -1.
    EXPECT_EQ(Utils::translate<std::string>(18446744073709551615UL), "18446744073709551615");
    EXPECT_EQ(Utils::translate<std::string>(1.5f), "1.5");
    EXPECT_EQ(Utils::translate<std::string>(100.0f), "100");
    // Floats are written with a stream's default of six significant digits, so 1234567 is rounded
    // to 1.23457e+06, while the int of the same value keeps all seven digits.
    EXPECT_EQ(Utils::translate<std::string>(1234567.0f), "1.23457e+06");
    EXPECT_EQ(Utils::translate<std::string>(0.1f), "0.1");
    EXPECT_EQ(Utils::translate<std::string>(1234567), "1234567");
}

// Text without a number gives zero for long and float alike, so a caller cannot tell "abc" from
// "0" by the result.
TEST(UtilsTranslate, TextToLongAndFloat) {
    EXPECT_EQ(Utils::translate<long>(std::string("1234567890123")), 1234567890123L);
    EXPECT_EQ(Utils::translate<long>(std::string("")), 0L);
    EXPECT_FLOAT_EQ(Utils::translate<float>(std::string("2.5")), 2.5f);
    EXPECT_FLOAT_EQ(Utils::translate<float>(std::string("1.23457e+06")), 1234570.0f);
    EXPECT_FLOAT_EQ(Utils::translate<float>(std::string("abc")), 0.0f);
    // A float kept as text keeps six significant digits only.
    EXPECT_FLOAT_EQ(Utils::translate<float>(Utils::translate<std::string>(1234567.0f)), 1234570.0f);
}

namespace {

// What C-locale streams make of a value, written by one and read by another: the way every
// conversion here must go.
template <typename To, typename From>
To throughAStream(const From& value) {
    // Both streams get the classic locale explicitly, because a new stream otherwise starts with
    // the global one and the reference would change with it.
    std::ostringstream written;
    written.imbue(std::locale::classic());
    written << value;
    std::istringstream read(written.str());
    read.imbue(std::locale::classic());
    // Starts from zero or an empty string, which is what remains when there is nothing to read. On
    // overflow the stream itself stores the nearest limit.
    To result{};
    read >> result;
    return result;
}

}  // namespace

// Integer texts at every edge a stream has: white space of each kind, signs, limits, digits past
// them, leading zeros, a NUL inside, and texts made of the characters a number is read from.
TEST(UtilsTranslate, IntegerTextsReadAsAStreamReadsThem) {
    // The literals split in two keep an escape from swallowing the digit after it: \x1c5 would be
    // read as one hex escape. The two texts with a NUL inside pass their lengths, 5 and 2, because
    // a std::string built from the bare literal would end at the NUL.
    std::vector<std::string> texts = {"",
                                      " ",
                                      "\t\n\v\f\r12",
                                      "\x1c"
                                      "5",
                                      "+",
                                      "-",
                                      "+-3",
                                      "--3",
                                      "- 3",
                                      "0",
                                      "-0",
                                      "000000000000000000000000000042",
                                      "0x1f",
                                      "12 34",
                                      "7e3",
                                      "2147483647",
                                      "2147483648",
                                      "-2147483648",
                                      "-2147483649",
                                      "9223372036854775807",
                                      "9223372036854775808",
                                      "-9223372036854775808",
                                      "-9223372036854775809",
                                      "18446744073709551616",
                                      "99999999999999999999999999",
                                      "-99999999999999999999999999",
                                      std::string("12\0"
                                                  "34",
                                                  5),
                                      std::string("\0"
                                                  "9",
                                                  2),
                                      "\xef\xbc\x91"};
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Ten of the 17 characters are digits; the others are signs, white space and two characters
    // that end an integer, so many texts begin like a number and then break off.
    const std::string alphabet = "0123456789+- \t\nx.";
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        // Lengths run from 0 to 21. The smallest 64-bit number takes 20 characters with its sign,
        // so long runs of digits can pass the limits.
        const int length = static_cast<int>(random() % 22);
        for (int c = 0; c < length; ++c) text += alphabet[random() % alphabet.size()];
        texts.push_back(text);
    }
    // The expected value is worked out anew for each target type, since one text can fit one type
    // and overflow another: 2147483648 stops at the limit as an int but fits a long long.
    for (const std::string& text : texts) {
        EXPECT_EQ(Utils::translate<int>(text), throughAStream<int>(text)) << "'" << text << "'";
        EXPECT_EQ(Utils::translate<long>(text), throughAStream<long>(text)) << "'" << text << "'";
        EXPECT_EQ(Utils::translate<short>(text), throughAStream<short>(text)) << "'" << text << "'";
        EXPECT_EQ(Utils::translate<long long>(text), throughAStream<long long>(text)) << "'" << text << "'";
        // The C string ends at the first NUL, so the reference reads the same shortened text: a
        // NUL followed by 9 counts as empty here.
        EXPECT_EQ(Utils::translate<int>(text.c_str()), throughAStream<int>(text.c_str())) << "'" << text << "'";
    }
}

TEST(UtilsTranslate, IntegersWriteAsAStreamWritesThem) {
    std::mt19937_64 random(11);
    std::vector<long long> values = {0, 1, -1, LLONG_MAX, LLONG_MIN, INT_MAX, INT_MIN, 1000, -1000};
    // The shift by 0 to 63 bits spreads the values over all sizes. Without it nearly every draw
    // would have 18 or 19 digits, and short numbers would hardly be tried.
    for (int i = 0; i < 500; ++i) values.push_back(static_cast<long long>(random()) >> (random() % 64));
    for (long long v : values) {
        EXPECT_EQ(Utils::translate<std::string>(v), throughAStream<std::string>(v));
        // The casts reuse the same values for other types: LLONG_MAX becomes -1 as an int, and -1
        // becomes the largest unsigned long. Both sides get the value after the cast, so the check
        // is about the writing alone.
        EXPECT_EQ(Utils::translate<std::string>(static_cast<long>(v)),
                  throughAStream<std::string>(static_cast<long>(v)));
        EXPECT_EQ(Utils::translate<std::string>(static_cast<int>(v)), throughAStream<std::string>(static_cast<int>(v)));
        EXPECT_EQ(Utils::translate<std::string>(static_cast<unsigned long>(v)),
                  throughAStream<std::string>(static_cast<unsigned long>(v)));
        EXPECT_EQ(Utils::translate<std::string>(static_cast<short>(v)),
                  throughAStream<std::string>(static_cast<short>(v)));
    }
    // A character writes as itself, not as its code.
    EXPECT_EQ(Utils::translate<std::string>('7'), "7");
    // A bool is written as a number, as a stream does when boolalpha is not set.
    EXPECT_EQ(Utils::translate<std::string>(true), "1");
}

TEST(UtilsTranslate, TextToTextKeepsTheFirstWord) {
    // A writable array, unlike the const char pointers and std::string objects that the other
    // tests pass.
    char buffer[64] = {};
    std::strcpy(buffer, "a b");
    EXPECT_EQ(Utils::translate<std::string>(buffer), "a");
    EXPECT_EQ(Utils::translate<std::string>(std::string("  lead trail")), "lead");
    EXPECT_EQ(Utils::translate<std::string>(std::string("")), "");
}

TEST(UtilsTranslate, IgnoresTheGlobalLocale) {
    // A stream that takes on this locale would write 1234567 as 1.234.567 and 1.5 as 1,5. The
    // grouping string holds a byte of value 3, not the digit 3, and means groups of three digits.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
        char do_decimal_point() const override { return ','; }
    };
    // The new locale owns the facet and deletes it with the last locale that refers to it, so
    // there is no delete here.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    // Both results are taken while the changed locale is in force. The checks wait until the
    // previous one is back, so that a failure message is not written with the changed separators.
    const std::string big = Utils::translate<std::string>(1234567);
    const std::string half = Utils::translate<std::string>(1.5f);
    std::locale::global(previous);
    EXPECT_EQ(big, "1234567");
    EXPECT_EQ(half, "1.5");
}

namespace {

// One length of time with both of its texts: units is expected with the letters "hms", clock with
// no second argument.
struct Duration {
    long seconds;
    const char* units;
    const char* clock;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const Duration& c, std::ostream* os) { *os << c.seconds << " s"; }

class TimeSplitTest : public ::testing::TestWithParam<Duration> {};

}  // namespace

// The unit form shows two parts and drops what is smaller: 3661 seconds are 1 hour, 1 minute and 1
// second, giving 1h01m, while the clock form keeps the second as 01:01:01.
TEST_P(TimeSplitTest, BothForms) {
    const Duration& c = GetParam();
    EXPECT_EQ(Utils::timeSplit(c.seconds, "hms"), c.units) << c.seconds;
    EXPECT_EQ(Utils::timeSplit(c.seconds), c.clock) << c.seconds;
}

// Hours are not carried into days: 90000 / 3600 gives 25h00m. The first part of the unit form has
// no leading zero, except at zero and below, where the text is 00m00s. The rows sit on both sides
// of each change of form, such as 3599 and 3600.
INSTANTIATE_TEST_SUITE_P(Utils, TimeSplitTest,
                         ::testing::Values(Duration{0, "00m00s", "00:00:00"}, Duration{-5, "00m00s", "00:00:00"},
                                           Duration{1, "0m01s", "00:00:01"}, Duration{59, "0m59s", "00:00:59"},
                                           Duration{60, "1m00s", "00:01:00"}, Duration{125, "2m05s", "00:02:05"},
                                           Duration{3599, "59m59s", "00:59:59"}, Duration{3600, "1h00m", "01:00:00"},
                                           Duration{3661, "1h01m", "01:01:01"}, Duration{3725, "1h02m", "01:02:05"},
                                           Duration{86399, "23h59m", "23:59:59"}, Duration{86400, "24h00m", "24:00:00"},
                                           Duration{90000, "25h00m", "25:00:00"},
                                           Duration{360000, "100h00m", "100:00:00"}));

TEST(UtilsTimeSplit, OtherUnitLetters) {
    // 125 seconds are 2 * 60 + 5, and the letters appear as they were passed.
    EXPECT_EQ(Utils::timeSplit(125, "HMS"), "2M05S");
    // Zero gives the lower-case text even though upper-case letters were passed.
    EXPECT_EQ(Utils::timeSplit(0, "HMS"), "00m00s");
    // A short units text leaves the missing letters out instead of reading past it.
    EXPECT_EQ(Utils::timeSplit(3725, "h"), "1h02");
}

namespace {

// One amount with the text expected for the letters "kmb".
struct Amount {
    long value;
    const char* shortened;
};
// Printed in test names and failures instead of the bytes of the case.
void PrintTo(const Amount& c, std::ostream* os) { *os << c.value; }

class CurrencyShortTest : public ::testing::TestWithParam<Amount> {};

}  // namespace

TEST_P(CurrencyShortTest, Kmb) {
    EXPECT_EQ(Utils::currencySplit(GetParam().value, "kmb"), GetParam().shortened) << GetParam().value;
}

// Digits are cut, not rounded: 12345 gives 12.34k and 999999 gives 999.99k. Zeros at the end go
// too, so 1009, which is 1.009 thousand, gives 1k. A long integer part leaves less room for
// decimals: 1234 billion keeps one, 12345 billion none. A negative amount is not shortened.
INSTANTIATE_TEST_SUITE_P(Utils, CurrencyShortTest,
                         ::testing::Values(Amount{0, "0"}, Amount{999, "999"}, Amount{-5000, "-5000"},
                                           Amount{1000, "1k"}, Amount{1009, "1k"}, Amount{1010, "1.01k"},
                                           Amount{1099, "1.09k"}, Amount{1100, "1.1k"}, Amount{1500, "1.5k"},
                                           Amount{12345, "12.34k"}, Amount{999999, "999.99k"}, Amount{1000000, "1m"},
                                           Amount{1005000, "1m"}, Amount{1050000, "1.05m"}, Amount{1234567, "1.23m"},
                                           Amount{1000000000, "1b"}, Amount{2500000000, "2.5b"},
                                           Amount{1000000000000, "1000b"}, Amount{1234567890123, "1234.5b"},
                                           Amount{12345678901234, "12345b"}));

// Empty units are not the same as no units: here the digits come back bare, while a call without
// the second argument puts in commas.
TEST(UtilsCurrencySplit, EmptyUnitsGivePlainText) {
    EXPECT_EQ(Utils::currencySplit(5000, ""), "5000");
    EXPECT_EQ(Utils::currencySplit(1234567, ""), "1234567");
    // One letter: one division at most, the rest stays in the integer part.
    EXPECT_EQ(Utils::currencySplit(1234567, "k"), "1234.5k");
}

// Groups of three are counted from the right and the sign is no digit, so -999 gets no comma and
// -1234 gets one.
TEST(UtilsCurrencySplit, CommaForm) {
    const std::vector<std::pair<long, std::string>> cases = {{0, "0"},
                                                             {100, "100"},
                                                             {999, "999"},
                                                             {1000, "1,000"},
                                                             {123456, "123,456"},
                                                             {1234567, "1,234,567"},
                                                             {1000000, "1,000,000"},
                                                             {-1234, "-1,234"},
                                                             {-999, "-999"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Utils::currencySplit(value), text) << value;
}

TEST(UtilsUtf8, SplitByLeadingByte) {
    // Three characters of one, two and three bytes. The count given to subUTF8String is in
    // characters: 2 takes the first three bytes, and a count past the end gives the whole text.
    const std::string text = "a\xC3\xA9\xE4\xB8\xAD";
    EXPECT_THAT(Utils::splitUTF8String(text), ElementsAre("a", "\xC3\xA9", "\xE4\xB8\xAD"));
    EXPECT_EQ(Utils::subUTF8String(text, 2), "a\xC3\xA9");
    EXPECT_EQ(Utils::subUTF8String(text, 0), "");
    EXPECT_EQ(Utils::subUTF8String(text, 3), text);
    EXPECT_EQ(Utils::subUTF8String(text, 100), text);
    EXPECT_THAT(Utils::splitUTF8String(""), IsEmpty());
}

TEST(UtilsUtf8, LengthTableAndShortTail) {
    // The first byte alone decides the length, which equals its number of leading one bits: 0xE0
    // starts with three and takes three bytes. A byte with no leading one bit, or with a single
    // one as in 0x80 to 0xBF, stands alone. Each pair of rows holds the two ends of a range.
    const std::vector<std::pair<unsigned char, std::size_t>> lengths = {
        {0x41, 1}, {0x7F, 1}, {0x80, 1}, {0xBF, 1}, {0xC0, 2}, {0xDF, 2}, {0xE0, 3}, {0xEF, 3},
        {0xF0, 4}, {0xF7, 4}, {0xF8, 5}, {0xFB, 5}, {0xFC, 6}, {0xFD, 6}, {0xFE, 7}, {0xFF, 8}};
    for (const auto& [first, length] : lengths) {
        std::string text(1, static_cast<char>(first));
        // Eight more bytes are enough for the longest case, 0xFF, which needs seven after it, so
        // the end of the text does not cut the first part short.
        text += std::string(8, 'x');
        const auto parts = Utils::splitUTF8String(text);
        // Ends the test here if nothing was split off, because parts[0] of an empty vector is
        // undefined.
        ASSERT_FALSE(parts.empty());
        EXPECT_EQ(parts[0].size(), length) << std::hex << int(first);
    }
    // Following bytes are taken unchecked; a character cut short keeps what remains.
    EXPECT_THAT(Utils::splitUTF8String("\xE4"
                                       "ab"),
                ElementsAre("\xE4"
                            "ab"));
    // 0xF0 asks for four bytes but two remain, and these two stay together as one character, which
    // the next line also counts as one.
    EXPECT_THAT(Utils::splitUTF8String("x\xF0\x9F"), ElementsAre("x", "\xF0\x9F"));
    EXPECT_EQ(Utils::subUTF8String("x\xF0\x9F", 2), "x\xF0\x9F");
}

TEST(UtilsDays, DayNumbersAreWholeUtcDays) {
    EXPECT_EQ(Utils::getDays(0), 0);
    EXPECT_EQ(Utils::getDays(86399), 0);
    EXPECT_EQ(Utils::getDays(86400), 1);
    // Integer division drops towards zero: -1 / 86400 is 0, so the last second before the epoch
    // still counts as day 0, and -86400 is the first to give -1.
    EXPECT_EQ(Utils::getDays(-1), 0);
    EXPECT_EQ(Utils::getDays(-86400), -1);
    // 20818 * 86400 is exactly 1798675200, so this is a midnight UTC; the next test builds on it.
    EXPECT_EQ(Utils::getDays(1798675200), 20818);
}

TEST(UtilsDays, IsTodayReadsTheClockSeam) {
    engine::test::resetEngine();
    // The clock is set in milliseconds, five seconds after the midnight that starts day 20818,
    // while isToday takes seconds.
    auto clock = std::make_shared<engine::ManualClock>(1798675200LL * 1000 + 5000);
    // A local offset plays no part: days change at midnight UTC.
    clock->setUtcOffset(8 * 3600);
    // The test keeps its own pointer to the installed clock, so it can move the time on later.
    engine::Clock::install(clock);
    EXPECT_TRUE(Utils::isToday(1798675200));
    EXPECT_TRUE(Utils::isToday(1798675200 + 86399));
    // One second before midnight belongs to the day before, although it is only six seconds away
    // from the clock's time.
    EXPECT_FALSE(Utils::isToday(1798675199));
    clock->advance(86400);
    EXPECT_FALSE(Utils::isToday(1798675200));
    EXPECT_TRUE(Utils::isToday(1798675200 + 86400));
    engine::test::resetEngine();
}

TEST(UtilsRandom, DrawsThroughTheRandomSeam) {
    engine::test::resetEngine();
    // The values are handed out in this order, one for each of the three draws below.
    auto scripted = std::make_shared<engine::ScriptedRandom>(std::vector<std::int64_t>{4, 9, 0});
    engine::Random::install(scripted);
    EXPECT_EQ(Utils::getRandomNumber(1, 10), 4);
    EXPECT_EQ(Utils::getRandomDistributionNumber(1, 10), 9);
    // A reversed range is swapped, not undefined.
    EXPECT_EQ(Utils::getRandomNumber(10, -3), 0);
    // Nothing is left over, so no call went round the installed source.
    EXPECT_EQ(scripted->remaining(), 0u);
    EXPECT_EQ(engine::test::engineErrors(), 0u);
    engine::test::resetEngine();
}

TEST(UtilsRandom, ClosedRangeReachesBothEnds) {
    engine::test::resetEngine();
    engine::Random::install(std::make_shared<engine::SeededRandom>(7));
    EXPECT_EQ(Utils::getRandomNumber(3, 3), 3);
    std::set<long> seen;
    // With 200 draws, missing one of two equally likely values is practically impossible, so a set
    // of one value means that an end of the range is left out.
    for (int i = 0; i < 200; ++i) {
        const long v = Utils::getRandomNumber(0, 1);
        ASSERT_TRUE(v == 0 || v == 1) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);
    for (int i = 0; i < 200; ++i) {
        // This range holds 2^32 values, one more than a 32-bit unsigned count can express; a width
        // worked out in 32 bits would wrap to 0.
        const long v = Utils::getRandomNumber(-2147483648L, 2147483647L);
        ASSERT_GE(v, -2147483648L);
        ASSERT_LE(v, 2147483647L);
    }
    engine::test::resetEngine();
}
