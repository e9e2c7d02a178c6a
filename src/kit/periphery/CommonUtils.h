#pragma once

#include <map>
#include <string>
#include <vector>

// Who the user is, as the feedback page wants it.
struct BaseUserInfo {
    std::string userId;
    std::string userName;
    std::string deviceId;

    std::map<std::string, std::string> toMap() const;
};

namespace QD {

// Small text and number helpers. Numbers are read and written in the C locale.
class CommonUtils {
public:
    CommonUtils() = delete;

    static std::string formatTime(int seconds);
    static float formatFloat(float value, unsigned digits);
    static std::string numberCatStr(int n, const char* s);
    static std::string numberCatStr(const char* s, int n);
    static std::string intToStr(int value);
    static int strToInt(const std::string& text);
    static std::string floatToStr(double value);
    static float strToFloat(const std::string& text);
    static std::string formartCoinsToString(int coins);
    static std::string doubleToString(double value, int unused);

    // The next value of a process-wide pool refilled 100 at a time from the engine's random
    // seam; modulo n, or raw (0 to RAND_MAX) when n is 0. Not for two threads at once.
    static unsigned getRandom(unsigned n);
    // How many times the pool has been refilled since load.
    static int randomRefills();

    // strtok-style: every character of delimiters separates, runs count as one, no empty token.
    static std::vector<std::string> strSpliteToVectorByChar(const std::string& text, const char* delimiters);
    static std::vector<int> strSpliteToIntVectorByChar(const std::string& text, const char* delimiters);
    static int strlen_utf8(const char* text);
    // Keeps empty segments; "" and "0" give no segment at all.
    static std::vector<std::string> str_split2(const std::string& text, const std::string& delimiter);

    // Each '%' takes the whole of the next argument (the character after it stays); a '%' left
    // without an argument stays as it is, and '%' inside an inserted argument is not filled.
    static std::string formatStrings(const char* pattern, const std::vector<std::string>& args);
    // printf into 512 bytes: a longer result keeps its first 511 characters.
    static std::string sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

    static std::string base64_encode(const unsigned char* bytes, unsigned length);
    // Stops silently at the first '=', at any character outside the alphabet, or at the end.
    static std::string base64_decode(const std::string& text);
    static std::string byteToHex(const unsigned char* bytes, int length);
    // Never converts: gives null and leaves length alone. Kept for the callers that have it.
    static unsigned char* hexToByte(const std::string& text, int& length);
    // Removes leading and trailing spaces (only 0x20) from text itself; an all-space text is
    // left as it was and gives "".
    static std::string trim(std::string& text);
};

}  // namespace QD
