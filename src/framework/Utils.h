#pragma once

#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "kit/OutsideValue.h"

// Small static helpers: number/text conversion, random integers, display forms, day numbers and
// UTF-8 splitting. Holds no state; any thread may call them.
class Utils {
public:
    Utils() = delete;

    // Formatted output into a fresh stream, formatted input back out, in the C locale: six
    // significant digits for floating point, leading white space skipped, text without a number
    // reads as 0, out-of-range integers saturate, text to text keeps the first word.
    template <typename To, typename From>
    static To translate(const From& value) {
        // Integers and their text, the most of what passes here (every id of a save's members,
        // every count kept as text), go the stream's way without a stream.
        if constexpr (std::is_same_v<To, std::string> && isNumber<From>()) {
            return std::to_string(value);
        } else if constexpr (isNumber<To>() && std::is_signed_v<To> &&
                             std::is_convertible_v<const From&, std::string_view>) {
            return outside::fromText<To>(std::string_view(value));
        } else {
            return throughStream<To>(value);
        }
    }

    // Uniform in [a, b], both included, drawn through the engine's random seam; a reversed range
    // is swapped.
    static long getRandomNumber(long a, long b);
    static long getRandomDistributionNumber(long a, long b);

    // Two units with letters ("hms": 125 -> "2m05s", 3725 -> "1h02m"); 0 or less -> "00m00s".
    static std::string timeSplit(long seconds, const std::string& units);
    // "HH:MM:SS", hours unbounded; 0 or less -> "00:00:00".
    static std::string timeSplit(long seconds);
    // A comma every three digits: 1234567 -> "1,234,567".
    static std::string currencySplit(long value);
    // Shortened by thousands with a unit letter, decimals cut ("kmb": 12345 -> "12.34k").
    static std::string currencySplit(long value, const std::string& units);

    // One entry per character, its length taken from the first byte alone.
    static std::vector<std::string> splitUTF8String(const std::string& text);
    static std::string subUTF8String(const std::string& text, const std::uint32_t count);

    // Whole UTC days since 1970-01-01, cut toward zero.
    static int getDays(long unixSeconds);
    static bool isToday(long unixSeconds);

private:
    // An integer a stream writes as a number (a character type writes as a character).
    template <typename T>
    static constexpr bool isNumber() {
        return std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
               !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> && !std::is_same_v<T, wchar_t> &&
               !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;
    }

    template <typename To, typename From>
    static To throughStream(const From& value) {
        std::stringstream stream;
        stream.imbue(std::locale::classic());
        stream << value;
        To result{};
        stream >> result;
        return result;
    }
};
