/*
 * Compares the text, number, encoding and random helpers of CommonUtils, and the map built from a
 * BaseUserInfo, with fixed expected values. Larger groups of cases sit in tables, and the loop
 * streams the input after the assertion so that a failure names its row. The formatting, parsing
 * and splitting tests pass values in and check what comes back, with nothing carried from one to
 * the next. The random test differs: the number pool and its refill counter outlive a single test,
 * so it must first bring the pool to a known level before it can predict any draw.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "kit/periphery/CommonUtils.h"

using QD::CommonUtils;

namespace {

using Texts = std::vector<std::string>;

TEST(CommonUtilsFormat, FormatTime) {
    // 3725 is 1 * 3600 + 2 * 60 + 5, hence 01:02:05. Negative input counts as zero, and two digits
    // are a minimum for the hours, not a limit: 360000 seconds give 100 hours instead of wrapping.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "00:00:00"},     {-5, "00:00:00"},     {59, "00:00:59"},     {3725, "01:02:05"},
        {36000, "10:00:00"}, {359999, "99:59:59"}, {360000, "100:00:00"}};
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(CommonUtils::formatTime(seconds), expected) << seconds;
}

TEST(CommonUtilsFormat, CoinsGetACommaEveryThreeDigits) {
    // The sign does not count as a digit, so -123 gets no comma. INT_MIN is listed because its
    // magnitude, 2147483648, does not fit in an int: code that simply negates the value would
    // overflow.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"},        {123, "123"},          {999, "999"},
        {1000, "1,000"}, {1234, "1,234"},       {1234567, "1,234,567"},
        {-123, "-123"},  {-123456, "-123,456"}, {INT_MIN, "-2,147,483,648"}};
    for (const auto& [coins, expected] : cases) EXPECT_EQ(CommonUtils::formartCoinsToString(coins), expected) << coins;
}

TEST(CommonUtilsFormat, NumbersToText) {
    EXPECT_EQ(CommonUtils::intToStr(-42), "-42");
    EXPECT_EQ(CommonUtils::intToStr(INT_MAX), "2147483647");
    EXPECT_EQ(CommonUtils::numberCatStr(7, "px"), "7px");
    EXPECT_EQ(CommonUtils::numberCatStr("lv", -3), "lv-3");
    EXPECT_EQ(CommonUtils::floatToStr(1.5), "1.5");
    EXPECT_EQ(CommonUtils::floatToStr(100.0), "100");
    // Six significant digits are kept, as a stream does by default, so a seven-digit value
    // switches to an exponent and loses its last digit.
    EXPECT_EQ(CommonUtils::floatToStr(1234567.0), "1.23457e+06");
    // Two decimals come out whether the second argument is 5, 0 or -7.
    EXPECT_EQ(CommonUtils::doubleToString(3.14159, 5), "3.14");
    EXPECT_EQ(CommonUtils::doubleToString(2, 0), "2.00");
    EXPECT_EQ(CommonUtils::doubleToString(0.5, -7), "0.50");
    EXPECT_FLOAT_EQ(CommonUtils::formatFloat(3.14159f, 2), 3.14159f);
}

TEST(CommonUtilsParse, StrToIntReadsLikeAStream) {
    // Leading blanks and a plus sign are accepted, reading stops at the first character that is
    // not a digit, and text without a leading number gives 0. Values beyond the int range end at
    // the nearest limit instead of wrapping.
    const std::vector<std::pair<std::string, int>> cases = {{"", 0},
                                                            {"abc", 0},
                                                            {"-42", -42},
                                                            {"12abc", 12},
                                                            {" 7", 7},
                                                            {"+5", 5},
                                                            {"99999999999", INT_MAX},
                                                            {"-99999999999", INT_MIN}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(CommonUtils::strToInt(text), expected) << text;
}

TEST(CommonUtilsParse, StrToFloat) {
    EXPECT_FLOAT_EQ(CommonUtils::strToFloat("2.5"), 2.5f);
    EXPECT_FLOAT_EQ(CommonUtils::strToFloat(" -0.25x"), -0.25f);
    EXPECT_FLOAT_EQ(CommonUtils::strToFloat("1e3"), 1000.0f);
    EXPECT_EQ(CommonUtils::strToFloat(""), 0.0f);
    EXPECT_EQ(CommonUtils::strToFloat("x1"), 0.0f);
    // 1e50 is above the largest float, about 3.4e38, and is held at that maximum instead of
    // becoming infinity.
    EXPECT_EQ(CommonUtils::strToFloat("1e50"), std::numeric_limits<float>::max());
}

TEST(CommonUtilsSplit, ByCharacterSkipsEmptyTokens) {
    EXPECT_EQ(CommonUtils::strSpliteToVectorByChar(",,a,,b,,", ","), (Texts{"a", "b"}));
    EXPECT_EQ(CommonUtils::strSpliteToVectorByChar("a;b,c", ",;"), (Texts{"a", "b", "c"}));
    EXPECT_EQ(CommonUtils::strSpliteToVectorByChar(",,,", ","), Texts{});
    EXPECT_EQ(CommonUtils::strSpliteToVectorByChar("", ","), Texts{});
    // The length 6 is passed so that the string really holds the zero byte and the "c" behind it;
    // built from the bare literal it would end after "b". The split still stops at the zero byte,
    // so "c" is not returned.
    EXPECT_EQ(CommonUtils::strSpliteToVectorByChar(std::string("a,b\0,c", 6), ","), (Texts{"a", "b"}));
    // The empty token is skipped before conversion, while "x3" is a token that converts to 0. Five
    // comma-separated places therefore give four numbers.
    EXPECT_EQ(CommonUtils::strSpliteToIntVectorByChar("1,-2,,x3,40abc", ","), (std::vector<int>{1, -2, 0, 40}));
}

TEST(CommonUtilsSplit, ByTextKeepsEmptySegments) {
    // Neighbouring, leading and trailing delimiters each produce an empty segment here, unlike the
    // split by character. A longer delimiter is matched as a whole, so the single colon in
    // "a:b::c" stays in the first segment. An empty delimiter returns the text as one piece.
    const std::vector<std::tuple<std::string, std::string, Texts>> cases = {
        {"", ",", {}},
        {"0", ",", {}},
        {"00", ",", {"00"}},
        {"a,b", ",", {"a", "b"}},
        {"a,,b", ",", {"a", "", "b"}},
        {",a", ",", {"", "a"}},
        {"a,", ",", {"a", ""}},
        {"a::b", "::", {"a", "b"}},
        {"a:b::c", "::", {"a:b", "c"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& [text, delimiter, expected] : cases)
        EXPECT_EQ(CommonUtils::str_split2(text, delimiter), expected) << text << " by " << delimiter;
}

TEST(CommonUtilsText, Utf8Length) {
    EXPECT_EQ(CommonUtils::strlen_utf8("\xC3\xA4\xC3\xB6\xC3\xBC"), 3);
    // The literal is broken in two because "b" is a hex digit and would otherwise be read as part
    // of the \xAD escape. The nine bytes are characters of 1, 3, 1 and 4 bytes, which makes 4.
    EXPECT_EQ(CommonUtils::strlen_utf8("a\xE4\xB8\xAD"
                                       "b\xF0\x9F\x98\x80"),
              4);
    EXPECT_EQ(CommonUtils::strlen_utf8(""), 0);
    EXPECT_EQ(CommonUtils::strlen_utf8(nullptr), 0);
}

TEST(CommonUtilsText, FormatStringsFillsEachPercent) {
    // The placeholder is the percent sign alone, so the "s" after it is ordinary text and stays
    // behind the argument.
    EXPECT_EQ(CommonUtils::formatStrings("%s", {"ab"}), "abs");
    EXPECT_EQ(CommonUtils::formatStrings("a%b%c", {"1", "2"}), "a1b2c");
    // A '%' without an argument stays; an argument's own '%' is not filled in turn.
    EXPECT_EQ(CommonUtils::formatStrings("%-%-%", {"x"}), "x-%-%");
    EXPECT_EQ(CommonUtils::formatStrings("%|%", {"5%", "y"}), "5%|y");
    // An empty argument still uses up its percent sign, which leaves the second one for "z".
    EXPECT_EQ(CommonUtils::formatStrings("%%", {"", "z"}), "z");
    EXPECT_EQ(CommonUtils::formatStrings("none", {"unused"}), "none");
    EXPECT_EQ(CommonUtils::formatStrings(nullptr, {"a"}), "");
}

TEST(CommonUtilsText, SprintfCutsAt511Characters) {
    EXPECT_EQ(CommonUtils::sprintf("%d-%s", 12, "ab"), "12-ab");
    const std::string long600(600, 'q');
    const std::string cut = CommonUtils::sprintf("%s", long600.c_str());
    EXPECT_EQ(cut, std::string(511, 'q'));
}

TEST(CommonUtilsText, Trim) {
    // trim works on the caller's string as well as returning the result, so both are checked.
    std::string text = "  a b  ";
    EXPECT_EQ(CommonUtils::trim(text), "a b");
    EXPECT_EQ(text, "a b");

    // With nothing but spaces the result is empty, yet the caller's string keeps its content; use
    // the return value in that case.
    std::string spaces = "   ";
    EXPECT_EQ(CommonUtils::trim(spaces), "");
    EXPECT_EQ(spaces, "   ");

    // Spaces are the characters that get trimmed. The tab and the newline at the ends stay, and
    // they shield the spaces next to them.
    std::string tabs = "\t x \n";
    EXPECT_EQ(CommonUtils::trim(tabs), "\t x \n");
    std::string empty;
    EXPECT_EQ(CommonUtils::trim(empty), "");
}

// The standard base64 vectors run over this codec beside the other one, in tests/kit/Base64Test.cpp;
// here is what only this one does.
TEST(CommonUtilsEncoding, Base64DecodeStopsQuietly) {
    // Decoding ends at the first character outside the alphabet, here a line break or a space, and
    // what was decoded so far is returned.
    EXPECT_EQ(CommonUtils::base64_decode("Zm9v\nYmFy"), "foo");
    EXPECT_EQ(CommonUtils::base64_decode("Zm9v YmFy"), "foo");
    // Three characters carry 18 bits, enough for the two bytes "fo". The padding sign ends the
    // input, so the group after it is ignored.
    EXPECT_EQ(CommonUtils::base64_decode("Zm9=Zm9v"), "fo");
    EXPECT_EQ(CommonUtils::base64_decode("Zm9vY"), "foo");  // a single leftover gives nothing
    EXPECT_EQ(CommonUtils::base64_decode("Zm9vYm"), "foob");
}

TEST(CommonUtilsEncoding, HexOfBytes) {
    const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
    EXPECT_EQ(CommonUtils::byteToHex(bytes, 4), "000FA5FF");
    EXPECT_EQ(CommonUtils::byteToHex(bytes, 0), "");
    EXPECT_EQ(CommonUtils::byteToHex(bytes, -1), "");
    int length = 77;
    // The null result comes with the length argument untouched, which the odd starting value 77
    // makes visible.
    EXPECT_EQ(CommonUtils::hexToByte("000FA5FF", length), nullptr);
    EXPECT_EQ(length, 77);
}

TEST(CommonUtilsRandom, PoolRefillsEveryHundredDraws) {
    // Draw out whatever an earlier test left in the pool, then start from a known source.
    engine::Random::install(std::make_shared<engine::SeededRandom>(1));
    // A changed counter means the draw just made was the first one from a fresh pool, whatever
    // number of draws was left before.
    while (true) {
        const int before = CommonUtils::randomRefills();
        CommonUtils::getRandom(0);
        if (CommonUtils::randomRefills() != before) break;
    }
    // Starts at 1 because the loop above already took one of the hundred numbers. Afterwards the
    // pool is empty, so the next draw must refill it from the source installed below.
    for (int i = 1; i < 100; ++i) CommonUtils::getRandom(0);
    std::vector<std::int64_t> values;
    for (int i = 0; i < 100; ++i) values.push_back(1000 + i);
    values.front() = RAND_MAX;
    engine::Random::install(std::make_shared<engine::ScriptedRandom>(values));
    const int refills = CommonUtils::randomRefills();

    // An argument of 0 returns the number as drawn, without a modulo. This draw also triggers the
    // refill that the next line checks.
    EXPECT_EQ(CommonUtils::getRandom(0), static_cast<unsigned>(RAND_MAX));
    EXPECT_EQ(CommonUtils::randomRefills(), refills + 1);
    EXPECT_EQ(CommonUtils::getRandom(10), 1u);  // 1001 % 10
    EXPECT_EQ(CommonUtils::getRandom(7), 1002u % 7);
    // Three numbers are gone, so the remaining 97 run from 1003 to 1099. Taking the last one must
    // not refill yet; that waits for the next draw.
    for (int i = 3; i < 100; ++i) EXPECT_EQ(CommonUtils::getRandom(0), static_cast<unsigned>(1000 + i));
    EXPECT_EQ(CommonUtils::randomRefills(), refills + 1);

    engine::Random::install(std::make_shared<engine::ScriptedRandom>(std::vector<std::int64_t>(100, 5)));
    EXPECT_EQ(CommonUtils::getRandom(0), 5u);
    EXPECT_EQ(CommonUtils::randomRefills(), refills + 2);
    // The installed source outlives this test, so the scripted one must not be left in place for
    // others.
    engine::Random::install(nullptr);
}

TEST(BaseUserInfoTest, ToMapHasExactlyThreeEntries) {
    const BaseUserInfo user{"u1", "Ann", "dev-9"};
    // Comparing whole maps also catches an additional entry, which looking up the three keys would
    // miss.
    const std::map<std::string, std::string> expected = {{"uid", "u1"}, {"name", "Ann"}, {"deviceId", "dev-9"}};
    EXPECT_EQ(user.toMap(), expected);
}

}  // namespace
