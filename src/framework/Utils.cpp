/*
 * Turns numbers and times into short display text, cuts UTF-8 strings at character borders and
 * compares days. Both UTF-8 functions step by utf8Length, so they agree on where a character ends.
 * The forms with units use whole-number division, so what they show is cut and not rounded.
 */
#include "framework/Utils.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/Clock.h"
#include "engine/Random.h"

namespace {

// Gives at least 1 for every byte value, which keeps the loops that advance by it moving on
// malformed text. 0xE4, for example, is below 0xF0 and gives 3.
std::size_t utf8Length(unsigned char first) {
    if (first < 0xC0) return 1;  // ASCII, or a continuation byte met first
    if (first < 0xE0) return 2;
    if (first < 0xF0) return 3;
    if (first < 0xF8) return 4;
    if (first < 0xFC) return 5;
    if (first < 0xFE) return 6;
    if (first == 0xFE) return 7;
    return 8;
}

// The i-th unit letter, or nothing when the units text is shorter.
std::string unitLetter(const std::string& units, std::size_t i) {
    return i < units.size() ? std::string(1, units[i]) : std::string();
}

}  // namespace

long Utils::getRandomNumber(long a, long b) { return getRandomDistributionNumber(a, b); }

long Utils::getRandomDistributionNumber(long a, long b) {
    if (a > b) std::swap(a, b);
    return static_cast<long>(engine::Random::instance().uniform(a, b));
}

// Below one hour the pair is minutes and seconds, from 3600 up it is hours and minutes with the
// seconds dropped. With "hms", 3599 gives "59m59s" and 3600 gives "1h00m".
std::string Utils::timeSplit(long seconds, const std::string& units) {
    if (seconds <= 0) return "00m00s";
    long long major;
    long long minor;
    std::size_t firstUnit;
    if (seconds < 3600) {
        major = seconds / 60;
        minor = seconds % 60;
        firstUnit = 1;
    } else {
        major = seconds / 3600;
        minor = (seconds % 3600) / 60;
        firstUnit = 0;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%lld", major);
    std::string out = buffer;
    out += unitLetter(units, firstUnit);
    std::snprintf(buffer, sizeof buffer, "%02lld", minor);
    out += buffer;
    out += unitLetter(units, firstUnit + 1);
    return out;
}

std::string Utils::timeSplit(long seconds) {
    if (seconds <= 0) return "00:00:00";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>((seconds % 3600) / 60), static_cast<long long>(seconds % 60));
    return buffer;
}

std::string Utils::currencySplit(long value) {
    const std::string digits = std::to_string(value);
    const std::size_t start = !digits.empty() && digits[0] == '-' ? 1 : 0;
    const std::size_t n = digits.size() - start;
    std::string out;
    out.reserve(digits.size() + n / 3);
    if (start) out.push_back('-');
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three; i > 0 stops 123456 from
        // starting with one.
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[start + i]);
    }
    return out;
}

std::string Utils::currencySplit(long value, const std::string& units) {
    long v = value;
    if (v <= 999) return std::to_string(v);
    std::size_t n = 0;
    long r = 0;
    while (n < units.size()) {
        r = v % 1000;
        ++n;
        // Tested before the division: a value up to 999999 drops below 1000 after it, so this is
        // the final step. 1234567 with "kmb" passes 1234 and ends at 1 with r = 234, giving
        // "1.23m".
        const bool last = v <= 999999;
        v /= 1000;
        if (last) break;
    }
    if (n == 0) return std::to_string(v);
    std::string out = std::to_string(v);
    const std::size_t d = out.size();
    if (d <= 3) {
        if (r >= 10) {
            out += '.';
            out += static_cast<char>('0' + r / 100);
            if (r % 100 >= 10) out += static_cast<char>('0' + (r % 100) / 10);
        }
    } else if (d == 4) {
        // Four digits mean the units ran out: 1234567 with "k" alone stops at 1234 with r = 567
        // and shows "1234.5k".
        if (r >= 100) {
            out += '.';
            out += static_cast<char>('0' + r / 100);
        }
    }
    out += units[n - 1];
    return out;
}

std::vector<std::string> Utils::splitUTF8String(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t len = utf8Length(static_cast<unsigned char>(text[at]));
        out.push_back(text.substr(at, len));
        at += len;
    }
    return out;
}

std::string Utils::subUTF8String(const std::string& text, const std::uint32_t count) {
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count && at < text.size(); ++i) {
        at += utf8Length(static_cast<unsigned char>(text[at]));
    }
    // An incomplete last character can carry at past the end, so it is held to the text's size.
    return text.substr(0, std::min(at, text.size()));
}

int Utils::getDays(long unixSeconds) { return static_cast<int>(unixSeconds / 86400); }

// Both times become UTC day numbers, so the day changes at midnight UTC and not at local midnight.
bool Utils::isToday(long unixSeconds) {
    const long now = static_cast<long>(engine::Clock::instance().nowMillis() / 1000);
    return getDays(unixSeconds) == getDays(now);
}
