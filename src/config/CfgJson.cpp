#include "config/CfgJson.h"

#include <climits>

namespace cfgjson {

// What `in >> n` gives for a C-locale text stream, without building one per key: the tables
// convert thousands of member names while loading.
int key(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > static_cast<long long>(INT_MAX) + 1) return 0;  // out of range fails the read
    }
    if (negative) n = -n;
    if (n > INT_MAX || n < INT_MIN) return 0;
    return static_cast<int>(n);
}

}  // namespace cfgjson
