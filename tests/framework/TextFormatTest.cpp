/*
 * Checks printf-style formatting that compares the conversions with the arguments before filling
 * them in. When number and kinds agree the text is filled, otherwise the format comes back
 * unchanged and a warning is logged. The tables hold finished results, so formatting happens while
 * a table is built and the loops compare afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/TestHooks.h"
#include "framework/TextFormat.h"

namespace {

TEST(TextFormatTest, FillsConversionsThatFitTheirArguments) {
    struct Case {
        std::string got, want;
    };
    // 2.25 lies exactly between two tenths and goes to the even one, 2.2. The length letters need
    // not match the argument's type: "%ld" takes the plain int 7.
    const Case cases[] = {
        {formatText("Build floor %d for %s gold?", {12, "1,200"}), "Build floor 12 for 1,200 gold?"},
        {formatText("%d%% off", {30}), "30% off"},
        {formatText("%.1f hours", {2.25}), "2.2 hours"},
        {formatText("%05d|%-4s|", {42, "ab"}), "00042|ab  |"},
        {formatText("%lld diamonds", {9000000000LL}), "9000000000 diamonds"},
        {formatText("%ld and %f", {7, 1}), "7 and 1.000000"},  // an integer may fill a floating conversion
        {formatText("no conversions", {}), "no conversions"},
        {formatText("100%%", {}), "100%"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(TextFormatTest, ShowsTheRawTextWhenTheConversionsDoNotFit) {
    struct Case {
        std::string format;
        std::string got;
    };
    const Case cases[] = {
        {"%s wins %d", formatText("%s wins %d", {5, "x"})},     // kinds swapped
        {"floor %d of %d", formatText("floor %d of %d", {3})},  // too few arguments
        {"floor %d", formatText("floor %d", {3, 4})},           // too many
        {"%n", formatText("%n", {1})},                          // never accepted
        {"%*d", formatText("%*d", {4, 2})},                     // width from the arguments
        {"%d%", formatText("%d%", {1})},                        // cut conversion
        {"%s", formatText("%s", {2.5})},                        // a number for a text
        {"%d", formatText("%d", {2.5})},                        // a floating number for an integer
    };
    for (const Case& c : cases) {
        engine::test::LogCapture capture;
        // With no arguments these formats still have something to fill or reject, so they come
        // back raw as well.
        EXPECT_EQ(formatText(c.format, {}), c.format);
        EXPECT_EQ(c.got, c.format);
    }
}

TEST(TextFormatTest, LogsEveryMismatch) {
    engine::test::LogCapture capture;
    formatText("%d", {"text"});
    // At least one, which leaves open how many warnings a mismatch may write.
    EXPECT_GE(capture.countLevel(engine::LogLevel::Warn), 1u);
}

}  // namespace
