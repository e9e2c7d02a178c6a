/*
 * Turns numbers, times and byte buffers into text and back, and splits, fills and trims strings.
 * Almost everything here works from its arguments alone; the exception is the random pool, a queue
 * and a refill counter that live as long as the process and that getRandom and randomRefills
 * share. Text is read as a number through one stream template, and the integer formatters build on
 * intToStr. Null C strings are mostly taken as empty text, and null or empty buffers encode to an
 * empty string.
 */
#include "kit/periphery/CommonUtils.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <locale>
#include <sstream>
#include <string_view>

#include "engine/Random.h"

std::map<std::string, std::string> BaseUserInfo::toMap() const {
    return {{"uid", userId}, {"name", userName}, {"deviceId", deviceId}};
}

namespace QD {

namespace {

constexpr std::string_view kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The queue is a function-local static, so it is built on first use and is ready even for a draw
// made while other static objects are still being constructed.
std::deque<int64_t>& randomPool() {
    static std::deque<int64_t> pool;
    return pool;
}
int g_randomRefills = 0;

std::string twoDigits(int value) {
    // Two digits are a minimum, not a limit: the hours of formatTime can reach 596523 for the
    // largest int, and 16 bytes hold any int with its sign.
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

template <typename T>
T readLikeStream(const std::string& text) {
    std::istringstream in(text);
    // A new stream takes the global locale, which could read a comma as the decimal mark or as a
    // thousands separator.
    in.imbue(std::locale::classic());
    // Text made only of spaces ends the read before anything is stored, so this initial zero is
    // then the result.
    T value{};
    in >> value;
    return value;
}

}  // namespace

// Hours are not wrapped into days: 3661 gives "01:01:01" and 90000 gives "25:00:00". Negative
// times count as zero.
std::string CommonUtils::formatTime(int seconds) {
    if (seconds < 0) seconds = 0;
    return twoDigits(seconds / 3600) + ":" + twoDigits(seconds % 3600 / 60) + ":" + twoDigits(seconds % 60);
}

float CommonUtils::formatFloat(float value, unsigned digits) {
    const float f = static_cast<float>(std::pow(10.0, static_cast<double>(digits)));
    return (f * value) / f;
}

std::string CommonUtils::numberCatStr(int n, const char* s) { return intToStr(n) + (s ? s : ""); }

std::string CommonUtils::numberCatStr(const char* s, int n) { return std::string(s ? s : "") + intToStr(n); }

std::string CommonUtils::intToStr(int value) { return std::to_string(value); }

// Leading spaces are skipped and reading stops at the first character that cannot belong to an
// int, so "12abc" gives 12.
int CommonUtils::strToInt(const std::string& text) {
    if (text.empty()) return 0;
    // A stream gives the nearest limit on overflow and 0 when nothing reads.
    return readLikeStream<int>(text);
}

// Uses the stream's default six significant digits: 0.5 gives "0.5", while 1234567 gives
// "1.23457e+06".
std::string CommonUtils::floatToStr(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

float CommonUtils::strToFloat(const std::string& text) {
    if (text.empty()) return 0.0F;
    // Nothing readable gives 0, a value beyond the float range the nearest limit.
    return readLikeStream<float>(text);
}

std::string CommonUtils::formartCoinsToString(int coins) {
    // Grouping works on the finished text, so the lowest int needs no negation, which would
    // overflow.
    const std::string digits = intToStr(coins);
    const size_t start = (coins < 0) ? 1 : 0;  // the sign takes no group of its own
    std::string out = digits.substr(0, start);
    const size_t count = digits.size() - start;
    for (size_t i = 0; i < count; ++i) {
        // A comma goes in wherever the digits still to come are a multiple of three. For 1234567
        // that is before i = 1 (6 left) and i = 4 (3 left), giving "1,234,567"; i = 0 is left out
        // so that 123 does not start with a comma.
        if (i > 0 && (count - i) % 3 == 0) out += ',';
        out += digits[start + i];
    }
    return out;
}

// The second argument is ignored and two decimals are always written. The largest double takes 309
// digits before the point, so 512 bytes are enough.
std::string CommonUtils::doubleToString(double value, int) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

unsigned CommonUtils::getRandom(unsigned n) {
    std::deque<int64_t>& pool = randomPool();
    // Only an empty pool is refilled, so one refill serves 100 draws and the 101st starts the
    // next.
    if (pool.empty()) {
        ++g_randomRefills;
        for (int i = 0; i < 100; ++i) pool.push_back(engine::Random::instance().uniform(0, RAND_MAX));
    }
    const int64_t value = pool.front();
    pool.pop_front();
    if (n == 0) return static_cast<unsigned>(value);
    // Pool values start at 0, so the cast to unsigned keeps them and the result lies in 0 to n -
    // 1.
    return static_cast<unsigned>(static_cast<uint64_t>(value) % n);
}

int CommonUtils::randomRefills() { return g_randomRefills; }

std::vector<std::string> CommonUtils::strSpliteToVectorByChar(const std::string& text, const char* delimiters) {
    const std::string source(text.c_str());  // up to the first zero byte
    const std::string separators(delimiters ? delimiters : "");
    std::vector<std::string> tokens;
    size_t pos = 0;
    while (pos < source.size()) {
        // Skips a whole run of separators, which is why ",a,,b" split at "," gives just "a" and
        // "b"; npos means that only separators were left. With no separators at all, the whole
        // text becomes one token.
        pos = source.find_first_not_of(separators, pos);
        if (pos == std::string::npos) break;
        size_t end = source.find_first_of(separators, pos);
        if (end == std::string::npos) end = source.size();
        tokens.push_back(source.substr(pos, end - pos));
        pos = end;
    }
    return tokens;
}

// Each token gives one number, so positions match those of the string version; a token without
// leading digits gives 0. Values outside int are clamped: "99999999999" becomes 2147483647.
std::vector<int> CommonUtils::strSpliteToIntVectorByChar(const std::string& text, const char* delimiters) {
    std::vector<int> numbers;
    for (const std::string& token : strSpliteToVectorByChar(text, delimiters)) {
        // atoi's reading, without its undefined overflow.
        const long long value = std::strtoll(token.c_str(), nullptr, 10);
        if (value > std::numeric_limits<int>::max()) numbers.push_back(std::numeric_limits<int>::max());
        else if (value < std::numeric_limits<int>::min()) numbers.push_back(std::numeric_limits<int>::min());
        else numbers.push_back(static_cast<int>(value));
    }
    return numbers;
}

int CommonUtils::strlen_utf8(const char* text) {
    if (!text) return 0;
    int count = 0;
    // Counts every byte except the continuation bytes 0x80 to 0xBF, so the two bytes C3 A9 count
    // as one character. The unsigned pointer matters because plain char may be signed, and the
    // comparisons would then fail. The encoding itself is not checked.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 0x80 || *p > 0xBF) ++count;
    return count;
}

std::vector<std::string> CommonUtils::str_split2(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> parts;
    if (text.empty() || text == "0") return parts;
    // An empty delimiter would be found at every position without moving i forward, and the loop
    // below would never end.
    if (delimiter.empty()) {
        parts.push_back(text);
        return parts;
    }
    // The added delimiter closes the last segment like the others: "a,,b" gives "a", "" and "b",
    // and "a," gives "a" and "".
    const std::string s = text + delimiter;
    size_t i = 0;
    while (i < s.size()) {
        const size_t p = s.find(delimiter, i);
        if (p == std::string::npos) break;
        parts.push_back(s.substr(i, p - i));
        i = p + delimiter.size();
    }
    return parts;
}

std::string CommonUtils::formatStrings(const char* pattern, const std::vector<std::string>& args) {
    std::string result(pattern ? pattern : "");
    size_t pos = 0;
    for (const std::string& arg : args) {
        pos = result.find('%', pos);
        if (pos == std::string::npos) break;
        result.replace(pos, 1, arg);
        // Steps over the inserted text, so a '%' inside one argument does not swallow the next
        // argument.
        pos += arg.size();
    }
    return result;
}

std::string CommonUtils::sprintf(const char* format, ...) {
    char buffer[512] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string CommonUtils::base64_encode(const unsigned char* bytes, unsigned length) {
    std::string out;
    if (!bytes || length == 0) return out;
    // Each started group of three bytes gives four characters: 4 bytes need 8.
    out.reserve(std::size_t{(length + 2) / 3} * 4);
    unsigned i = 0;
    for (; i + 3 <= length; i += 3) {
        // Packs three bytes into 24 bits, the first one highest, and cuts them into four 6-bit
        // alphabet indexes. "Man" (4D 61 6E) becomes "TWFu".
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += kBase64Alphabet[(group >> 6) & 63];
        out += kBase64Alphabet[group & 63];
    }
    const unsigned rest = length - i;
    // One byte left over gives two characters and "==", two give three characters and "=". "M"
    // becomes "TQ==".
    if (rest > 0) {
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (rest == 2) group |= uint32_t(bytes[i + 1]) << 8;
        out += kBase64Alphabet[(group >> 18) & 63];
        out += kBase64Alphabet[(group >> 12) & 63];
        out += rest == 2 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string CommonUtils::base64_decode(const std::string& text) {
    std::string out;
    uint32_t group = 0;
    int held = 0;
    for (const char c : text) {
        if (c == '=') break;
        const size_t value = kBase64Alphabet.find(c);
        if (value == std::string::npos) break;
        group = (group << 6) | static_cast<uint32_t>(value);
        if (++held == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            held = 0;
        }
    }
    // Two leftover characters hold 12 bits, of which the lower 4 are filler; three hold 18 bits
    // with 2 of filler. For "TQ" the group is 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, "M". A
    // single leftover character holds too few bits for a byte and is dropped.
    if (held == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (held == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

std::string CommonUtils::byteToHex(const unsigned char* bytes, int length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    if (!bytes || length <= 0) return out;
    out.reserve(static_cast<size_t>(length) * 2);
    for (int i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x4F gives "4F".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

unsigned char* CommonUtils::hexToByte(const std::string&, int&) { return nullptr; }

std::string CommonUtils::trim(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(' ');
    text = text.substr(first, last - first + 1);
    return text;
}

}  // namespace QD
