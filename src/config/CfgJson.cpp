#include "config/CfgJson.h"

#include <climits>

namespace cfgjson {

// What `in >> n` gives for a C-locale text stream (so what Utils::translate<int> gives), without building one per key: the tables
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
        if (n > static_cast<long long>(INT_MAX) + 1) n = static_cast<long long>(INT_MAX) + 2;  // stays out of range
    }
    if (negative) n = -n;
    // Out of range saturates, as the stream stores the limit with its failure.
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

}  // namespace cfgjson
