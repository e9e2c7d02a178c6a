#include "server/UrlCodec.h"

#include <cstring>

#include "server/ByteScan.h"

namespace wareloft::server {

namespace {

// The value of each byte as a hexadecimal digit, -1 where it is none.
constexpr auto kHexValue = [] {
    struct Table {
        signed char value[256];
    } t{};
    for (int c = 0; c < 256; ++c)
        t.value[c] = static_cast<signed char>(c >= '0' && c <= '9'   ? c - '0'
                                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                     : -1);
    return t;
}();

}  // namespace

// Written straight into a buffer of the body's size, which the text never outgrows: a save comes
// as some 50 KB here, and a byte-by-byte append cost more than reading its JSON.
std::optional<std::string> urlDecode(std::string_view body) {
    std::string out(body.size(), '\0');
    char* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(body.data());
    const auto* end = p + body.size();
    while (p < end) {
        size_t plain = bytes::urlPlain(p, static_cast<size_t>(end - p));
        std::memcpy(to, p, plain);
        to += plain;
        p += plain;
        if (p == end) break;
        if (*p++ == '+') {
            *to++ = ' ';
            continue;
        }
        if (end - p < 2) return std::nullopt;
        int hi = kHexValue.value[p[0]];
        int lo = kHexValue.value[p[1]];
        if ((hi | lo) < 0) return std::nullopt;
        *to++ = static_cast<char>(hi * 16 + lo);
        p += 2;
    }
    out.resize(static_cast<size_t>(to - out.data()));
    return out;
}

std::string urlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace wareloft::server
